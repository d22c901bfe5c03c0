/*
 * Turns channel message operations into REST calls, one request per method, with the path built by
 * `base` or `message` and the answer mapped to a typed result. Answers with one shape go through
 * `record` or `list`, and calls that give the caller no data go through `nothing`. Answers that
 * may be empty or vary in shape get a reader such as `optionalMessage`, `reactionsUpdateFromJson`,
 * `readPins` or `readSearchPage`. The class adds no state of its own, so no method here depends on
 * an earlier one having run.
 */
#include "MessageApi.h"

#include <QJsonArray>

namespace murmela {

namespace {
// Reads an answer that may carry no message. A null or non-object value becomes an empty object
// through `toObject`, so its id is empty and the result is nullopt instead of a Message with blank
// fields.
std::optional<Message> optionalMessage(const QJsonValue& value) {
  const QJsonObject o = value.toObject();
  if (o.value("id").toString().isEmpty())
    return std::nullopt;
  return Message::fromJson(o);
}
} // namespace

// Builds the body that `send` posts. The content, reply and attachments keys are written for every
// message, while the poll key appears only when a poll is set.
QJsonObject OutgoingMessage::toJson() const {
  // A poll overrides the text: with both set, `content` is dropped and an empty string is sent in
  // its place.
  QJsonObject body{{"content", poll ? QString() : content},
                   {"replyToMessageId", json::nullable(replyToMessageId)}};
  QJsonArray files;
  for (const OutgoingAttachment& a : attachments)
    files.append(QJsonObject{{"objectKey", a.objectKey}, {"fileName", a.fileName}});
  // Inserted even when the list is empty, so the body then holds an empty array instead of lacking
  // the key.
  body.insert("attachments", files);
  // The preview writes its own fields straight into the body, so this must come after the body
  // exists and before it is returned.
  preview.writeTo(body);
  // A poll without a duration keeps the `durationHours` key with a JSON null, because a default
  // QJsonValue is null. With 24 set, the key holds the number 24.
  if (poll)
    body.insert("poll", QJsonObject{{"question", poll->question},
                                    {"options", QJsonArray::fromStringList(poll->options)},
                                    {"multipleChoice", poll->multipleChoice},
                                    {"durationHours",
                                     poll->durationHours ? QJsonValue(*poll->durationHours) : QJsonValue()}});
  return body;
}

// Both `before` and `limit` travel in the query string; `limit` is wrapped in an optional but
// holds a value on every call.
ApiCall<MessagePage> MessageApi::getMessages(const QString& channelId, const std::optional<QString>& before,
                                             int limit) {
  return record<MessagePage>(
      m_rest->get(base(channelId) + "/messages",
                  QueryParams().add("before", before).add("limit", std::optional<int>(limit))));
}
// Addresses the message itself and asks for its neighbours, with separate counts for the older and
// the newer side.
ApiCall<MessageContext> MessageApi::getMessageContext(const QString& channelId, const QString& messageId,
                                                      int before, int after) {
  return record<MessageContext>(m_rest->get(
      message(channelId, messageId) + "/context",
      QueryParams().add("before", std::optional<int>(before)).add("after", std::optional<int>(after))));
}
// The body is fully serialised before the request is made, so changing `outgoing` afterwards does
// not affect the call.
ApiCall<Message> MessageApi::send(const QString& channelId, const OutgoingMessage& outgoing) {
  return record<Message>(m_rest->post(base(channelId) + "/messages", outgoing.toJson()));
}
// Only describes the file to the service; the bytes are not sent here. The session is requested
// per channel, before any message exists, and a sent message refers to its files by `objectKey`.
ApiCall<UploadSession> MessageApi::createAttachmentUploadSession(const QString& channelId,
                                                                 const FileDescription& file) {
  return record<UploadSession>(
      m_rest->post(base(channelId) + "/messages/attachments/upload-session", file.toJson()));
}
ApiCall<QString> MessageApi::getAttachmentAccessUrl(const QString& channelId, const QString& messageId,
                                                    const QString& attachmentId) {
  // A missing or non-string `url` resolves to an empty string instead of failing, so the caller
  // has to check for that before opening it.
  return m_rest->get(message(channelId, messageId) + "/attachments/" + seg(attachmentId) + "/access-url")
      .map<QString>([](const QJsonValue& v) { return v.toObject().value("url").toString(); });
}
ApiCall<Message> MessageApi::edit(const QString& channelId, const QString& messageId, const QString& content,
                                  bool suppressLinkPreview) {
  // The suppress key is sent only when true. A plain edit carries nothing but the content, so it
  // never states an explicit false.
  QJsonObject body{{"content", content}};
  if (suppressLinkPreview)
    body.insert("suppressLinkPreview", true);
  return record<Message>(m_rest->patch(message(channelId, messageId), body));
}
ApiCall<NoContent> MessageApi::deleteMessage(const QString& channelId, const QString& messageId) {
  return nothing(m_rest->del(message(channelId, messageId)));
}
ApiCall<NoContent> MessageApi::report(const QString& channelId, const QString& messageId,
                                      const std::optional<QString>& reason) {
  // The `reason` key is part of the body whether or not a reason was given.
  return nothing(m_rest->post(message(channelId, messageId) + "/report",
                              QJsonObject{{"reason", json::nullable(reason)}}));
}
// Carries a single option id, so voting for two options takes two calls.
ApiCall<NoContent> MessageApi::castPollVote(const QString& channelId, const QString& messageId,
                                            const QString& optionId) {
  return nothing(
      m_rest->post(message(channelId, messageId) + "/poll/votes", QJsonObject{{"optionId", optionId}}));
}
// One request covers all target channels. The source message is named by the path and the targets
// by the body, and an empty list is sent as an empty array.
ApiCall<NoContent> MessageApi::forward(const QString& channelId, const QString& messageId,
                                       const QStringList& targetChannelIds) {
  return nothing(
      m_rest->post(message(channelId, messageId) + "/forward",
                   QJsonObject{{"targetChannelIds", QJsonArray::fromStringList(targetChannelIds)}}));
}
ApiCall<QList<MessageRevision>> MessageApi::getRevisions(const QString& channelId, const QString& messageId) {
  return list<MessageRevision>(m_rest->get(message(channelId, messageId) + "/revisions"));
}
// Deletes the whole `/reactions` collection of the message. Compare `removeReaction`, which adds
// `/me`, and `removeUserReaction`, which adds a user id.
ApiCall<NoContent> MessageApi::clearAllReactions(const QString& channelId, const QString& messageId) {
  return nothing(m_rest->del(message(channelId, messageId) + "/reactions"));
}
ApiCall<QList<ReactionDetail>> MessageApi::getReactionDetails(const QString& channelId,
                                                              const QString& messageId,
                                                              const ReactionEmoji& emoji) {
  // A GET has its emoji in the query string, unlike the reaction changes below, which send it as a
  // JSON body.
  return m_rest->get(message(channelId, messageId) + "/reactions/details", reactionQuery(emoji))
      .map<QList<ReactionDetail>>(readReactionDetails);
}
ApiCall<ReactionsUpdate> MessageApi::addReaction(const QString& channelId, const QString& messageId,
                                                 const ReactionEmoji& emoji) {
  // The update is nullopt when the answer has no reactions array. That differs from an empty list,
  // which says that the message has no reactions left.
  return m_rest->put(message(channelId, messageId) + "/reactions/me", emoji.toJson())
      .map<ReactionsUpdate>(reactionsUpdateFromJson);
}
ApiCall<ReactionsUpdate> MessageApi::removeReaction(const QString& channelId, const QString& messageId,
                                                    const ReactionEmoji& emoji) {
  // The DELETE needs a body, since the path says whose reaction goes but not which emoji.
  return m_rest->del(message(channelId, messageId) + "/reactions/me", emoji.toJson())
      .map<ReactionsUpdate>(reactionsUpdateFromJson);
}
ApiCall<ReactionsUpdate> MessageApi::removeUserReaction(const QString& channelId, const QString& messageId,
                                                        const QString& userId, const ReactionEmoji& emoji) {
  // Same as `removeReaction`, with the user id in the path in place of `me`.
  return m_rest->del(message(channelId, messageId) + "/reactions/users/" + seg(userId), emoji.toJson())
      .map<ReactionsUpdate>(reactionsUpdateFromJson);
}
ApiCall<ChannelReadState> MessageApi::getReadState(const QString& channelId) {
  return record<ChannelReadState>(m_rest->get(base(channelId) + "/read-state"));
}
ApiCall<ChannelReadState> MessageApi::updateReadState(const QString& channelId,
                                                      const QString& lastReadMessageId) {
  return record<ChannelReadState>(
      m_rest->put(base(channelId) + "/read-state", QJsonObject{{"lastReadMessageId", lastReadMessageId}}));
}
ApiCall<QList<Message>> MessageApi::getPins(const QString& channelId) {
  // The list of pins may come bare or inside an object; `readPins` accepts both.
  return m_rest->get(base(channelId) + "/pins").map<QList<Message>>(readPins);
}
ApiCall<std::optional<Message>> MessageApi::pin(const QString& channelId, const QString& messageId) {
  // An answer without a message still counts as success and resolves to nullopt, so the caller
  // must not take an absent message for a failed pin.
  return m_rest->put(message(channelId, messageId) + "/pin").map<std::optional<Message>>(optionalMessage);
}
ApiCall<std::optional<Message>> MessageApi::unpin(const QString& channelId, const QString& messageId) {
  return m_rest->del(message(channelId, messageId) + "/pin").map<std::optional<Message>>(optionalMessage);
}
ApiCall<SearchPage> MessageApi::search(const QString& channelId, const SearchFilter& filter) {
  // Paging goes through `beforeMessageId`. `readSearchPage` takes care of the several answer
  // shapes and drops items that have no message id.
  return m_rest
      ->get(base(channelId) + "/messages/search", QueryParams()
                                                      .add("q", std::optional<QString>(filter.query))
                                                      .add("authorId", filter.authorId)
                                                      .add("beforeMessageId", filter.beforeMessageId)
                                                      .add("limit", filter.limit))
      .map<SearchPage>(readSearchPage);
}
// The level is passed on as given, with no check against the known names.
ApiCall<NoContent> MessageApi::setNotificationLevel(const QString& channelId, const QString& level) {
  return nothing(m_rest->put(base(channelId) + "/notification-preference", QJsonObject{{"level", level}}));
}
ApiCall<NoContent> MessageApi::setMute(const QString& channelId, const std::optional<QString>& mutedUntil) {
  return nothing(
      m_rest->put(base(channelId) + "/mute", QJsonObject{{"mutedUntil", json::nullable(mutedUntil)}}));
}
ApiCall<NoContent> MessageApi::executeCommand(const QString& channelId, const QString& commandId,
                                              const QString& rawInput) {
  // Only the outer whitespace goes: "  roll 2  6 " is sent as "roll 2  6". Input made of spaces
  // alone is sent as an empty string.
  return nothing(m_rest->post(base(channelId) + "/interactions/commands",
                              QJsonObject{{"commandId", commandId}, {"rawInput", rawInput.trimmed()}}));
}

} // namespace murmela
