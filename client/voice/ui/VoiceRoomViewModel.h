#pragma once

#include "core/ContextBound.h"
#include "core/state/KeyedListModel.h"

#include <QVariantMap>

namespace murmela::voice {

// The voice room view's logic for one channel: whether the user is in it, who speaks, and what each
// participant's card says.
class VoiceRoomViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY channelChanged)
  Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelChanged)
  Q_PROPERTY(bool joined READ joined NOTIFY changed)
  Q_PROPERTY(int speakingCount READ speakingCount NOTIFY changed)
  Q_PROPERTY(int participantCount READ participantCount NOTIFY changed)
  // The joined room's roster, row by row; null until a context is bound.
  Q_PROPERTY(murmela::KeyedListModelBase* participants READ participants NOTIFY channelChanged)
  // Bumped whenever a card may read differently (local mutes, the roster's flags).
  Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
  explicit VoiceRoomViewModel(QObject* parent = nullptr);

  QString serverId() const { return m_serverId; }
  void setServerId(const QString& id);
  QString channelId() const { return m_channelId; }
  void setChannelId(const QString& id);
  bool joined() const;
  int speakingCount() const;
  int participantCount() const;
  KeyedListModelBase* participants() const;
  int revision() const { return m_revision; }

  // {locallyMuted, speaking, stateKey, noteKey, avatar, color} of one participant.
  Q_INVOKABLE QVariantMap card(const QString& userId, const QVariant& avatarUrl, bool isMuted,
                               bool isSpeaking) const;
  Q_INVOKABLE void join();
  Q_INVOKABLE void leave();

Q_SIGNALS:
  void channelChanged();
  void changed();

private:
  void contextAttached() override;
  void bump();

  QString m_serverId;
  QString m_channelId;
  int m_revision = 0;
};

} // namespace murmela::voice
