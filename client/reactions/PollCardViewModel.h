#pragma once

#include "core/ContextBound.h"
#include "core/api/ApiCall.h"
#include "core/api/MessageRecords.h"

#include <QVariantList>
#include <QVariantMap>

namespace murmela::reactions {

// The poll of a channel message: options with their share, the meta and voters lines, and voting. The
// vote's answer is not read: new counts arrive with the hub's message update, through `poll`.
class PollCardViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY targetChanged)
  Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY targetChanged)
  Q_PROPERTY(QVariantMap poll READ pollValue WRITE setPoll NOTIFY changed)
  Q_PROPERTY(QString question READ question NOTIFY changed)
  Q_PROPERTY(QString metaText READ metaText NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
  // id, label, voteCount, percent, countText, selected, leading.
  Q_PROPERTY(QVariantList options READ options NOTIFY changed)
  Q_PROPERTY(bool closed READ closed NOTIFY changed)
  Q_PROPERTY(bool voting READ voting NOTIFY changed)
public:
  explicit PollCardViewModel(QObject* parent = nullptr);

  QString channelId() const { return m_channelId; }
  void setChannelId(const QString& id);
  QString messageId() const { return m_messageId; }
  void setMessageId(const QString& id);
  QVariantMap pollValue() const { return m_pollValue; }
  void setPoll(const QVariantMap& poll);
  void setPoll(const Poll& poll);

  QString question() const { return m_poll.question; }
  QString metaText() const;
  QString totalText() const;
  QVariantList options() const;
  bool closed() const { return m_poll.isClosed; }
  bool voting() const { return m_voting; }

  // Ignored (a failed call) while the poll is closed or a vote of this card runs.
  ApiCall<NoContent> vote(const QString& optionId);
  Q_INVOKABLE void castVote(const QString& optionId) { vote(optionId); }

Q_SIGNALS:
  void targetChanged();
  void changed();

private:
  void contextAttached() override;
  QString translate(const QString& key, const QVariantMap& params = {}) const;

  QString m_channelId;
  QString m_messageId;
  QVariantMap m_pollValue;
  Poll m_poll;
  bool m_voting = false;
  quint64 m_target = 0;
};

} // namespace murmela::reactions
