/*
 * Tracks voice room membership in one hash keyed by user, so entering another room replaces the
 * old entry. Room and server lists are built by scanning that hash and sorting on a running join
 * number.
 */
#include "VoiceRegistry.h"

#include <algorithm>

namespace murmela::service {

namespace {

// QHash iterates in no fixed order, so rosters need this sort to stay stable between calls.
QList<VoicePresence> sorted(QList<VoicePresence> list) {
  std::sort(list.begin(), list.end(),
            [](const VoicePresence& a, const VoicePresence& b) { return a.order < b.order; });
  return list;
}

} // namespace

std::optional<VoicePresence> VoiceRegistry::presenceOf(const QString& userId) const {
  const auto it = m_byUser.constFind(userId);
  return it == m_byUser.constEnd() ? std::nullopt : std::optional<VoicePresence>(it.value());
}

std::optional<VoicePresence> VoiceRegistry::join(const QString& userId, const QString& scope,
                                                 const QString& roomId, const QString& serverId,
                                                 const QString& sessionId) {
  // Copied before the insert below overwrites the entry. An empty result means either a first join
  // or a repeated join of the same room.
  std::optional<VoicePresence> previous = presenceOf(userId);
  if (previous && previous->scope == scope && previous->roomId == roomId) {
    m_byUser[userId].sessionId = sessionId; // already there; keeps the place in the roster
    return std::nullopt;
  }
  // Changing rooms takes a new number: if A (1) and B (2) share a room and A leaves and returns, A
  // gets a higher number and is listed after B.
  m_byUser.insert(userId, {userId, scope, roomId, serverId, ++m_order, sessionId});
  return previous;
}

std::optional<VoicePresence> VoiceRegistry::leave(const QString& userId) {
  std::optional<VoicePresence> previous = presenceOf(userId);
  m_byUser.remove(userId);
  return previous;
}

QList<VoicePresence> VoiceRegistry::inRoom(const QString& scope, const QString& roomId) const {
  QList<VoicePresence> out;
  for (const VoicePresence& p : m_byUser)
    if (p.scope == scope && p.roomId == roomId)
      out.append(p);
  return sorted(out);
}

QList<VoicePresence> VoiceRegistry::inServer(const QString& serverId) const {
  QList<VoicePresence> out;
  for (const VoicePresence& p : m_byUser)
    if (p.scope == QLatin1String("channel") && p.serverId == serverId)
      out.append(p);
  return sorted(out);
}

} // namespace murmela::service
