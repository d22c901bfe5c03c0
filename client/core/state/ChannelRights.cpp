/*
 * Grants a right by server ownership first, then by the permissions of the loaded channel with the
 * given id.
 */
#include "ChannelRights.h"

#include "ServerStore.h"

namespace murmela {

bool ownerOrChannelAllows(const ServerStore& servers, const QString& serverId, const QString& channelId,
                          const QString& userId, std::initializer_list<const char*> names) {
  // An unknown owner is an empty id; without the isEmpty() test it would equal an empty user id.
  if (const Server* server = servers.server(serverId);
      server && !server->ownerId.isEmpty() && server->ownerId == userId)
    return true;
  for (const Channel& c : servers.channels(serverId)) {
    if (c.id != channelId)
      continue;
    for (const char* name : names)
      if (c.effectivePermissions.contains(QLatin1String(name)))
        return true;
    return false;
  }
  return false;
}

} // namespace murmela
