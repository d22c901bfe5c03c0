/*
 * Creates, lists, previews, redeems and deletes server invites. resolve() turns a code into a
 * server for both preview and join, taking either an invite code or a server's vanity code, and
 * throws if the code is expired, used up or unknown. insertInvite writes the row for normal
 * creation and for the direct-message variant. Joining adds the member and counts the use in one
 * transaction, and then tells the server.
 */
#include "Conversations.h"
#include "Events.h"
#include "Records.h"
#include "Routes.h"
#include "Servers.h"
#include "Social.h"
#include "auth/Crypto.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"

namespace murmela::service {

namespace {

// Needs a row read through kInviteSelect, since creator_display_name comes from its join with
// users.
QJsonObject inviteJson(const Row& i) {
  return {{"id", i["id"].toString()},
          {"code", i["code"].toString()},
          {"expiresAt", nullable(i["expires_at"])},
          {"maxUses", nullable(i["max_uses"])},
          {"useCount", i["use_count"].toInt()},
          {"createdAt", i["created_at"].toString()},
          {"creatorDisplayName", i["creator_display_name"].toString()}};
}

const char* kInviteSelect =
    "SELECT i.*, u.display_name AS creator_display_name FROM invites i JOIN users u ON u.id = "
    "i.creator_id ";

// An invite by its code, or a server by its vanity code (an unlimited invite of its own).
struct Resolved {
  QString serverId;
  // Empty for a vanity code, so callers must check it before they read the expiry or count a use.
  std::optional<Row> invite;
};

Resolved resolve(ServiceContext& ctx, const QString& code) {
  // Invite codes are tried first and win over a vanity code with the same text. An expired or
  // used-up invite throws here and does not fall through to the vanity lookup.
  if (const auto invite = ctx.db.row(QString(kInviteSelect) + "WHERE i.code = ?", {code})) {
    // Compared as ISO text; the exact moment of expiry already counts as expired, and a null
    // expiry never does.
    if (!invite->value("expires_at").isNull() && invite->value("expires_at").toString() <= nowIso())
      throw ApiError(410, "invites.expired", "This invite has expired.");
    // With max_uses 5, a join at use_count 4 is let through, and at 5 the code gives 410.
    if (!invite->value("max_uses").isNull() &&
        invite->value("use_count").toInt() >= invite->value("max_uses").toInt())
      throw ApiError(410, "invites.max_uses_exceeded", "This invite has been used up.");
    return {invite->value("server_id").toString(), invite};
  }
  // The code is lowered here, so this relies on vanity codes being stored in lower case; the
  // invite lookup above takes the code as given.
  const QVariant vanity = ctx.db.scalar("SELECT id FROM servers WHERE vanity_code = ?", {code.toLower()});
  if (vanity.isNull())
    throw notFound("invites.not_found", "Invite not found.");
  return {vanity.toString(), std::nullopt};
}

// A null expires or maxUses means no limit to resolve(). The row is read back through
// kInviteSelect so that the JSON has the creator's name.
QJsonObject insertInvite(ServiceContext& ctx, const QString& serverId, const QString& creatorId,
                         const QVariant& expires, const QVariant& maxUses) {
  const QString id = newId();
  ctx.db.exec(
      "INSERT INTO invites (id, server_id, code, creator_id, expires_at, max_uses, created_at) VALUES "
      "(?, ?, ?, ?, ?, ?, ?)",
      {id, serverId, crypto::randomToken(6), creatorId, expires, maxUses, nowIso()});
  return inviteJson(*ctx.db.row(QString(kInviteSelect) + "WHERE i.id = ?", {id}));
}

HttpResponse createInvite(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::CreateInvites);
  const JsonBody body(req, "invites.request_invalid");
  // Concerns the expiry alone: maxUses below still applies. It needs ManageInvites on top of
  // CreateInvites, and expiresInHours is then not read.
  const bool unlimited = body.optionalBool("isUnlimited").value_or(false);
  QVariant expires;
  if (unlimited) {
    requireServerPermission(scope, Permission::ManageInvites);
  } else {
    const double hours = body.optionalNumber("expiresInHours").value_or(24);
    if (hours <= 0 || hours > 24 * 30)
      throw badRequest("invites.expiry_invalid", "The expiry is not valid.");
    // Fractions of an hour are allowed: 0.5 gives 1800 seconds. Left out, the expiry is 24 hours;
    // the longest is 720.
    expires = isoTime(QDateTime::currentDateTimeUtc().addSecs(qint64(hours * 3600)));
  }
  QVariant maxUses;
  if (const auto m = body.optionalNumber("maxUses")) {
    // The range is tested first, so the value fits an int by the time it is cast; 2.5 fails
    // because int(2.5) is 2.
    if (*m < 1 || *m > 1000 || *m != int(*m))
      throw badRequest("invites.max_uses_invalid", "The use limit is not valid.");
    maxUses = int(*m);
  }
  return HttpResponse::json(insertInvite(ctx, scope.serverId, req.userId, expires, maxUses), 201);
}

// The invite goes out as a message "murmela-invite:<code>" in the direct conversation of the two.
HttpResponse directInvite(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::CreateInvites);
  const JsonBody body(req, "invites.request_invalid");
  const QString targetId = body.requiredString("targetUserId", "invites.target_user_invalid");
  const auto target = ctx.db.row("SELECT * FROM users WHERE id = ?", {targetId});
  if (!target)
    throw notFound("invites.target_user_not_found", "User not found.");
  if (targetId == req.userId || target->value("is_bot").toBool() ||
      !target->value("platform_revoked_at").isNull())
    throw badRequest("invites.target_user_invalid", "This user cannot be invited.");
  if (isMember(ctx.db, scope.serverId, targetId))
    throw conflict("invites.target_already_member", "This user is already a member of the server.");
  requireDirectMessageAllowed(ctx, req.userId, targetId, "invites.direct_message_blocked",
                              "invites.direct_message_disabled");
  // Created after all checks on the target, so a refused target leaves no invite behind. It lasts
  // 24 hours and has no use limit.
  const QJsonObject invite =
      insertInvite(ctx, scope.serverId, req.userId,
                   isoTime(QDateTime::currentDateTimeUtc().addSecs(24 * 3600)), QVariant());
  // Has to be asked before ensureDirectConversation, after which a conversation exists in either
  // case. A new one is announced before its first message is posted.
  const bool existed = !directConversationId(ctx.db, req.userId, targetId).isEmpty();
  const QString conversationId = ensureDirectConversation(ctx, req.userId, targetId);
  if (!existed)
    publishConversationUpdated(ctx, conversationId);
  NewConversationMessage m;
  m.content = QStringLiteral("murmela-invite:") + invite.value("code").toString();
  postConversationMessage(ctx, conversationId, req.userId, m);
  return HttpResponse::json(QJsonObject{{"invite", invite}, {"conversationId", conversationId}}, 201);
}

