/*
 * Handles what users do around channel messages besides writing them: pins, reports, forwards,
 * poll votes, read markers and per-channel notification settings. A handler first resolves the
 * channel for the requesting user, then checks what else the action needs before it writes.
 * Pinning and voting publish an update event after the write and answer with the message loaded
 * again. Forwarding and voting touch several rows, so they write inside a transaction.
 */
#include "Events.h"
#include "MessageWrite.h"
#include "Records.h"
#include "Routes.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("messages.request_invalid");

HttpResponse pins(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  requireChannelPermission(scope, Permission::ReadMessageHistory);
  QJsonArray out;
  for (const Row& r : ctx.db.rows(
           messageSelect() + "WHERE m.channel_id = ? AND m.pinned_at IS NOT NULL ORDER BY m.pinned_at DESC",
           {scope.channelId}))
    out.append(messageJson(ctx, r, req.userId));
  return HttpResponse::json(out);
}

// Serves both the PUT and the DELETE pin route. Whether a message is pinned is held in pinned_at
// alone: a time means pinned, NULL means not.
HttpResponse setPinned(ServiceContext& ctx, HttpRequest& req, bool pinned) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  // The access objects are named locals because the permission check takes their addresses.
  const ServerAccess s = scope.server.access();
  const ChannelAccess c = scope.access();
  if (!canManageMessages(&s, &c, req.userId))
    throw forbidden("messages.operation_forbidden", "Missing permission.");
  const Row message = requireMessage(ctx, scope, req.param("messageId"));
  if (message["is_deleted"].toBool())
    throw notFound("messages.message_not_found", "Message not found.");
  // Pinning a message that is already pinned renews the time, which moves it to the top of the
  // list that pins returns.
  ctx.db.exec("UPDATE messages SET pinned_at = ? WHERE id = ?",
              {pinned ? QVariant(nowIso()) : QVariant(), message["id"]});
  publishMessageEvent(ctx, scope.server.serverId, scope.channelId, message["id"].toString(),
                      "MessageUpdated");
  // The row is loaded again because the one read above still holds the old pinned_at.
  return HttpResponse::json(messageJson(ctx, *loadMessageRow(ctx.db, message["id"].toString()), req.userId));
}

HttpResponse report(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  fileReport(ctx, req, requireMessage(ctx, scope, req.param("messageId")), ReportTable::Channel);
  return HttpResponse::noContent();
}

// Copies one message into up to five text channels. The caller needs read access to the history of
// the source and send permission in each target.
HttpResponse forward(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope source = requireChannel(ctx, req.param("id"), req.userId);
  if (!hasChannel(source, Permission::ReadMessageHistory))
    throw forbidden("messages.forward_source_forbidden", "You cannot read this message.");
  const Row message = requireMessage(ctx, source, req.param("messageId"));
  if (message["is_deleted"].toBool())
    throw notFound("messages.message_not_found", "Message not found.");
  const JsonBody body(req, kInvalid);
  QStringList targets = body.stringList("targetChannelIds");
  // Duplicates go before the count, so six ids with one repeated pass as five, and no channel gets
  // the message twice.
  targets.removeDuplicates();
  if (targets.isEmpty())
    throw badRequest("messages.forward_targets_required", "Choose at least one channel.");
  if (targets.size() > 5)
    throw badRequest("messages.forward_target_limit", "A message can be forwarded to at most 5 channels.",
                     {{"max", 5}});
  // All targets are resolved and checked before the first write. If the third of four is not a
  // text channel, none of the four receives a copy.
  QList<ChannelScope> scopes;
  for (const QString& id : targets) {
    ChannelScope target = requireChannel(ctx, id, req.userId, "messages.forward_target_forbidden");
    if (target.channel["type"].toString() != QLatin1String("text"))
      throw badRequest("messages.forward_target_type_invalid",
                       "Messages can be forwarded to text channels only.");
    if (!hasChannel(target, Permission::SendMessages))
      throw forbidden("messages.forward_target_forbidden", "You cannot send messages there.");
    scopes.append(target);
  }
  // Each copy is a new message in its channel and passes that channel's moderation like a send.
  for (const ChannelScope& target : scopes)
    requireWriteAllowed(ctx, target, req.userId);
  // The same NewMessage is posted to each target. The source channel's and author's names are
  // taken as text at this moment; reply target, poll and link preview are not carried over and
  // keep their defaults.
  NewMessage m;
  m.content = message["content"].toString();
  m.forwardedChannelName = source.channel["name"].toString();
  m.forwardedAuthorName = message["author_display_name"].toString();
  // The copies reuse the object_key of the original, so several attachment rows can point to one
  // stored object. Code that deletes stored objects has to allow for that.
  for (const Row& a :
       ctx.db.rows("SELECT * FROM attachments WHERE message_id = ? ORDER BY position", {message["id"]}))
    m.attachments.append({a["object_key"].toString(), a["file_name"].toString(), a["content_type"].toString(),
                          a["size_bytes"].toLongLong()});
  // One transaction spans all copies, and the commit is reached only after the last of them has
  // been posted.
  Transaction tx(ctx.db);
  QJsonArray created;
  for (const ChannelScope& target : scopes)
    created.append(postMessage(ctx, target, req.userId, m));
  tx.commit();
  return HttpResponse::json(QJsonObject{{"messageIds", created}});
}

