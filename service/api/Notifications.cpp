/*
 * Stores notifications, turns their rows into JSON and pushes them to their owner through the hub.
 * Creating one writes the row, reads it back, sends it, and then sends recomputed counts, so the
 * client gets the item before the totals that include it. Counts are not kept anywhere: they are
 * queried from the table at each call, which means a change must be stored before they are
 * published.
 */
#include "Notifications.h"

#include "Conversations.h"
#include "Records.h"
#include "core/Clock.h"
#include "hub/ChatHub.h"

namespace murmela::service {

namespace {

// An unset id must become SQL NULL, because the tag count filters on channel_id IS NOT NULL and an
// empty string would pass that test.
QVariant orNull(const QString& s) {
  return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

// Actor, server and channel names are looked up at call time, so an old notification shows current
// names. If the actor's row is gone, actor stays null. The conversation title is asked for with
// the owner's id, not the actor's.
QJsonObject notificationJson(ServiceContext& ctx, const Row& n) {
  const QString userId = n["user_id"].toString();
  const auto text = [&](const char* column) { return nullableText(n[column]); };
  const QString conversationId = n["conversation_id"].toString();
  QJsonValue actor;
  if (const auto a =
          ctx.db.row("SELECT id, display_name, avatar_key FROM users WHERE id = ?", {n["actor_id"]})) {
    const QString avatar = a->value("avatar_key").toString();
    actor = QJsonObject{{"userId", a->value("id").toString()},
                        {"displayName", a->value("display_name").toString()},
                        {"avatarUrl", avatar.isEmpty() ? QJsonValue() : QJsonValue(mediaUrl(ctx, avatar))}};
  }
  const QVariant serverName = ctx.db.scalar("SELECT name FROM servers WHERE id = ?", {n["server_id"]});
  const QVariant channelName = ctx.db.scalar("SELECT name FROM channels WHERE id = ?", {n["channel_id"]});
  return {{"id", n["id"].toString()},
          {"type", n["type"].toString()},
          {"friendshipId", text("friendship_id")},
          {"serverId", text("server_id")},
          {"serverName", nullableText(serverName)},
          {"channelId", text("channel_id")},
          {"channelName", nullableText(channelName)},
          {"messageId", text("message_id")},
          {"conversationId", text("conversation_id")},
          {"conversationName", conversationId.isEmpty()
                                   ? QJsonValue()
                                   : QJsonValue(conversationTitle(ctx, conversationId, userId))},
          {"conversationMessageId", text("conversation_message_id")},
          {"actor", actor},
          {"title", n["title"].toString()},
          {"body", n["body"].toString()},
          {"isRead", n["is_read"].toBool()},
          {"createdAt", n["created_at"].toString()},
          {"readAt", nullable(n["read_at"])}};
}

void createNotification(ServiceContext& ctx, const NotificationDraft& d) {
  const QString id = newId();
  // The body is cut to its first 200 UTF-16 units. An empty body is bound as a non-null empty
  // string, since Qt SQL binds a null QString as NULL.
  ctx.db.exec("INSERT INTO notifications (id, user_id, type, server_id, channel_id, message_id, actor_id, "
              "title, body, created_at, friendship_id, conversation_id, conversation_message_id) VALUES "
              "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {id, d.userId, d.type, orNull(d.serverId), orNull(d.channelId), orNull(d.messageId),
               orNull(d.actorId), d.title, d.body.isEmpty() ? QStringLiteral("") : d.body.left(200), nowIso(),
               orNull(d.friendshipId), orNull(d.conversationId), orNull(d.conversationMessageId)});
  // Reading the row back gives the pushed object the same shape and values as an item in the list
  // route.
  const auto row = ctx.db.row("SELECT * FROM notifications WHERE id = ?", {id});
  ctx.hub.sendToUser(d.userId, "NotificationCreated", notificationJson(ctx, *row));
  publishNotificationCounts(ctx, d.userId);
}

// The total covers all unread types, while the tags cover just the two mention types that have a
// channel. Two role_tagged rows in one channel and one friend request give unreadCount 3 and a
// single tag entry with count 2. Channels without unread mentions have no entry.
QJsonObject notificationCounts(ServiceContext& ctx, const QString& userId) {
  QJsonArray tags;
  for (const Row& r :
       ctx.db.rows("SELECT channel_id, COUNT(*) AS n FROM notifications WHERE user_id = ? AND is_read = 0 "
                   "AND channel_id IS NOT NULL AND type IN ('user_tagged', 'role_tagged') "
                   "GROUP BY channel_id ORDER BY channel_id",
                   {userId}))
    tags.append(QJsonObject{{"channelId", r["channel_id"].toString()}, {"count", r["n"].toInt()}});
  const int unread =
      ctx.db.scalar("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND is_read = 0", {userId}).toInt();
  return {{"unreadCount", unread}, {"channelTagCounts", tags}};
}

void publishNotificationCounts(ServiceContext& ctx, const QString& userId) {
  ctx.hub.sendToUser(userId, "NotificationCountsUpdated", notificationCounts(ctx, userId));
}

} // namespace murmela::service
