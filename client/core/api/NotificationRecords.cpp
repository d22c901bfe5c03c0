/*
 * Reads notification answers and tolerates more than one shape of them. Each notification keeps
 * the service's own type and also gets a coarser category from `notificationCategory`. The count
 * readers ignore entries that they can't use, so odd input gives fewer entries or zero and not an
 * error.
 */
#include "NotificationRecords.h"

#include "JsonRead.h"

#include <QJsonArray>

namespace murmela {

using namespace json;

// Several service types share a category: `user_tagged` and `role_tagged` both give "channelTag".
// The lookup is exact, and a type missing from the table, even an empty one, becomes "system". The
// table is built once, on the first call.
QString notificationCategory(const QString& serviceType) {
  static const QHash<QString, QString> categories = {{"user_tagged", "channelTag"},
                                                     {"role_tagged", "channelTag"},
                                                     {"reply_received", "reply"},
                                                     {"message_reacted", "reaction"},
                                                     {"conversation_message_reacted", "reaction"},
                                                     {"friend_request_received", "friendRequest"},
                                                     {"friend_request_accepted", "friendAccepted"},
                                                     {"conversation_message_received", "conversation"},
                                                     {"conversation_member_added", "conversation"},
                                                     {"conversation_voice_ping", "conversationVoicePing"}};
  return categories.value(serviceType, QStringLiteral("system"));
}

Notification Notification::fromJson(const QJsonObject& o) {
  Notification n;
  n.id = str(o, "id");
  n.rawType = str(o, "type");
  // Needs `rawType` to be read first.
  n.type = notificationCategory(n.rawType);
  n.friendshipId = optStr(o, "friendshipId");
  n.serverId = optStr(o, "serverId");
  n.serverName = optStr(o, "serverName");
  n.channelId = optStr(o, "channelId");
  n.channelName = optStr(o, "channelName");
  n.messageId = optStr(o, "messageId");
  n.conversationId = optStr(o, "conversationId");
  n.conversationName = optStr(o, "conversationName");
  n.conversationMessageId = optStr(o, "conversationMessageId");
  // Notifications without an actor leave the three actor fields unset.
  if (o.value("actor").isObject()) {
    const QJsonObject actor = obj(o, "actor");
    n.actorId = optStr(actor, "userId");
    n.actorDisplayName = optStr(actor, "displayName");
    n.actorAvatarUrl = optStr(actor, "avatarUrl");
  }
  n.title = str(o, "title");
  n.body = str(o, "body");
  // Starts out as a copy of the body, so a later change to one does not alter the other.
  n.preview = n.body;
  n.isRead = boolean(o, "isRead");
  n.createdAt = str(o, "createdAt");
  n.readAt = optStr(o, "readAt");
  return n;
}

// Takes a bare array or one under `notifications`; anything else is an empty list.
QList<Notification> readNotifications(const QJsonValue& value) {
  if (value.isArray())
    return listOf<Notification>(value);
  if (value.toObject().value("notifications").isArray())
    return listOf<Notification>(value.toObject().value("notifications"));
  return {};
}

namespace {

// Keeps only positive numbers with a string id, so a channel missing from the hash has no tags.
// `insert` replaces, so when an id occurs twice the last count stands and they are not added up.
void addCount(QHash<QString, int>& counts, const QJsonValue& id, const QJsonValue& count) {
  if (!id.isString() || !count.isDouble() || count.toDouble() <= 0)
    return;
  counts.insert(id.toString(), count.toInt());
}

// An entry that is not an object has neither key and is skipped by `addCount`.
QHash<QString, int> readCountList(const QJsonArray& list) {
  QHash<QString, int> counts;
  for (const QJsonValue& entry : list)
    addCount(counts, entry.toObject().value("channelId"), entry.toObject().value("count"));
  return counts;
}

} // namespace

QHash<QString, int> readChannelTagCounts(const QJsonValue& value) {
  if (value.isArray())
    return readCountList(value.toArray());
  const QJsonObject o = value.toObject();
  if (o.value("channelTagCounts").isArray())
    return readCountList(o.value("channelTagCounts").toArray());
  // Otherwise the object itself is the map from channel id to count: {"c1": 3, "c2": 0} gives only
  // c1 with 3. Members that are not numbers drop out in `addCount`.
  QHash<QString, int> counts;
  for (auto it = o.begin(); it != o.end(); ++it)
    addCount(counts, QJsonValue(it.key()), it.value());
  return counts;
}

// The number must sit under `unreadCount`; a missing or non-numeric value reads as 0.
int readUnreadCount(const QJsonValue& value) {
  const QJsonValue count = value.toObject().value("unreadCount");
  return count.isDouble() ? count.toInt() : 0;
}

} // namespace murmela
