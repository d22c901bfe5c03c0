/*
 * Lets role managers list, create and delete the bindings that tie an emoji on a message to a
 * role. Each handler first resolves the server and checks the caller through one shared gate, and
 * then uses the server id from that scope in its queries. Creating validates channel, message,
 * emoji, role and uniqueness in turn before it inserts. The stored emoji key must have the exact
 * form used for reactions, because bindings are later matched by plain string equality.
 */
#include "Events.h"
#include "Records.h"
#include "Routes.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("reaction_roles.request_invalid");

QJsonObject bindingJson(const Row& b) {
  return {{"id", b["id"].toString()},
          {"channelId", b["channel_id"].toString()},
          {"messageId", b["message_id"].toString()},
          {"emojiKey", b["emoji_key"].toString()},
          {"roleId", b["role_id"].toString()}};
}

// Membership is checked before ManageRoles, and the returned scope carries the roles and member
// record that create needs for its hierarchy check.
ServerScope manager(ServiceContext& ctx, const HttpRequest& req) {
  ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::ManageRoles);
  return scope;
}

HttpResponse list(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = manager(ctx, req);
  QJsonArray out;
  for (const Row& b : ctx.db.rows(
           "SELECT * FROM reaction_role_bindings WHERE server_id = ? ORDER BY created_at", {scope.serverId}))
    out.append(bindingJson(b));
  return HttpResponse::json(out);
}

// Returns the key in its stored form or throws. The unicode part is trimmed and must then hold 1
// to 32 UTF-16 units, the same limits as when a reaction is added: "unicode: x " becomes
// "unicode:x". Without the trim such a binding would never match a reaction.
QString checkedEmojiKey(ServiceContext& ctx, const QString& key) {
  const auto invalid = [] {
    return badRequest("reaction_roles.emoji_key_invalid", "The emoji is not valid.");
  };
  if (key.startsWith(QLatin1String("unicode:"))) {
    const QString e = key.mid(8).trimmed();
    if (e.isEmpty() || e.size() > 32)
      throw invalid();
    return QStringLiteral("unicode:") + e;
  }
  // The offset 7 is the length of "custom:", as 8 above is that of "unicode:". The emoji only has
  // to exist; its server is not compared.
  if (key.startsWith(QLatin1String("custom:")) &&
      ctx.db.exists("SELECT 1 FROM emojis WHERE id = ?", {key.mid(7)}))
    return key;
  throw invalid();
}

HttpResponse create(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = manager(ctx, req);
  const JsonBody body(req, kInvalid);
  const QString channelId = body.requiredString("channelId", "reaction_roles.channel_invalid");
  // Each check builds on the one before: the channel must be a text channel of this server, and
  // the message must be a live one in that channel. A message id from elsewhere is thus refused.
  if (!ctx.db.exists("SELECT 1 FROM channels WHERE id = ? AND server_id = ? AND type = 'text'",
                     {channelId, scope.serverId}))
    throw badRequest("reaction_roles.channel_invalid", "Choose a text channel of this server.");
  const QString messageId = body.requiredString("messageId", "reaction_roles.message_invalid");
  if (!ctx.db.exists("SELECT 1 FROM messages WHERE id = ? AND channel_id = ? AND is_deleted = 0",
                     {messageId, channelId}))
    throw badRequest("reaction_roles.message_invalid", "The message could not be found in that channel.");
  const QString key =
      checkedEmojiKey(ctx, body.requiredString("emojiKey", "reaction_roles.emoji_key_invalid"));
  const QString roleId = body.requiredString("roleId", "reaction_roles.role_invalid");
  // The id is searched among the roles already loaded in the scope, so an id outside that list
  // ends as not found.
  const auto role = std::find_if(scope.roles.begin(), scope.roles.end(),
                                 [&](const RoleRecord& r) { return r.id == roleId; });
  const ServerAccess access = scope.access();
  // The role hierarchy applies as if the manager handed the role out.
  if (role == scope.roles.end() || role->isSystemDefault ||
      !canEditRole(&access, req.userId, &scope.member, *role, scope.roles))
    throw badRequest("reaction_roles.role_invalid", "This role cannot be granted by a reaction.");
  // One emoji on one message can grant one role; the same role may still be bound to other emojis
  // or messages.
  if (ctx.db.exists("SELECT 1 FROM reaction_role_bindings WHERE message_id = ? AND emoji_key = ?",
                    {messageId, key}))
    throw conflict("reaction_roles.binding_exists", "This emoji already grants a role on that message.");
  const QString id = newId();
  ctx.db.exec(
      "INSERT INTO reaction_role_bindings (id, server_id, channel_id, message_id, emoji_key, role_id, "
      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {id, scope.serverId, channelId, messageId, key, roleId, nowIso()});
  return HttpResponse::json(
      bindingJson(*ctx.db.row("SELECT * FROM reaction_role_bindings WHERE id = ?", {id})), 201);
}

HttpResponse remove(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = manager(ctx, req);
  // The server_id condition confines the delete to the caller's server: a binding id of another
  // server affects 0 rows and gives the same not-found answer as an unknown id. This handler does
  // not touch roles that members already hold.
  if (ctx.db
          .exec("DELETE FROM reaction_role_bindings WHERE id = ? AND server_id = ?",
                {req.param("bindingId"), scope.serverId})
          .numRowsAffected() == 0)
    throw notFound("reaction_roles.not_found", "Binding not found.");
  return HttpResponse::noContent();
}

} // namespace

void registerReactionRoleRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  // fn is captured by value because the parameter ends with this call, while ctx is held by
  // reference and must outlive the router.
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  route("GET", "/api/servers/{id}/reaction-roles", list);
  route("POST", "/api/servers/{id}/reaction-roles", create);
  route("DELETE", "/api/servers/{id}/reaction-roles/{bindingId}", remove);
}

} // namespace murmela::service
