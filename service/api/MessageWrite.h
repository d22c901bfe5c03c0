#pragma once

#include "Access.h"
#include "http/JsonBody.h"

#include <QJsonObject>

namespace murmela::service {

struct NewMessage {
  QString content;
  QString replyToId;
  QJsonObject linkPreview;
  bool suppressLinkPreview = false;
  QString forwardedChannelName;
  QString forwardedAuthorName;
  struct File {
    QString objectKey, fileName, contentType;
    qint64 size = 0;
  };
  QList<File> attachments;
  struct Poll {
    QString question;
    QStringList options;
    bool multipleChoice = false;
    double durationHours = 0; // 0: no closing time
  };
  std::optional<Poll> poll;
};

// The optional `linkPreview` of a send body, checked field by field (empty when absent).
QJsonObject readLinkPreview(const JsonBody& body);

// Text channel, SendMessages, and neither text-muted nor timed out; else 400/403 (send_blocked).
void requireCanSend(ServiceContext& ctx, const ChannelScope& scope, const QString& userId);
// The moderation every write into a channel passes (a send, an edit, a forward): neither text-muted
// nor timed out (403 messages.send_blocked); the slow-mode wait since the user's last message there
// unless they manage messages (429 messages.slowmode_rate_limited); then one hit of the per-user
// message rate (429 messages.rate_limited). Both 429s carry retryAfterSeconds.
void requireWriteAllowed(ServiceContext& ctx, const ChannelScope& scope, const QString& userId);

// Stores a message with its attachments and poll, then announces it and its notifications.
QString postMessage(ServiceContext& ctx, const ChannelScope& scope, const QString& authorId,
                    const NewMessage& message);
// The message in this channel, or 404 messages.message_not_found.
Row requireMessage(ServiceContext& ctx, const ChannelScope& scope, const QString& messageId);

enum class ReportTable { Channel, Conversation };
// Stores the requester's report of `message` with the body's optional reason (500 characters at the
// most): 400 for one's own message or a longer reason, 409 when the requester already reported it.
void fileReport(ServiceContext& ctx, const HttpRequest& req, const Row& message, ReportTable table);

} // namespace murmela::service
