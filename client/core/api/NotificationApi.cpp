/*
 * Fetches notifications and their counters and marks them as read. The reads turn the answer into
 * values through the readers of NotificationRecords, and `getCenter` joins three of them into one
 * call. The public mark methods differ only in the body they hand to `markRead`.
 */
#include "NotificationApi.h"

#include <QJsonArray>

namespace murmela {

ApiCall<QList<Notification>> NotificationApi::getNotifications() {
  return m_rest->get("/notifications").map<QList<Notification>>(readNotifications);
}
ApiCall<int> NotificationApi::getUnreadCount() {
  return m_rest->get("/notifications/unread-count").map<int>(readUnreadCount);
}
ApiCall<QHash<QString, int>> NotificationApi::getChannelTagCounts() {
  return m_rest->get("/notifications/channel-tag-counts").map<QHash<QString, int>>(readChannelTagCounts);
}

ApiCall<NotificationCenter> NotificationApi::getCenter() {
  ApiCall<NotificationCenter> out;
  // Shared by the callbacks, which run after this method has returned, so neither may live on the
  // stack.
  auto center = std::make_shared<NotificationCenter>();
  auto remaining = std::make_shared<int>(3);
  auto notifications = getNotifications();
  auto counts = getChannelTagCounts();
  auto unread = getUnreadCount();
  // Cancelling the joined call has to reach all three requests.
  out.setAbort([notifications, counts, unread] {
    notifications.cancel();
    counts.cancel();
    unread.cancel();
  });
  const auto fail = [out](const ApiError& error) { out.reject(error); };
  const auto arrived = [out, center, remaining] {
    // Counts down 3, 2, 1, 0 in whatever order the answers come. A failed part never gets here, so
    // a partly filled center is not delivered.
    if (--*remaining == 0)
      out.resolve(*center);
  };
  notifications.then(
      nullptr,
      [center, arrived](const QList<Notification>& v) {
        center->notifications = v;
        arrived();
      },
      fail);
  counts.then(
      nullptr,
      [center, arrived](const QHash<QString, int>& v) {
        center->channelTagCounts = v;
        arrived();
      },
      fail);
  unread.then(
      nullptr,
      [center, arrived](int v) {
        center->unreadCount = v;
        arrived();
      },
      fail);
  return out;
}

// The body alone selects what is marked.
ApiCall<NoContent> NotificationApi::markRead(const QJsonObject& body) {
  return nothing(m_rest->post("/notifications/read", body));
}
ApiCall<NoContent> NotificationApi::markAsRead(const QString& notificationId) {
  // The service takes a list of ids, so a single one is wrapped in an array.
  return markRead({{"notificationIds", QJsonArray{notificationId}}});
}
ApiCall<NoContent> NotificationApi::markChannelAsRead(const QString& channelId) {
  return markRead({{"channelId", channelId}});
}
ApiCall<NoContent> NotificationApi::markConversationAsRead(const QString& conversationId) {
  return markRead({{"conversationId", conversationId}});
}
ApiCall<NoContent> NotificationApi::markAllAsRead() {
  return markRead({{"markAll", true}});
}

} // namespace murmela
