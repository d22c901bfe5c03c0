/*
 * Declares the notification reads and the ways to mark notifications as read: one, a channel, a
 * conversation or everything.
 */
#pragma once

#include "ApiGroup.h"
#include "NotificationRecords.h"

namespace murmela {

class NotificationApi : public ApiGroup {
  Q_OBJECT
public:
  using ApiGroup::ApiGroup;
  ApiCall<QList<Notification>> getNotifications();
  ApiCall<int> getUnreadCount();
  ApiCall<QHash<QString, int>> getChannelTagCounts();
  // The three reads in parallel; fails when any of them fails.
  ApiCall<NotificationCenter> getCenter();

  ApiCall<NoContent> markAsRead(const QString& notificationId);
  ApiCall<NoContent> markChannelAsRead(const QString& channelId);
  ApiCall<NoContent> markConversationAsRead(const QString& conversationId);
  ApiCall<NoContent> markAllAsRead();

private:
  // The one request behind the four methods above, which choose the scope by the key they set.
  ApiCall<NoContent> markRead(const QJsonObject& body);
};

} // namespace murmela
