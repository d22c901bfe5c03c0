#pragma once

#include "Access.h"

namespace murmela::service {

// Hub events sent by the endpoints, each to its audience.
void publishServerEvent(ServiceContext& ctx, const QString& serverId, const QString& event);
void publishMessageEvent(ServiceContext& ctx, const QString& serverId, const QString& channelId,
                         const QString& messageId, const QString& event);
void publishMessageDeleted(ServiceContext& ctx, const QString& serverId, const QString& channelId,
                           const QString& messageId);
void publishReactions(ServiceContext& ctx, const QString& serverId, const QString& channelId,
                      const QString& messageId);
// Mentions of users and mentionable roles, and replies, become notifications for the people concerned.
void notifyForMessage(ServiceContext& ctx, const ChannelScope& scope, const Row& message);
void publishProfile(ServiceContext& ctx, const QString& userId);

} // namespace murmela::service
