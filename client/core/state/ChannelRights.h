#pragma once

#include <QString>

#include <initializer_list>

namespace murmela {

class ServerStore;

// True when the user owns the channel's server, or the channel's effective permissions name one of
// `names` (reacting and managing reactions are decided this way). False for a channel not loaded.
bool ownerOrChannelAllows(const ServerStore& servers, const QString& serverId, const QString& channelId,
                          const QString& userId, std::initializer_list<const char*> names);

} // namespace murmela
