#pragma once

#include "ApiGroup.h"
#include "MessageRecords.h"
#include "SocialRecords.h"

namespace murmela {

// What goes with a new message besides its text.
struct OutgoingLinkPreview {
  std::optional<LinkPreview> linkPreview; // sent when a preview is attached
  bool suppressLinkPreview = false;       // sent as true when the user dismissed it
  void writeTo(QJsonObject& body) const {
    if (linkPreview)
      body.insert("linkPreview", linkPreview->toJson());
    if (suppressLinkPreview)
      body.insert("suppressLinkPreview", true);
  }
};

// Direct and group conversations and their messages. The voice calls are the voice engine's.
class ConversationApi : public ApiGroup {
  Q_OBJECT
public:
  using ApiGroup::ApiGroup;
  ApiCall<QList<ConversationSummary>> getAll();
  ApiCall<ConversationSummary> getConversation(const QString& id);
  ApiCall<ConversationSummary> createDirectConversation(const QString& userId);
  ApiCall<ConversationSummary> createGroupConversation(const QStringList& memberUserIds,
                                                       const std::optional<QString>& name = std::nullopt);
  // For a direct conversation the answer is the resulting group.
  ApiCall<ConversationSummary> addMembers(const QString& id, const QStringList& userIds,
                                          const std::optional<QString>& name = std::nullopt);
  ApiCall<ConversationSummary> updateConversation(const QString& id, const QString& name);
  // Groups only; the owner's place passes to the longest member.
  ApiCall<NoContent> leaveGroup(const QString& id);
  ApiCall<MessagePage> getMessages(const QString& id, const std::optional<QString>& before = std::nullopt,
                                   int limit = 50);
  ApiCall<MessageContext> getMessageContext(const QString& id, const QString& messageId, int before = 25,
                                            int after = 25);
  ApiCall<Message> sendMessage(const QString& id, const QString& content,
                               const OutgoingLinkPreview& preview = {});
  ApiCall<Message> editMessage(const QString& id, const QString& messageId, const QString& content,
                               bool suppressLinkPreview = false);
  ApiCall<NoContent> deleteMessage(const QString& id, const QString& messageId);
  // 409 means already reported.
  ApiCall<NoContent> reportMessage(const QString& id, const QString& messageId,
                                   const std::optional<QString>& reason);
  ApiCall<NoContent> clearAllReactions(const QString& id, const QString& messageId);
  ApiCall<QList<ReactionDetail>> getReactionDetails(const QString& id, const QString& messageId,
                                                    const ReactionEmoji& emoji);
  ApiCall<ReactionsUpdate> addReaction(const QString& id, const QString& messageId,
                                       const ReactionEmoji& emoji);
  ApiCall<ReactionsUpdate> removeReaction(const QString& id, const QString& messageId,
                                          const ReactionEmoji& emoji);

private:
  QString base(const QString& id) const { return "/conversations/" + seg(id); }
};

// Reads the "reactions" list of a reaction details answer.
QList<ReactionDetail> readReactionDetails(const QJsonValue& value);
QueryParams reactionQuery(const ReactionEmoji& emoji);

} // namespace murmela