// Toggles a vote: choosing a new option records it, choosing the same option again withdraws it.
HttpResponse vote(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  const Row message = requireMessage(ctx, scope, req.param("messageId"));
  const auto poll = ctx.db.row("SELECT * FROM polls WHERE message_id = ?", {message["id"]});
  if (!poll)
    throw notFound("messages.poll_not_found", "Poll not found.");
  // A null closes_at means the poll has no end. The times are compared as text, which gives the
  // right order only while both use the same ISO layout and time zone; a vote at exactly the
  // closing time is refused.
  if (!poll->value("closes_at").isNull() && poll->value("closes_at").toString() <= nowIso())
    throw badRequest("messages.poll_closed", "The poll is closed.");
  const JsonBody body(req, kInvalid);
  const QString optionId = body.requiredString("optionId", "messages.poll_option_invalid");
  // The option must belong to this message's poll, otherwise a vote could pair the poll with an
  // option of another one.
  if (!ctx.db.exists("SELECT 1 FROM poll_options WHERE id = ? AND poll_id = ?",
                     {optionId, poll->value("id")}))
    throw badRequest("messages.poll_option_invalid", "Unknown poll option.");
  Transaction tx(ctx.db);
  const bool had =
      ctx.db.exists("SELECT 1 FROM poll_votes WHERE option_id = ? AND user_id = ?", {optionId, req.userId});
  if (had) // voting for a chosen option again takes the vote back
    ctx.db.exec("DELETE FROM poll_votes WHERE option_id = ? AND user_id = ?", {optionId, req.userId});
  else {
    // In a single-choice poll the user's earlier vote is removed first. Voting A and then B leaves
    // B there, but A and B in a multiple-choice poll.
    if (!poll->value("multiple_choice").toBool())
      ctx.db.exec("DELETE FROM poll_votes WHERE poll_id = ? AND user_id = ?",
                  {poll->value("id"), req.userId});
    ctx.db.exec("INSERT INTO poll_votes (poll_id, option_id, user_id) VALUES (?, ?, ?)",
                {poll->value("id"), optionId, req.userId});
  }
  tx.commit();
  publishMessageEvent(ctx, scope.server.serverId, scope.channelId, message["id"].toString(),
                      "MessageUpdated");
  return HttpResponse::json(messageJson(ctx, *loadMessageRow(ctx.db, message["id"].toString()), req.userId));
}

// Works out the unread messages from the user's stored marker. The user's own messages and deleted
// ones do not count.
QJsonObject readStateJson(ServiceContext& ctx, const ChannelScope& scope, const QString& userId) {
  // The LEFT JOIN keeps the marker even if its message row is gone. Its seq is then NULL and reads
  // as 0, the same start as for a user without a marker, so the count covers messages with a seq
  // above 0.
  const auto state = ctx.db.row("SELECT r.*, m.seq FROM read_states r LEFT JOIN messages m ON m.id = "
                                "r.last_read_message_id WHERE r.user_id = ? AND r.channel_id = ?",
                                {userId, scope.channelId});
  // Ordered by seq, so the first row supplies both the first unread id and its time. With the
  // marker at seq 7 and messages of others at 8 and 10, the count is 2 and the first unread is the
  // one at 8.
  const QList<Row> unread =
      ctx.db.rows("SELECT id, created_at FROM messages WHERE channel_id = ? AND seq > ? AND "
                  "author_id <> ? AND is_deleted = 0 ORDER BY seq",
                  {scope.channelId, state ? state->value("seq").toLongLong() : 0, userId});
  return {
      {"channelId", scope.channelId},
      {"unreadCount", int(unread.size())},
      {"firstUnreadAt",
       unread.isEmpty() ? QJsonValue() : QJsonValue(unread.first()["created_at"].toString())},
      {"firstUnreadMessageId", unread.isEmpty() ? QJsonValue() : QJsonValue(unread.first()["id"].toString())},
      {"lastReadAt", state ? nullable(state->value("last_read_at")) : QJsonValue()},
      {"lastReadMessageId", state ? nullable(state->value("last_read_message_id")) : QJsonValue()}};
}

