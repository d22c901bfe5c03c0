/*
 * Loads a user's roles, membership and permission overwrites from the database, resolves them to
 * permission sets and enforces those for request handlers. requireMember builds the server scope,
 * requireChannel builds a channel scope on top of it, and the permission checks then work on these
 * loaded values without another query. What is missing and what the user may not see are answered
 * with the same 404, while a lacking permission on a scope already loaded gives a 403.
 * canViewChannel follows the same path but answers yes or no.
 */
#include "Access.h"

#include "http/ApiError.h"

namespace murmela::service {

// Empty when no loaded role is marked as the default.
QString ServerScope::everyoneRoleId() const {
  for (const RoleRecord& r : roles)
    if (r.isSystemDefault)
      return r.id;
  return {};
}

// The names pass through PermissionSet first, so the stored text holds the names that the set
// gives back, not the caller's list as it came.
QString joinNames(const QStringList& names) {
  // Never a null QString: the columns are NOT NULL and a null text binds as NULL.
  const QString joined = PermissionSet::fromNames(names).names().join(QLatin1Char(','));
  return joined.isNull() ? QStringLiteral("") : joined;
}

// Skipping empty parts makes an empty column an empty list instead of a list with one empty name;
// "a,b" gives two names.
QStringList splitNames(const QString& stored) {
  return stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Roles come back with the highest position first. The values are appended by position, so their
// order must match the fields of RoleRecord.
QList<RoleRecord> loadRoles(Database& db, const QString& serverId) {
  QList<RoleRecord> out;
  for (const Row& r :
       db.rows(QStringLiteral("SELECT id, name, position, is_default, permissions, color_hex, "
                              "display_separately FROM roles WHERE server_id = ? ORDER BY position DESC"),
               {serverId}))
    out.append({r["id"].toString(), r["name"].toString(), r["position"].toInt(), r["is_default"].toBool(),
                splitNames(r["permissions"].toString()), r["color_hex"].toString(),
                r["display_separately"].toBool()});
  return out;
}

// Does not check membership: a user without rows in member_roles simply gets a record without
// roles.
MemberRecord loadMember(Database& db, const QString& serverId, const QString& userId) {
  MemberRecord m{userId, {}};
  for (const Row& r :
       db.rows(QStringLiteral("SELECT role_id FROM member_roles WHERE server_id = ? AND user_id = ?"),
               {serverId, userId}))
    m.roleIds.append(r["role_id"].toString());
  return m;
}

bool isMember(Database& db, const QString& serverId, const QString& userId) {
  return db.exists(QStringLiteral("SELECT 1 FROM members WHERE server_id = ? AND user_id = ?"),
                   {serverId, userId});
}

QList<PermissionOverwrite> loadOverwrites(Database& db, const QString& scopeType, const QString& scopeId) {
  QList<PermissionOverwrite> out;
  for (const Row& r :
       db.rows(QStringLiteral("SELECT id, target_type, target_role_id, target_user_id, allow_permissions, "
                              "deny_permissions FROM overwrites WHERE scope_type = ? AND scope_id = ?"),
               {scopeType, scopeId})) {
    PermissionOverwrite o;
    o.id = r["id"].toString();
    overwriteTargetFromName(r["target_type"].toString(), &o.targetType);
    o.targetRoleId = r["target_role_id"].toString();
    o.targetUserId = r["target_user_id"].toString();
    o.allowPermissions = splitNames(r["allow_permissions"].toString());
    o.denyPermissions = splitNames(r["deny_permissions"].toString());
    out.append(o);
  }
  return out;
}

// An unknown server and a server the user is not in take the same branch, so the caller cannot
// tell them apart.
ServerScope requireMember(ServiceContext& ctx, const QString& serverId, const QString& userId) {
  const auto server = ctx.db.row(QStringLiteral("SELECT * FROM servers WHERE id = ?"), {serverId});
  if (!server || !isMember(ctx.db, serverId, userId))
    throw notFound(QStringLiteral("moderation.server_not_found"), QStringLiteral("Server not found."));
  ServerScope s;
  s.server = *server;
  s.serverId = serverId;
  s.ownerId = server->value("owner_id").toString();
  s.userId = userId;
  s.roles = loadRoles(ctx.db, serverId);
  s.member = loadMember(ctx.db, serverId, userId);
  // Has to come last: memberContext() reads the owner, user, roles and member filled in above.
  s.permissions = resolveServerPermissions(s.memberContext());
  return s;
}

// The error carries the name of the lacking permission, so the receiver can tell which one was
// needed.
void requireServerPermission(const ServerScope& scope, Permission permission) {
  const ServerAccess access = scope.access();
  if (!hasServerPermission(&access, permissionName(permission), scope.userId))
    throw ApiError(403, QStringLiteral("common.forbidden"), QStringLiteral("Missing permission."),
                   {{"permission", permissionName(permission)}});
}

// A channel without a category contributes an empty overwrite list for that level. Category and
// channel overwrites are passed separately, so the resolver can tell the two levels apart.
PermissionSet channelPermissions(Database& db, const ServerScope& scope, const Row& channel) {
  const QString categoryId = channel.value("category_id").toString();
  const QList<PermissionOverwrite> category =
      categoryId.isEmpty() ? QList<PermissionOverwrite>{}
                           : loadOverwrites(db, QStringLiteral("category"), categoryId);
  return resolveChannelPermissions(
      scope.memberContext(), category,
      loadOverwrites(db, QStringLiteral("channel"), channel.value("id").toString()));
}

ChannelScope requireChannel(ServiceContext& ctx, const QString& channelId, const QString& userId,
                            const QString& notFoundCode) {
  const auto channel = ctx.db.row(QStringLiteral("SELECT * FROM channels WHERE id = ?"), {channelId});
  const auto missing = [&] { return notFound(notFoundCode, QStringLiteral("Channel not found.")); };
  if (!channel)
    throw missing();
  ChannelScope c;
  // requireMember fails with its own server code. Replacing it with the caller's channel code
  // keeps a non-member from learning that the channel exists.
  try {
    c.server = requireMember(ctx, channel->value("server_id").toString(), userId);
  } catch (const ApiError&) {
    throw missing();
  }
  c.channel = *channel;
  c.channelId = channelId;
  c.permissions = channelPermissions(ctx.db, c.server, *channel);
  // The check reads the server scope and the permissions, so both must be set before it.
  if (!hasChannel(c, Permission::ViewChannel))
    throw missing();
  return c;
}

bool hasChannel(const ChannelScope& scope, Permission permission) {
  const ServerAccess server = scope.server.access();
  const ChannelAccess channel = scope.access();
  return hasChannelPermission(&server, &channel, permissionName(permission), scope.server.userId);
}

void requireChannelPermission(const ChannelScope& scope, Permission permission, const QString& code) {
  if (!hasChannel(scope, permission))
    throw ApiError(403, code, QStringLiteral("Missing permission."),
                   {{"permission", permissionName(permission)}});
}

// Builds only the part of the scope that channelPermissions reads, leaving the server row and the
// server permissions unset. A missing channel, a missing server and a non-member give false
// instead of an exception.
bool canViewChannel(Database& db, const QString& channelId, const QString& userId) {
  const auto channel = db.row(QStringLiteral("SELECT * FROM channels WHERE id = ?"), {channelId});
  if (!channel)
    return false;
  const QString serverId = channel->value("server_id").toString();
  const auto server = db.row(QStringLiteral("SELECT owner_id FROM servers WHERE id = ?"), {serverId});
  if (!server || !isMember(db, serverId, userId))
    return false;
  ServerScope s;
  s.serverId = serverId;
  s.ownerId = server->value("owner_id").toString();
  s.userId = userId;
  s.roles = loadRoles(db, serverId);
  s.member = loadMember(db, serverId, userId);
  return channelPermissions(db, s, *channel).has(Permission::ViewChannel);
}

} // namespace murmela::service
