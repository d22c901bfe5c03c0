#pragma once

#include "core/ServiceContext.h"

#include <QJsonObject>

namespace murmela::service {

// What a new notification says and what it points at; empty ids are stored as null.
struct NotificationDraft {
  QString userId;
  QString type; // user_tagged, role_tagged, reply_received, message_reacted, friend_request_received, ...
  QString actorId;
  QString title;
  QString body;
  QString serverId;
  QString channelId;
  QString messageId;
  QString friendshipId;
  QString conversationId;
  QString conversationMessageId;
};

// Stores it, then sends "NotificationCreated" and fresh counts to its owner.
void createNotification(ServiceContext& ctx, const NotificationDraft& draft);
QJsonObject notificationJson(ServiceContext& ctx, const Row& row);
// Unread total and the per-channel count of unread mentions.
QJsonObject notificationCounts(ServiceContext& ctx, const QString& userId);
void publishNotificationCounts(ServiceContext& ctx, const QString& userId);

} // namespace murmela::service
