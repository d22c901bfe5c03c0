/*
 * Declares the channel message calls together with the inputs they take. A caller fills an
 * OutgoingMessage or a SearchFilter, calls the matching method and receives an ApiCall that later
 * yields the typed result. Attachments take an upload session first, and the message then names
 * the uploaded files by their object keys. The path helpers at the end are shared by the methods,
 * so a change there moves every endpoint of this class.
 */
#pragma once

#include "ApiGroup.h"
#include "AuthRecords.h"
#include "ConversationApi.h"
#include "MessageRecords.h"
#include "ServerApi.h"
#include "ServerRecords.h"

namespace murmela {

// Refers to a file by key and name only; the message body holds no file content.
struct OutgoingAttachment {
  QString objectKey;
  QString fileName;
};

struct OutgoingPoll {
  QString question;
  QStringList options;
  bool multipleChoice = false;
  // Absent is sent as an explicit null, not left out.
  std::optional<int> durationHours;
};

struct OutgoingMessage {
  QString content;
  std::optional<QString> replyToMessageId;
  QList<OutgoingAttachment> attachments;
  // Adds its own fields to the body when the message is serialised.
  OutgoingLinkPreview preview;
  // A poll goes with an empty content.
  std::optional<OutgoingPoll> poll;
  QJsonObject toJson() const;
};

// The optionals narrow the search or page through it; only `query` is set on every search.
struct SearchFilter {
  QString query;
  std::optional<QString> authorId;
  std::optional<QString> beforeMessageId;
  std::optional<int> limit;
};

// Channel messages and the per-channel settings.
class MessageApi : public ApiGroup {
  Q_OBJECT
public:
  using ApiGroup::ApiGroup;
  // `before` is a message position to page back from, and leaving it out asks without one.
  ApiCall<MessagePage> getMessages(const QString& channelId,
                                   const std::optional<QString>& before = std::nullopt, int limit = 50);
  // By default asks for 25 messages on either side, so up to 50 neighbours.
  ApiCall<MessageContext> getMessageContext(const QString& channelId, const QString& messageId,
                                            int before = 25, int after = 25);
  ApiCall<Message> send(const QString& channelId, const OutgoingMessage& message);
  ApiCall<UploadSession> createAttachmentUploadSession(const QString& channelId, const FileDescription& file);
  // Yields an empty string when the answer has no URL.
  ApiCall<QString> getAttachmentAccessUrl(const QString& channelId, const QString& messageId,
                                          const QString& attachmentId);
  // The flag is one-way: false leaves the preview setting out of the request.
  ApiCall<Message> edit(const QString& channelId, const QString& messageId, const QString& content,
                        bool suppressLinkPreview = false);
  ApiCall<NoContent> deleteMessage(const QString& channelId, const QString& messageId);
  // 409 means already reported.
  ApiCall<NoContent> report(const QString& channelId, const QString& messageId,
                            const std::optional<QString>& reason);
  // One option per call, also for a multiple choice poll.
  ApiCall<NoContent> castPollVote(const QString& channelId, const QString& messageId,
                                  const QString& optionId);
  ApiCall<NoContent> forward(const QString& channelId, const QString& messageId,
                             const QStringList& targetChannelIds);
  ApiCall<QList<MessageRevision>> getRevisions(const QString& channelId, const QString& messageId);
  ApiCall<NoContent> clearAllReactions(const QString& channelId, const QString& messageId);
  ApiCall<QList<ReactionDetail>> getReactionDetails(const QString& channelId, const QString& messageId,
                                                    const ReactionEmoji& emoji);
  // For this and the two removals, an absent result means that the answer held no reaction list,
  // so the caller's copy is not refreshed by it.
  ApiCall<ReactionsUpdate> addReaction(const QString& channelId, const QString& messageId,
                                       const ReactionEmoji& emoji);
  ApiCall<ReactionsUpdate> removeReaction(const QString& channelId, const QString& messageId,
                                          const ReactionEmoji& emoji);
  // Acts on the reaction of the named user, where `removeReaction` acts on the current one.
  ApiCall<ReactionsUpdate> removeUserReaction(const QString& channelId, const QString& messageId,
                                              const QString& userId, const ReactionEmoji& emoji);
  ApiCall<ChannelReadState> getReadState(const QString& channelId);
  ApiCall<ChannelReadState> updateReadState(const QString& channelId, const QString& lastReadMessageId);
  ApiCall<QList<Message>> getPins(const QString& channelId);
  // The message when the service sends it back.
  ApiCall<std::optional<Message>> pin(const QString& channelId, const QString& messageId);
  // Like `pin`, may succeed without a message.
  ApiCall<std::optional<Message>> unpin(const QString& channelId, const QString& messageId);
  ApiCall<SearchPage> search(const QString& channelId, const SearchFilter& filter);
  // Default, AllMessages, MentionsOnly or Nothing.
  ApiCall<NoContent> setNotificationLevel(const QString& channelId, const QString& level);
  // An ISO 8601 instant, or null to unmute.
  ApiCall<NoContent> setMute(const QString& channelId, const std::optional<QString>& mutedUntil);
  // `rawInput` is trimmed at both ends before it is sent.
  ApiCall<NoContent> executeCommand(const QString& channelId, const QString& commandId,
                                    const QString& rawInput);

private:
  // Ids go through `seg` before they enter a path; new endpoints should do the same instead of
  // joining raw ids.
  QString base(const QString& channelId) const { return "/channels/" + seg(channelId); }
  QString message(const QString& channelId, const QString& messageId) const {
    return base(channelId) + "/messages/" + seg(messageId);
  }
};

} // namespace murmela
