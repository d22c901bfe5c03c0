/*
 * Lists the members of a server, whole or page by page, and replaces the roles of one member.
 * Requests first pass a membership check for the caller, and role changes then compare the wanted
 * roles with the held ones and check each difference before writing. Connected clients are told of
 * the change after the commit, so a client that reloads on the event finds the new roles.
 */
#include "Events.h"
#include "Records.h"
#include "Routes.h"
#include "auth/Crypto.h"
#include "http/JsonBody.h"
#include "http/Router.h"

namespace murmela::service {

namespace {

// The cursor is the base64url form of the last user id on the previous page. It must still name a
// member of this server, so a cursor whose member has since left is refused.
HttpResponse directory(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  bool ok = true;
  int limit = 120;
  if (!req.queryValue("limit").isEmpty()) {
    limit = req.queryValue("limit").toInt(&ok);
    if (!ok || limit < 1 || limit > 500)
      throw badRequest("moderation.request_invalid", "The limit must be 1 to 500.");
  }
  QString after;
  if (const QString cursor = req.queryValue("cursor"); !cursor.isEmpty()) {
    after = QString::fromUtf8(crypto::fromBase64Url(cursor.toLatin1(), &ok));
    if (!ok || !isMember(ctx.db, scope.serverId, after))
      throw badRequest("moderation.member_list_cursor_invalid", "The cursor is not valid.");
  }
  // Asks for one row more than the page holds to learn whether another page follows. With limit 2
  // and rows A, B, C, the page is A and B and the cursor encodes B; with just two rows nextCursor
  // stays null.
  QJsonArray members = membersJson(ctx, scope.serverId, limit + 1, after);
  QJsonValue next;
  if (members.size() > limit) {
    members.removeLast();
    next =
        QString::fromLatin1(crypto::base64Url(members.last().toObject().value("userId").toString().toUtf8()));
  }
  return HttpResponse::json(QJsonObject{{"members", members}, {"nextCursor", next}});
}

HttpResponse updateMemberRoles(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  const QString targetId = req.param("userId");
  if (!isMember(ctx.db, scope.serverId, targetId))
    throw notFound("moderation.member_not_found", "Member not found.");
  const MemberRecord target = loadMember(ctx.db, scope.serverId, targetId);
  const ServerAccess access = scope.access();
  if (!canEditMemberRoles(&access, req.userId, &scope.member, target, scope.roles))
    throw forbidden("common.forbidden", "You cannot change this member's roles.");
  const JsonBody body(req, "moderation.request_invalid");
  QStringList wanted = body.stringList("roleIds");
  wanted.removeDuplicates();
  // Collects the roles that would be added or removed. Held A, B and wanted B, C gives A and C; B
  // stays unchecked, so a role the caller could not edit may remain as it is.
  QSet<QString> changed;
  for (const QString& id : wanted)
    if (!target.roleIds.contains(id))
      changed.insert(id);
  for (const QString& id : target.roleIds)
    if (!wanted.contains(id))
      changed.insert(id);
  for (const QString& id : changed) {
    const auto role =
        std::find_if(scope.roles.begin(), scope.roles.end(), [&](const RoleRecord& r) { return r.id == id; });
    // An id that is not a role of this server and the system default role are both refused as
    // unknown.
    if (role == scope.roles.end() || role->isSystemDefault)
      throw badRequest("moderation.request_invalid", "Unknown role.", {{"roleId", id}});
    if (!canEditRole(&access, req.userId, &scope.member, *role, scope.roles))
      throw forbidden("common.forbidden", "This role ranks too high for you.");
  }
  Transaction tx(ctx.db);
  // The whole set is replaced, so an empty list clears the member's roles. The earlier
  // removeDuplicates keeps the inserts from writing the same role twice.
  ctx.db.exec("DELETE FROM member_roles WHERE server_id = ? AND user_id = ?", {scope.serverId, targetId});
  for (const QString& id : wanted)
    ctx.db.exec("INSERT INTO member_roles (server_id, user_id, role_id) VALUES (?, ?, ?)",
                {scope.serverId, targetId, id});
  tx.commit();
  publishServerEvent(ctx, scope.serverId, "ServerMembersChanged");
  return HttpResponse::noContent();
}

} // namespace

void registerMemberRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  router.add("GET", "/api/servers/{id}/members", A::Authenticated, [&ctx](HttpRequest& r) {
    const ServerScope scope = requireMember(ctx, r.param("id"), r.userId);
    return HttpResponse::json(membersJson(ctx, scope.serverId));
  });
  router.add("GET", "/api/servers/{id}/members/directory", A::Authenticated,
             [&ctx](HttpRequest& r) { return directory(ctx, r); });
  router.add("PUT", "/api/servers/{id}/members/{userId}/roles", A::Authenticated,
             [&ctx](HttpRequest& r) { return updateMemberRoles(ctx, r); });
}

} // namespace murmela::service
