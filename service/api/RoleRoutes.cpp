/*
 * Serves the HTTP endpoints that list, create, edit, delete and reorder a server's roles. Each
 * handler first loads the caller's ServerScope through requireMember, and the rank and permission
 * checks work on that snapshot, not on rows read again. The four that change something check
 * rights before they write, and publish ServerRolesChanged once the write is done. Positions carry
 * the ranking: a higher number ranks higher, and the default role stays outside renumbering.
 */
#include "Events.h"
#include "Records.h"
#include "Routes.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"

#include <QRegularExpression>

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("roles.request_invalid");

// Returns a reference into scope.roles, so the scope has to outlive the result. Since only this
// server's roles are searched, an id from another server ends in the same not-found error as an
// unknown one.
const RoleRecord& roleIn(const ServerScope& scope, const QString& roleId) {
  for (const RoleRecord& r : scope.roles)
    if (r.id == roleId)
      return r;
  throw notFound("roles.role_not_found", "Role not found.");
}

void requireManage(const ServerScope& scope) {
  const ServerAccess access = scope.access();
  if (!canManageRoles(&access, scope.userId, &scope.member, scope.roles))
    throw forbidden("common.forbidden", "You cannot manage roles.");
}

// Gate for one particular role, where requireManage covers role management as a whole. The target
// goes in together with the full role list, so that it can be ranked against the caller's own
// roles.
void requireEdit(const ServerScope& scope, const RoleRecord& role) {
  const ServerAccess access = scope.access();
  if (!canEditRole(&access, scope.userId, &scope.member, role, scope.roles))
    throw forbidden("common.forbidden", "This role ranks too high for you.");
}

// Reads the row again so the reply shows what was just written; the scope held by the caller still
// has the old values. The row must exist, because the result is dereferenced unchecked.
HttpResponse roleResponse(ServiceContext& ctx, const QString& roleId, int status = 200) {
  return HttpResponse::json(roleJson(ctx.db, *ctx.db.row("SELECT * FROM roles WHERE id = ?", {roleId})),
                            status);
}

HttpResponse listRoles(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  QJsonArray out;
  for (const Row& r :
       ctx.db.rows("SELECT * FROM roles WHERE server_id = ? ORDER BY position DESC, name", {scope.serverId}))
    out.append(roleJson(ctx.db, r));
  return HttpResponse::json(out);
}

HttpResponse createRole(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireManage(scope);
  const QString id = newId();
  // The shift and the insert belong together: with roles at 1 and 2, they move to 2 and 3 and the
  // new one takes 1. The default role is left out of the shift and keeps its place.
  Transaction tx(ctx.db);
  // The new role enters at the bottom, so whoever made it outranks it.
  ctx.db.exec("UPDATE roles SET position = position + 1 WHERE server_id = ? AND is_default = 0",
              {scope.serverId});
  ctx.db.exec("INSERT INTO roles (id, server_id, name, permissions, position, created_at) VALUES (?, ?, 'new "
              "role', '', 1, ?)",
              {id, scope.serverId, nowIso()});
  tx.commit();
  publishServerEvent(ctx, scope.serverId, "ServerRolesChanged");
  return roleResponse(ctx, id, 201);
}

