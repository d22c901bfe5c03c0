/*
 * Handles adding, removing, clearing and inspecting reactions on channel messages. The handlers
 * resolve the channel for the caller, check permission where one is needed, load the message and
 * build the emoji key in its stored form. Adding or removing a single reaction applies the bound
 * roles only if a row really changed, and a new reaction can also notify the message's author. The
 * writing handlers end by publishing the new reaction state, so the write must come before that
 * step; the details handler only reads.
 */
#include "Events.h"
#include "MessageWrite.h"
#include "Notifications.h"
#include "ReactionRoles.h"
#include "Records.h"
#include "Routes.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"

namespace murmela::service {

namespace {

// "unicode:<emoji>" or "custom:<emoji id>" from {customEmojiId} or {unicodeEmoji} in the body or query.
QString emojiKey(ServiceContext& ctx, const ChannelScope& scope, const QString& custom,
                 const QString& unicode) {
  // A custom emoji wins if both values are given; the unicode one is then ignored.
  if (!custom.isEmpty()) {
    const auto emoji = ctx.db.row("SELECT server_id FROM emojis WHERE id = ?", {custom});
    if (!emoji)
      throw badRequest("reaction_roles.emoji_key_invalid", "Unknown emoji.");
    // An emoji of this server needs no extra permission; one from another server needs
    // UseExternalEmoji in this channel. Removal and the details filter use this function too, so
    // the same rule holds there.
    if (emoji->value("server_id").toString() != scope.server.serverId &&
        !hasChannel(scope, Permission::UseExternalEmoji))
      throw forbidden("messages.operation_forbidden", "You cannot use emojis from other servers here.");
    return QStringLiteral("custom:") + custom;
  }
  const QString e = unicode.trimmed();
  // The size counts UTF-16 units, not visible characters, so an emoji joined from several code
  // points uses up several of the 32.
  if (e.isEmpty() || e.size() > 32)
    throw badRequest("reaction_roles.emoji_key_invalid", "An emoji is required.");
  return QStringLiteral("unicode:") + e;
}

// Missing fields become empty strings, so a body with neither of them ends in the "An emoji is
// required." error.
QString keyFromBody(ServiceContext& ctx, const ChannelScope& scope, const HttpRequest& req) {
  const JsonBody body(req, "messages.request_invalid");
  return emojiKey(ctx, scope, body.optionalString("customEmojiId").value_or(QString()),
                  body.optionalString("unicodeEmoji").value_or(QString()));
}

// Call this after the write: it publishes the message's reactions and then rereads them for the
// answer. The viewer matters because reactedByCurrentUser is worked out for that user.
HttpResponse reactionsResponse(ServiceContext& ctx, const ChannelScope& scope, const QString& messageId,
                               const QString& viewer) {
  publishReactions(ctx, scope.server.serverId, scope.channelId, messageId);
  return HttpResponse::json(QJsonObject{{"reactions", reactionsJson(ctx, messageId, viewer)}});
}

// A deleted message keeps its row, so the flag must be tested here; otherwise it could still
// collect reactions.
Row liveMessage(ServiceContext& ctx, const ChannelScope& scope, const QString& id) {
  const Row m = requireMessage(ctx, scope, id);
  if (m["is_deleted"].toBool())
    throw notFound("messages.message_not_found", "Message not found.");
  return m;
}

// The author hears of reactions by others, unless the channel is silenced for them.
void notifyReaction(ServiceContext& ctx, const ChannelScope& scope, const Row& message,
                    const QString& reactorId) {
  const QString authorId = message["author_id"].toString();
  // Nobody is notified of their own reaction, and an author who has left the server is not
  // notified either.
  if (authorId == reactorId || !isMember(ctx.db, scope.server.serverId, authorId))
    return;
  const auto pref =
      ctx.db.row("SELECT notification_level, muted_until FROM channel_preferences WHERE user_id = ? AND "
                 "channel_id = ?",
                 {authorId, scope.channelId});
  // Without a preference row the author is notified. The times are compared as text, which works
  // as long as muted_until has the same ISO form as nowIso(). An unset muted_until reads as an
  // empty string, which sorts before any time and so means not muted.
  if (pref && (pref->value("notification_level").toString() == QLatin1String("Nothing") ||
               pref->value("muted_until").toString() > nowIso()))
    return;
  NotificationDraft d;
  d.userId = authorId;
  d.type = QStringLiteral("message_reacted");
  d.actorId = reactorId;
  // Both values go into a single arg() call, so a display name that itself contains "%2" is not
  // expanded.
  d.title = QStringLiteral("%1 reacted to your message in #%2")
                .arg(ctx.db.scalar("SELECT display_name FROM users WHERE id = ?", {reactorId}).toString(),
                     scope.channel["name"].toString());
  // The full text is passed on; createNotification shortens it.
  d.body = message["content"].toString();
  d.serverId = scope.server.serverId;
  d.channelId = scope.channelId;
  d.messageId = message["id"].toString();
  createNotification(ctx, d);
}

HttpResponse add(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  requireChannelPermission(scope, Permission::AddReactions);
  const Row m = liveMessage(ctx, scope, req.param("messageId"));
  const QString key = keyFromBody(ctx, scope, req);
  // Repeating the same reaction is not an error: the insert is ignored, 0 rows are affected, and
  // neither roles nor a notification follow. The caller still gets the current state.
  const bool added = ctx.db
                         .exec("INSERT OR IGNORE INTO reactions (message_id, user_id, emoji_key, created_at) "
                               "VALUES (?, ?, ?, ?)",
                               {m["id"], req.userId, key, nowIso()})
                         .numRowsAffected() > 0;
  if (added) {
    applyReactionRoles(ctx, scope.server.serverId, m["id"].toString(), key, req.userId, true);
    notifyReaction(ctx, scope, m, req.userId);
  }
  return reactionsResponse(ctx, scope, m["id"].toString(), req.userId);
}

// AddReactions is not required here, so a member who has lost that permission can still take back
// a reaction. Removing one that is not there skips the role step and still answers normally.
HttpResponse removeOwn(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  const Row m = liveMessage(ctx, scope, req.param("messageId"));
  const QString key = keyFromBody(ctx, scope, req);
  if (ctx.db
          .exec("DELETE FROM reactions WHERE message_id = ? AND user_id = ? AND emoji_key = ?",
                {m["id"], req.userId, key})
          .numRowsAffected() > 0)
    applyReactionRoles(ctx, scope.server.serverId, m["id"].toString(), key, req.userId, false);
  return reactionsResponse(ctx, scope, m["id"].toString(), req.userId);
}

HttpResponse removeOther(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  requireChannelPermission(scope, Permission::ManageReactions);
  const Row m = liveMessage(ctx, scope, req.param("messageId"));
  const QString key = keyFromBody(ctx, scope, req);
  // The reaction and its roles belong to the user named in the path, while the answer below is
  // built for the caller.
  if (ctx.db
          .exec("DELETE FROM reactions WHERE message_id = ? AND user_id = ? AND emoji_key = ?",
                {m["id"], req.param("userId"), key})
          .numRowsAffected() > 0)
    applyReactionRoles(ctx, scope.server.serverId, m["id"].toString(), key, req.param("userId"), false);
  return reactionsResponse(ctx, scope, m["id"].toString(), req.userId);
}

HttpResponse clearAll(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  const ServerAccess s = scope.server.access();
  const ChannelAccess c = scope.access();
  // This asks for the right to manage messages, not the ManageReactions permission that removing a
  // single reaction of another user needs.
  if (!canManageMessages(&s, &c, req.userId))
    throw forbidden("messages.operation_forbidden", "Missing permission.");
  const Row m = liveMessage(ctx, scope, req.param("messageId"));
  ctx.db.exec("DELETE FROM reactions WHERE message_id = ?", {m["id"]});
  // Called for its publishing; the body it builds is dropped and the client gets an empty answer.
  reactionsResponse(ctx, scope, m["id"].toString(), req.userId);
  return HttpResponse::noContent();
}

HttpResponse details(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  const Row m = liveMessage(ctx, scope, req.param("messageId"));
  const QString custom = req.queryValue("customEmojiId");
  const QString unicode = req.queryValue("unicodeEmoji");
  // Without a filter all emojis are listed. With one, the value passes through emojiKey, so an
  // unknown custom emoji is an error, while a valid emoji that nobody used gives an empty list.
  const bool filtered = !custom.isEmpty() || !unicode.isEmpty();
  const QString only = filtered ? emojiKey(ctx, scope, custom, unicode) : QString();
  QJsonArray out;
  for (const QJsonValue& v : reactionsJson(ctx, m["id"].toString(), req.userId)) {
    QJsonObject r = v.toObject();
    // reactionsJson splits the stored key into kind and key, so it is put together again for the
    // comparison: kind "custom" with key "ab" gives "custom:ab".
    if (filtered && storedReactionKey(r) != only)
      continue;
    QJsonArray users;
    // Runs once per listed emoji and returns the users in the order in which they reacted.
    for (const Row& u :
         ctx.db.rows("SELECT u.id, u.display_name, u.username, u.avatar_key FROM reactions r JOIN users u "
                     "ON u.id = r.user_id WHERE r.message_id = ? AND r.emoji_key = ? ORDER BY r.created_at",
                     {m["id"], storedReactionKey(r)}))
      users.append(QJsonObject{{"userId", u["id"].toString()},
                               {"displayName", u["display_name"].toString()},
                               {"username", u["username"].toString()},
                               {"avatarUrl", u["avatar_key"].toString().isEmpty()
                                                 ? QJsonValue()
                                                 : QJsonValue(mediaUrl(ctx, u["avatar_key"].toString()))},
                               {"isCurrentUser", u["id"].toString() == req.userId}});
    r.insert("users", users);
    out.append(r);
  }
  return HttpResponse::json(QJsonObject{{"reactions", out}});
}

} // namespace

void registerReactionRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  // The "me" routes act on the caller, whereas the "users/{userId}" route names someone else and
  // checks for ManageReactions.
  route("PUT", "/api/channels/{id}/messages/{messageId}/reactions/me", add);
  route("DELETE", "/api/channels/{id}/messages/{messageId}/reactions/me", removeOwn);
  route("DELETE", "/api/channels/{id}/messages/{messageId}/reactions/users/{userId}", removeOther);
  route("DELETE", "/api/channels/{id}/messages/{messageId}/reactions", clearAll);
  route("GET", "/api/channels/{id}/messages/{messageId}/reactions/details", details);
}

} // namespace murmela::service
