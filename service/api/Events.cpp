/*
 * Turns changes already stored in the database into hub events and notifications. Events whose
 * payload depends on the reader are built per recipient through sendToServerEach; the others send
 * one payload to all. notifyForMessage works in two phases: it collects one notification type per
 * user from mentions, role mentions and the reply, then drops those who cannot see or do not want
 * the message before it creates notifications.
 */
#include "Events.h"

#include "Notifications.h"
#include "Records.h"
#include "core/Clock.h"
#include "hub/ChatHub.h"

#include <QRegularExpression>

namespace murmela::service {

// The emoji and invite routes call this after their write is done, so a client that reloads on the
// event finds the new state. Access is invalidated before the event is sent.
void publishServerEvent(ServiceContext& ctx, const QString& serverId, const QString& event) {
  ctx.hub.invalidateAccess();
  ctx.hub.sendToServer(serverId, event, {{"serverId", serverId}});
}

void publishMessageEvent(ServiceContext& ctx, const QString& serverId, const QString& channelId,
                         const QString& messageId, const QString& event) {
  // Read anew, so the event carries the stored message; a message that is gone sends nothing.
  // Deletion therefore has its own function, which needs just the ids.
  const auto row = loadMessageRow(ctx.db, messageId);
  if (!row)
    return;
  ctx.hub.sendToServerEach(serverId, channelId, event,
                           [&](const QString& userId) { return messageJson(ctx, *row, userId); });
}

void publishMessageDeleted(ServiceContext& ctx, const QString& serverId, const QString& channelId,
                           const QString& messageId) {
  ctx.hub.sendToServer(serverId, "MessageDeleted", {{"channelId", channelId}, {"messageId", messageId}},
                       channelId);
}

void publishReactions(ServiceContext& ctx, const QString& serverId, const QString& channelId,
                      const QString& messageId) {
  ctx.hub.sendToServerEach(serverId, channelId, "MessageReactionUpdated", [&](const QString& userId) {
    return QJsonObject{{"channelId", channelId},
                       {"messageId", messageId},
                       {"reactions", reactionsJson(ctx, messageId, userId)}};
  });
}

void notifyForMessage(ServiceContext& ctx, const ChannelScope& scope, const Row& message) {
  const QString authorId = message["author_id"].toString();
  const QString content = message["content"].toString();
  QHash<QString, QString> targets; // user id → notification type; a direct mention wins over the rest
  // The character class has no "&", so a role mention "<@&...>" does not also match as a user
  // mention.
  static const QRegularExpression userMention(QStringLiteral("<@([0-9a-fA-F-]{36})>"));
  static const QRegularExpression roleMention(QStringLiteral("<@&([0-9a-fA-F-]{36})>"));
  for (auto it = userMention.globalMatch(content); it.hasNext();)
    targets.insert(it.next().captured(1), QStringLiteral("user_tagged"));
  for (auto it = roleMention.globalMatch(content); it.hasNext();) {
    const QString roleId = it.next().captured(1);
    // Roles of another server and roles not marked mentionable notify nobody.
    if (!ctx.db.exists("SELECT 1 FROM roles WHERE id = ? AND server_id = ? AND mentionable = 1",
                       {roleId, scope.server.serverId}))
      continue;
    for (const Row& r : ctx.db.rows("SELECT user_id FROM member_roles WHERE role_id = ?", {roleId}))
      if (!targets.contains(r["user_id"].toString()))
        targets.insert(r["user_id"].toString(), QStringLiteral("role_tagged"));
  }
  if (!message["reply_to_id"].toString().isEmpty()) {
    const QVariant replied =
        ctx.db.scalar("SELECT author_id FROM messages WHERE id = ?", {message["reply_to_id"]});
    // A reply to someone already mentioned keeps the mention type, and a reply to a message that
    // no longer exists adds nobody.
    if (!replied.isNull() && !targets.contains(replied.toString()))
      targets.insert(replied.toString(), QStringLiteral("reply_received"));
  }
  // Done after all sources are collected, since authors may mention themselves, hold the mentioned
  // role or reply to their own message.
  targets.remove(authorId);
  if (targets.isEmpty())
    return;

  const QString authorName =
      ctx.db.scalar("SELECT display_name FROM users WHERE id = ?", {authorId}).toString();
  const QString channelName = scope.channel.value("name").toString();
  for (auto it = targets.constBegin(); it != targets.constEnd(); ++it) {
    const QString userId = it.key();
    // User ids can come straight from the message text, so they may belong to no member at all; no
    // row means no notification.
    const auto member = ctx.db.row("SELECT mentions_enabled FROM members WHERE server_id = ? AND user_id = ?",
                                   {scope.server.serverId, userId});
    if (!member || !member->value("mentions_enabled").toBool() ||
        !canViewChannel(ctx.db, scope.channelId, userId))
      continue;
    const auto pref =
        ctx.db.row("SELECT notification_level, muted_until FROM channel_preferences WHERE user_id = ? "
                   "AND channel_id = ?",
                   {userId, scope.channelId});
    // Times are compared as ISO text. A null muted_until reads as an empty string, which sorts
    // before any time and so counts as not muted. Without a preference row nothing is muted.
    if (pref && (pref->value("notification_level").toString() == QLatin1String("Nothing") ||
                 pref->value("muted_until").toString() > nowIso()))
      continue;
    NotificationDraft d;
    d.userId = userId;
    d.type = it.value();
    d.actorId = authorId;
    // The two-argument arg() fills both places at once, so a "%2" inside the author's name is not
    // replaced.
    d.title = (it.value() == QLatin1String("reply_received") ? QStringLiteral("%1 replied to you in #%2")
                                                             : QStringLiteral("%1 mentioned you in #%2"))
                  .arg(authorName, channelName);
    d.body = content;
    d.serverId = scope.server.serverId;
    d.channelId = scope.channelId;
    d.messageId = message["id"].toString();
    createNotification(ctx, d);
  }
}

void publishProfile(ServiceContext& ctx, const QString& userId) {
  const auto u = ctx.db.row("SELECT username, display_name, avatar_key FROM users WHERE id = ?", {userId});
  if (!u)
    return;
  const QString avatar = u->value("avatar_key").toString();
  ctx.hub.sendToAudienceOf(
      userId, "UserProfileUpdated",
      {{"userId", userId},
       {"username", u->value("username").toString()},
       {"displayName", u->value("display_name").toString()},
       {"avatarUrl", avatar.isEmpty() ? QJsonValue() : QJsonValue(mediaUrl(ctx, avatar))}});
}

} // namespace murmela::service