HttpResponse joinInvite(ServiceContext& ctx, HttpRequest& req) {
  // Opened before resolve() so that the check of the use limit and the increment below belong
  // together. The errors in between leave before the commit, so they count no use.
  Transaction tx(ctx.db);
  const Resolved r = resolve(ctx, req.param("code"));
  if (!ctx.db.exists("SELECT 1 FROM servers WHERE id = ?", {r.serverId}))
    throw notFound("invites.server_not_found", "Server not found.");
  // A ban row with is_active = 0 does not keep the user out.
  if (ctx.db.exists("SELECT 1 FROM bans WHERE server_id = ? AND user_id = ? AND is_active = 1",
                    {r.serverId, req.userId}))
    throw forbidden("invites.server_banned", "You are banned from this server.");
  // Refused before the count goes up, so a member who opens the invite again does not use it up.
  if (isMember(ctx.db, r.serverId, req.userId))
    throw conflict("invites.already_member", "You are already a member of this server.");
  addMember(ctx, r.serverId, req.userId);
  if (r.invite)
    ctx.db.exec("UPDATE invites SET use_count = use_count + 1 WHERE id = ?", {r.invite->value("id")});
  tx.commit();
  publishServerEvent(ctx, r.serverId, "ServerMembersChanged");
  // The scope is loaded only now, because requireMember needs the membership that was just added.
  return HttpResponse::json(serverJson(ctx, requireMember(ctx, r.serverId, req.userId)));
}

} // namespace

void registerInviteRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  router.add("POST", "/api/servers/{id}/invites", A::Authenticated,
             [&ctx](HttpRequest& r) { return createInvite(ctx, r); });
  router.add("POST", "/api/servers/{id}/invites/direct-messages", A::Authenticated,
             [&ctx](HttpRequest& r) { return directInvite(ctx, r); });
  router.add("GET", "/api/servers/{id}/invites", A::Authenticated, [&ctx](HttpRequest& r) {
    const ServerScope scope = requireMember(ctx, r.param("id"), r.userId);
    requireServerPermission(scope, Permission::ManageInvites);
    QJsonArray out;
    for (const Row& i : ctx.db.rows(
             QString(kInviteSelect) + "WHERE i.server_id = ? ORDER BY i.created_at DESC", {scope.serverId}))
      out.append(inviteJson(i));
    return HttpResponse::json(out);
  });
  router.add("DELETE", "/api/servers/{id}/invites/{inviteId}", A::Authenticated, [&ctx](HttpRequest& r) {
    const ServerScope scope = requireMember(ctx, r.param("id"), r.userId);
    requireServerPermission(scope, Permission::ManageInvites);
    // The server_id condition ties the invite to the server whose permission was checked.
    if (ctx.db
            .exec("DELETE FROM invites WHERE id = ? AND server_id = ?", {r.param("inviteId"), scope.serverId})
            .numRowsAffected() == 0)
      throw notFound("invites.not_found", "Invite not found.");
    return HttpResponse::noContent();
  });
  router.add("GET", "/api/invites/{code}", A::Authenticated, [&ctx](HttpRequest& r) {
    // A preview needs a login but no membership, and it leaves the use count alone. A code that is
    // expired or used up fails here with the same error as on joining.
    const Resolved res = resolve(ctx, r.param("code"));
    const auto server = ctx.db.row("SELECT * FROM servers WHERE id = ?", {res.serverId});
    if (!server)
      throw notFound("invites.server_not_found", "Server not found.");
    return HttpResponse::json(QJsonObject{
        {"serverId", res.serverId},
        {"serverName", server->value("name").toString()},
        {"serverIconUrl", server->value("icon_key").toString().isEmpty()
                              ? QJsonValue()
                              : QJsonValue(mediaUrl(ctx, server->value("icon_key").toString()))},
        {"memberCount",
         ctx.db.scalar("SELECT COUNT(*) FROM members WHERE server_id = ?", {res.serverId}).toInt()},
        {"expiresAt", res.invite ? nullable(res.invite->value("expires_at")) : QJsonValue()},
        {"maxUses", res.invite ? nullable(res.invite->value("max_uses")) : QJsonValue()},
        {"useCount", res.invite ? res.invite->value("use_count").toInt() : 0}});
  });
  router.add("POST", "/api/invites/{code}/join", A::Authenticated,
             [&ctx](HttpRequest& r) { return joinInvite(ctx, r); });
}

} // namespace murmela::service