HttpResponse updateReadState(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  const JsonBody body(req, kInvalid);
  const QString messageId = body.requiredString("lastReadMessageId", "messages.read_state_update_failed");
  // Checked before storing, because readStateJson uses the seq of this message as the boundary
  // within the channel.
  requireMessage(ctx, scope, messageId);
  // There is one marker per user and channel; a later call overwrites it.
  ctx.db.exec(
      "INSERT INTO read_states (user_id, channel_id, last_read_message_id, last_read_at) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (user_id, channel_id) DO UPDATE SET last_read_message_id = excluded.last_read_message_id, "
      "last_read_at = excluded.last_read_at",
      {req.userId, scope.channelId, messageId, nowIso()});
  return HttpResponse::json(readStateJson(ctx, scope, req.userId));
}

HttpResponse notificationLevel(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  const JsonBody body(req, kInvalid);
  // A missing level becomes an empty string, which is not in the list and so is rejected like an
  // unknown name. The names are matched with their case.
  const QString level = body.optionalString("level").value_or(QString());
  if (!QStringList{"Default", "AllMessages", "MentionsOnly", "Nothing"}.contains(level))
    body.invalid("level");
  // This row is shared with mute. The update part names just the level, so an existing muted_until
  // survives, and mute leaves the level alone in the same way.
  ctx.db.exec("INSERT INTO channel_preferences (user_id, channel_id, notification_level) VALUES (?, ?, ?) ON "
              "CONFLICT "
              "(user_id, channel_id) DO UPDATE SET notification_level = excluded.notification_level",
              {req.userId, scope.channelId, level});
  return HttpResponse::json(QJsonObject{{"channelId", scope.channelId}, {"level", level}});
}

HttpResponse mute(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  const JsonBody body(req, kInvalid);
  // Stays null when the body has no mutedUntil, and the upsert then clears an existing mute.
  QVariant until;
  if (const auto raw = body.optionalString("mutedUntil")) {
    const QDateTime t = QDateTime::fromString(*raw, Qt::ISODateWithMs);
    if (!t.isValid())
      body.invalid("mutedUntil");
    // The parsed time is written back through isoTime, so the database and the response hold its
    // format and not the client's spelling.
    until = isoTime(t);
  }
  ctx.db.exec(
      "INSERT INTO channel_preferences (user_id, channel_id, muted_until) VALUES (?, ?, ?) ON CONFLICT "
      "(user_id, channel_id) DO UPDATE SET muted_until = excluded.muted_until",
      {req.userId, scope.channelId, until});
  return HttpResponse::json(QJsonObject{{"channelId", scope.channelId}, {"mutedUntil", nullable(until)}});
}

} // namespace

void registerMessageActionRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  // The inner handler copies the function pointer but refers to ctx, so the context must outlive
  // the router. The pin routes are added directly because setPinned takes a third argument.
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  route("GET", "/api/channels/{id}/pins", pins);
  router.add("PUT", "/api/channels/{id}/messages/{messageId}/pin", A::Authenticated,
             [&ctx](HttpRequest& r) { return setPinned(ctx, r, true); });
  router.add("DELETE", "/api/channels/{id}/messages/{messageId}/pin", A::Authenticated,
             [&ctx](HttpRequest& r) { return setPinned(ctx, r, false); });
  route("POST", "/api/channels/{id}/messages/{messageId}/report", report);
  route("POST", "/api/channels/{id}/messages/{messageId}/forward", forward);
  route("POST", "/api/channels/{id}/messages/{messageId}/poll/votes", vote);
  router.add("GET", "/api/channels/{id}/read-state", A::Authenticated, [&ctx](HttpRequest& r) {
    return HttpResponse::json(readStateJson(ctx, requireChannel(ctx, r.param("id"), r.userId), r.userId));
  });
  route("PUT", "/api/channels/{id}/read-state", updateReadState);
  route("PUT", "/api/channels/{id}/notification-preference", notificationLevel);
  route("PUT", "/api/channels/{id}/mute", mute);
}

} // namespace murmela::service
