#pragma once

#include "core/ServiceContext.h"

#include <QJsonObject>

#include <functional>

namespace murmela::service {

// The name the viewer sees: the stored name, else the other member (direct) or the first three
// members (group).
QString conversationTitle(ServiceContext& ctx, const QString& conversationId, const QString& viewerId);
// The conversation when the user is a member, else 404 `code` (non-members learn nothing).
Row requireConversation(ServiceContext& ctx, const QString& conversationId, const QString& userId,
                        const QString& code = QStringLiteral("conversations.not_found"));
QStringList conversationMemberIds(Database& db, const QString& conversationId);
QJsonObject conversationSummaryJson(ServiceContext& ctx, const QString& conversationId,
                                    const QString& viewerId);
std::optional<Row> loadConversationMessage(Database& db, const QString& messageId);
QJsonObject conversationMessageJson(ServiceContext& ctx, const Row& message, const QString& viewerId);

using PayloadFor = std::function<QJsonObject(const QString& userId)>;
// Every member's connections, whether or not the conversation is open there.
void sendToConversation(ServiceContext& ctx, const QString& conversationId, const QString& event,
                        const PayloadFor& payloadFor);
void publishConversationUpdated(ServiceContext& ctx, const QString& conversationId);

// 403 `blockedCode` when either blocks the other; 403 `disabledCode` when the target takes direct
// messages from friends only, is no friend and has no conversation with the sender yet.
void requireDirectMessageAllowed(ServiceContext& ctx, const QString& fromId, const QString& toId,
                                 const QString& blockedCode, const QString& disabledCode);
// The existing direct conversation of the two, or a new one.
QString ensureDirectConversation(ServiceContext& ctx, const QString& a, const QString& b);

struct NewConversationMessage {
  QString content;
  QJsonObject linkPreview;
  bool suppressLinkPreview = false;
};
// Stores the message, announces it to the members and notifies the others.
QString postConversationMessage(ServiceContext& ctx, const QString& conversationId, const QString& authorId,
                                const NewConversationMessage& message);

} // namespace murmela::service
