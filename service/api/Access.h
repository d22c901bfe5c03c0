#pragma once

#include "PermissionChecks.h"
#include "PermissionResolver.h"
#include "core/Database.h"
#include "core/ServiceContext.h"

namespace murmela::service {

// A user's standing in one server, loaded once per request.
struct ServerScope {
  Row server;
  QString serverId;
  QString ownerId;
  QString userId;
  MemberRecord member;
  QList<RoleRecord> roles;
  PermissionSet permissions;

  ServerAccess access() const { return {serverId, ownerId, permissions.names()}; }
  MemberContext memberContext() const { return {ownerId, userId, member.roleIds, roles}; }
  QString everyoneRoleId() const;
};

struct ChannelScope {
  ServerScope server;
  Row channel;
  QString channelId;
  PermissionSet permissions;

  ChannelAccess access() const { return {channelId, permissions.names(), permissions.names()}; }
};

QString joinNames(const QStringList& names);
QStringList splitNames(const QString& stored);

QList<RoleRecord> loadRoles(Database& db, const QString& serverId);
MemberRecord loadMember(Database& db, const QString& serverId, const QString& userId);
bool isMember(Database& db, const QString& serverId, const QString& userId);
QList<PermissionOverwrite> loadOverwrites(Database& db, const QString& scopeType, const QString& scopeId);

// 404 "moderation.server_not_found" when the server is missing or the user is not a member (a
// non-member learns nothing about the server).
ServerScope requireMember(ServiceContext& ctx, const QString& serverId, const QString& userId);
// 403 "common.forbidden" unless the permission check of the shared permission module holds.
void requireServerPermission(const ServerScope& scope, Permission permission);
PermissionSet channelPermissions(Database& db, const ServerScope& scope, const Row& channel);
// 404 `notFoundCode` when the channel is missing, in another server or invisible to the user.
ChannelScope requireChannel(ServiceContext& ctx, const QString& channelId, const QString& userId,
                            const QString& notFoundCode = QStringLiteral("messages.channel_not_found"));
void requireChannelPermission(const ChannelScope& scope, Permission permission,
                              const QString& code = QStringLiteral("messages.operation_forbidden"));
bool hasChannel(const ChannelScope& scope, Permission permission);
// Whether the user may see the channel at all (used by the hub to filter deliveries).
bool canViewChannel(Database& db, const QString& channelId, const QString& userId);

} // namespace murmela::service
