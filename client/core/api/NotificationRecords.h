#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace murmela {

// A notification in the client's shape: the service record with its type mapped to a category.
struct Notification {
  QString id;
  QString type;    // channelTag, reply, reaction, friendRequest, friendAccepted, conversation,
                   // conversationVoicePing or system
  QString rawType; // as the service sent it
  std::optional<QString> friendshipId;
  std::optional<QString> serverId;
  std::optional<QString> serverName;
  std::optional<QString> channelId;
  std::optional<QString> channelName;
  std::optional<QString> messageId;
  std::optional<QString> conversationId;
  std::optional<QString> conversationName;
  std::optional<QString> conversationMessageId;
  std::optional<QString> actorId;
  std::optional<QString> actorDisplayName;
  std::optional<QString> actorAvatarUrl;
  QString title;
  QString body;
  QString preview;
  bool isRead = false;
  QString createdAt;
  std::optional<QString> readAt;
  static Notification fromJson(const QJsonObject& o);
};

QString notificationCategory(const QString& serviceType);

// The lenient readings of the notification centre's answers.
QList<Notification> readNotifications(const QJsonValue& value);
QHash<QString, int> readChannelTagCounts(const QJsonValue& value);
int readUnreadCount(const QJsonValue& value);

struct NotificationCenter {
  QList<Notification> notifications;
  QHash<QString, int> channelTagCounts;
  int unreadCount = 0;
};

} // namespace murmela