HttpResponse updateRole(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  const RoleRecord& role = roleIn(scope, req.param("roleId"));
  requireEdit(scope, role);
  const JsonBody body(req, kInvalid);
  // The stored values are the starting point because the UPDATE below writes all five columns; a
  // field missing from the body keeps its value that way.
  const Row current = *ctx.db.row("SELECT * FROM roles WHERE id = ?", {role.id});
  QString name = current["name"].toString();
  QVariant color = current["color_hex"];
  bool separate = current["display_separately"].toBool();
  bool mentionable = current["mentionable"].toBool();
  // For the default role these fields are skipped without an error, so only its permissions can
  // change here.
  if (!role.isSystemDefault) {
    if (body.has("name")) {
      name = body.requiredString("name", "roles.name_required");
      if (name.size() > 100)
        body.invalid("name");
    }
    if (body.has("colorHex")) {
      const auto c = body.optionalString("colorHex");
      static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
      if (c && !c->isEmpty() && !hex.match(*c).hasMatch())
        body.invalid("colorHex");
      // A null or empty colorHex clears the colour by storing NULL.
      color = c && !c->isEmpty() ? QVariant(*c) : QVariant();
    }
    separate = body.optionalBool("displaySeparately").value_or(separate);
    mentionable = body.optionalBool("mentionable").value_or(mentionable);
  }
  QStringList permissions = splitNames(current["permissions"].toString());
  if (body.has("permissions")) {
    const QStringList requested = body.stringList("permissions");
    for (const QString& p : requested)
      if (!allPermissionNames().contains(p))
        body.invalid("permissions");
    // Nobody hands out a permission they do not hold themselves.
    const PermissionSet granted =
        PermissionSet::fromNames(requested) & ~PermissionSet::fromNames(permissions);
    // Only additions are checked. If the role has A and B and the request says B and C, granted is
    // just C, so the caller must hold C but may keep B or drop A without holding them.
    if (!(granted & ~scope.permissions).isEmpty())
      throw forbidden("common.forbidden", "You cannot grant permissions you do not have.");
    permissions = requested;
  }
  ctx.db.exec(
      "UPDATE roles SET name = ?, color_hex = ?, permissions = ?, display_separately = ?, mentionable = ? "
      "WHERE id = ?",
      {name, color, joinNames(permissions), separate, mentionable, role.id});
  publishServerEvent(ctx, scope.serverId, "ServerRolesChanged");
  return roleResponse(ctx, role.id);
}

HttpResponse deleteRole(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  const RoleRecord& role = roleIn(scope, req.param("roleId"));
  if (role.isSystemDefault)
    throw badRequest("roles.role_invalid", "The everyone role cannot be deleted.");
  requireEdit(scope, role);
  Transaction tx(ctx.db);
  ctx.db.exec("DELETE FROM overwrites WHERE target_role_id = ?", {role.id});
  ctx.db.exec("DELETE FROM roles WHERE id = ?", {role.id});
  tx.commit();
  publishServerEvent(ctx, scope.serverId, "ServerRolesChanged");
  return HttpResponse::noContent();
}

HttpResponse reorderRoles(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireManage(scope);
  const JsonBody body(req, kInvalid);
  QStringList order = body.stringList("roleIds");
  QStringList existing;
  for (const RoleRecord& r : scope.roles)
    if (!r.isSystemDefault)
      existing.append(r.id);
  // The default role may be sent along, but it takes no part in the ordering.
  order.removeAll(scope.everyoneRoleId());
  // Both tests are needed: comparing sets alone would let a repeated id through, and comparing
  // sizes alone would accept a list where a duplicate replaces a missing role.
  if (order.size() != existing.size() ||
      QSet<QString>(order.begin(), order.end()) != QSet<QString>(existing.begin(), existing.end()))
    throw badRequest(kInvalid, "roleIds must list every role once, highest first.");
  const ServerAccess access = scope.access();
  const int ownRank = memberRank(scope.member, scope.roles);
  const bool owner = scope.ownerId == scope.userId;
  Transaction tx(ctx.db);
  for (int i = 0; i < order.size(); ++i) {
    // The first entry gets the highest number: three roles receive 3, 2 and 1.
    const int position = int(order.size()) - i;
    const RoleRecord& role = roleIn(scope, order.at(i));
    // Unmoved roles skip the rights check, which lets a caller send the full list even though it
    // contains roles above their own.
    if (role.position == position)
      continue;
    // Anyone but the owner must be allowed to edit the role and must place it strictly below their
    // own rank: with rank 4, position 3 passes and 4 does not. A refusal throws before the commit.
    if (!owner &&
        (!canEditRole(&access, scope.userId, &scope.member, role, scope.roles) || position >= ownRank))
      throw forbidden("common.forbidden", "This order moves a role you cannot edit.");
    ctx.db.exec("UPDATE roles SET position = ? WHERE id = ?", {position, role.id});
  }
  tx.commit();
  publishServerEvent(ctx, scope.serverId, "ServerRolesChanged");
  return HttpResponse::noContent();
}

} // namespace

void registerRoleRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  // Adapts a plain handler function to the router. The function pointer is copied into the stored
  // lambda, while ctx is held by reference and so must outlive the router.
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  route("GET", "/api/servers/{id}/roles", listRoles);
  route("POST", "/api/servers/{id}/roles", createRole);
  route("PATCH", "/api/servers/{id}/roles/{roleId}", updateRole);
  route("DELETE", "/api/servers/{id}/roles/{roleId}", deleteRole);
  route("PUT", "/api/servers/{id}/roles/order", reorderRoles);
}

} // namespace murmela::service
