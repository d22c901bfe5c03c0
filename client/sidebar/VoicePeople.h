#pragma once

#include "core/ContextBound.h"

#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

namespace murmela {

// The people in a server's voice channels as the sidebar shows them, and what the voice member menu
// does with them: their member facts, their marks, invites to other servers, blocks, and the toasts of
// a local mute.
class VoicePeople : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY serverIdChanged)
  Q_PROPERTY(QString currentUserId READ currentUserId NOTIFY changed)
  // Changes whenever person(), isBlocked() or inviteServers() may answer differently.
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  // The server an invite is being sent to, the person a block change runs for; empty when none.
  Q_PROPERTY(QString invitingServerId READ invitingServerId NOTIFY busyChanged)
  Q_PROPERTY(QString blockingUserId READ blockingUserId NOTIFY busyChanged)
public:
  explicit VoicePeople(QObject* parent = nullptr);

  QString serverId() const { return m_serverId; }
  void setServerId(const QString& serverId);
  QString currentUserId() const;
  int revision() const { return m_revision; }
  QString invitingServerId() const { return m_invitingServerId; }
  QString blockingUserId() const { return m_blockingUserId; }

  // {loaded, isBot, label, serverMuted, avatarUrl, username, displayName}; for someone who is not a
  // loaded member only the user's own avatar is filled in (for the user).
  Q_INVOKABLE QVariantMap person(const QString& userId) const;
  // From {inRoom, isSelf, muted, speaking, serverMuted, deafened, locallyMuted, sharing}:
  // {speaking, serverMuted, micOff, deafened, locallyMuted, live}.
  Q_INVOKABLE QVariantMap marks(const QVariantMap& facts) const;
  Q_INVOKABLE bool isBlocked(const QString& userId) const;
  // [{serverId, name, memberCount}] in the UI's collation.
  Q_INVOKABLE QVariantList inviteServers(const QString& userId) const;

  // `person` is {userId, username, displayName, avatarUrl}. Each ends with its signal.
  Q_INVOKABLE void invite(const QVariantMap& person, const QString& serverId);
  Q_INVOKABLE void setBlocked(const QVariantMap& person, bool blocked);
  // The success toast of a local mute change made in the menu.
  Q_INVOKABLE void announceLocalMute(const QString& name, bool muted);

Q_SIGNALS:
  void serverIdChanged();
  void changed();
  void busyChanged();
  void inviteFinished(bool ok);
  void blockFinished(bool ok);

private:
  void contextAttached() override;
  void bump();

  QString m_serverId;
  int m_revision = 0;
  QString m_invitingServerId;
  QString m_blockingUserId;
};

} // namespace murmela
