#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace murmela::service {

// Who sits in which voice room. A user is in at most one room; rooms are a server voice channel
// (scope "channel") or a conversation call (scope "conversation"). Kept in memory: a restart empties
// every room, as the media server's rooms end with it too.
struct VoicePresence {
  QString userId;
  QString scope;
  QString roomId;
  QString serverId; // channel rooms only
  qint64 order = 0;
  QString sessionId; // the sign-in that joined last
};

class VoiceRegistry {
public:
  std::optional<VoicePresence> presenceOf(const QString& userId) const;
  // Puts the user into the room from that sign-in; returns the room the user was in before, if another.
  std::optional<VoicePresence> join(const QString& userId, const QString& scope, const QString& roomId,
                                    const QString& serverId, const QString& sessionId);
  std::optional<VoicePresence> leave(const QString& userId);
  QList<VoicePresence> inRoom(const QString& scope, const QString& roomId) const; // in joining order
  QList<VoicePresence> inServer(const QString& serverId) const;

private:
  QHash<QString, VoicePresence> m_byUser;
  qint64 m_order = 0;
};

} // namespace murmela::service
