#pragma once

#include "core/ContextBound.h"

#include <QPointF>
#include <QQmlEngine>

namespace murmela {

struct ApiError;

// Moving a person from one voice channel to another by dragging them in the sidebar: idle, pending
// (pressed on a person), dragging (moved 6 px), then the move request. QML forwards the pointer in the
// sidebar's coordinates and the voice channel under it; this decides who may be dragged, what is a
// target and sends the move.
class VoiceMemberDrag : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY serverIdChanged)
  // A channel layout change is being saved: no drag starts.
  Q_PROPERTY(bool layoutBusy READ layoutBusy WRITE setLayoutBusy NOTIFY rulesChanged)
  Q_PROPERTY(QString phase READ phaseName NOTIFY stateChanged)
  Q_PROPERTY(bool dragging READ dragging NOTIFY stateChanged)
  Q_PROPERTY(QString userId READ userId NOTIFY stateChanged)
  Q_PROPERTY(QString label READ label NOTIFY stateChanged)
  Q_PROPERTY(QString sourceChannelId READ sourceChannelId NOTIFY stateChanged)
  Q_PROPERTY(QString targetChannelId READ targetChannelId NOTIFY stateChanged)
  Q_PROPERTY(QPointF pointer READ pointer NOTIFY pointerChanged)
  // The person whose move is on its way (shown as pending); empty when none.
  Q_PROPERTY(QString movingUserId READ movingUserId NOTIFY movingChanged)
  // Changes whenever canDrag may answer differently, for bindings to read it again.
  Q_PROPERTY(int rulesRevision READ rulesRevision NOTIFY rulesChanged)
public:
  enum class Phase { Idle, Pending, Dragging };
  static constexpr double startDistance = 6;

  explicit VoiceMemberDrag(QObject* parent = nullptr);

  QString serverId() const { return m_serverId; }
  void setServerId(const QString& serverId);
  bool layoutBusy() const { return m_layoutBusy; }
  void setLayoutBusy(bool busy);
  Phase phase() const { return m_phase; }
  QString phaseName() const;
  bool dragging() const { return m_phase == Phase::Dragging; }
  QString userId() const { return m_userId; }
  QString label() const { return m_label; }
  QString sourceChannelId() const { return m_sourceChannelId; }
  QString targetChannelId() const { return m_targetChannelId; }
  QPointF pointer() const { return m_pointer; }
  QString movingUserId() const { return m_movingUserId; }
  int rulesRevision() const { return m_rulesRevision; }

  Q_INVOKABLE bool canDrag(const QString& userId) const;
  // A primary press on a person in a channel; false (and nothing recorded) when they may not be dragged.
  Q_INVOKABLE bool press(const QString& userId, const QString& channelId, QPointF point);
  // A pointer move; without a pressed button the gesture is over and cancels.
  Q_INVOKABLE void move(QPointF point, bool buttonDown = true);
  // The channel row under the pointer while dragging (empty: none). Only another voice channel of the
  // server is a target.
  Q_INVOKABLE void hover(const QString& channelId);
  // The button went up: over a target the move is sent. True when a drag ended here, so the click
  // that comes with this release is not a click on the person.
  Q_INVOKABLE bool release();
  // Pointer cancelled, window left, released elsewhere.
  Q_INVOKABLE void cancel();

Q_SIGNALS:
  void serverIdChanged();
  void stateChanged();
  void pointerChanged();
  void movingChanged();
  void rulesChanged();
  void moveFinished(bool ok);

private:
  void contextAttached() override;
  void reset();
  void bumpRules();
  void setMoving(const QString& userId);
  void send(const QString& userId, const QString& channelId);

  QString m_serverId;
  bool m_layoutBusy = false;
  Phase m_phase = Phase::Idle;
  QString m_userId;
  QString m_label;
  QString m_sourceChannelId;
  QString m_targetChannelId;
  QPointF m_start;
  QPointF m_pointer;
  QString m_movingUserId;
  int m_rulesRevision = 0;
};

} // namespace murmela
