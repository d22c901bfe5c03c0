/*
 * Maps conversation, message and reaction operations to REST requests. Paths start from base(id),
 * and ids placed in them go through seg so that each stays one segment. Most answers go through
 * the shared record, list and nothing helpers; reaction calls map theirs with their own readers.
 * Optional inputs are not all treated alike: some are left out of the body when unset, others are
 * sent as null.
 */
#include "ConversationApi.h"

#include <QJsonArray>

namespace murmela {

// The list sits inside an object, as in {"reactions":[...]}. An answer of another shape gives an
// empty list.
QList<ReactionDetail> readReactionDetails(const QJsonValue& value) {
  return json::listOf<ReactionDetail>(value.toObject().value("reactions"));
}

// Passes both emoji fields on without choosing between them. The GET for reaction details names
// its emoji this way, while adding and removing send it as a JSON body.
QueryParams reactionQuery(const ReactionEmoji& emoji) {
  return QueryParams().add("customEmojiId", emoji.customEmojiId).add("unicodeEmoji", emoji.unicodeEmoji);
}

ApiCall<QList<ConversationSummary>> ConversationApi::getAll() {
  return list<ConversationSummary>(m_rest->get("/conversations"));
}
ApiCall<ConversationSummary> ConversationApi::getConversation(const QString& id) {
  return record<ConversationSummary>(m_rest->get(base(id)));
}
// The other user is named in the path alone, so the request has no body.
ApiCall<ConversationSummary> ConversationApi::createDirectConversation(const QString& userId) {
  return record<ConversationSummary>(m_rest->post("/conversations/direct/" + seg(userId)));
}
ApiCall<ConversationSummary> ConversationApi::createGroupConversation(const QStringList& memberUserIds,
                                                                      const std::optional<QString>& name) {
  QJsonObject body{{"memberUserIds", QJsonArray::fromStringList(memberUserIds)}};
  // An unset name leaves the key out altogether, whereas a set but empty one is still sent as "".
  if (name)
    body.insert("name", *name);
  return record<ConversationSummary>(m_rest->post("/conversations/group", body));
}
ApiCall<ConversationSummary> ConversationApi::addMembers(const QString& id, const QStringList& userIds,
                                                         const std::optional<QString>& name) {
  QJsonObject body{{"userIds", QJsonArray::fromStringList(userIds)}};
  if (name)
    body.insert("name", *name);
  return record<ConversationSummary>(m_rest->post(base(id) + "/members", body));
}
ApiCall<ConversationSummary> ConversationApi::updateConversation(const QString& id, const QString& name) {
  // Here the name is always sent, so an empty string reaches the service as an empty name.
  return record<ConversationSummary>(m_rest->patch(base(id), QJsonObject{{"name", name}}));
}
ApiCall<NoContent> ConversationApi::leaveGroup(const QString& id) {
  // The path ends in "me" in place of a user id, so this call can only be aimed at the caller's
  // own membership.
  return nothing(m_rest->del(base(id) + "/members/me"));
}
ApiCall<MessagePage> ConversationApi::getMessages(const QString& id, const std::optional<QString>& before,
                                                  int limit) {
  // The limit is passed on with each request, 50 unless the caller gives another; before is handed
  // over as it is, set or not.
  return record<MessagePage>(m_rest->get(
      base(id) + "/messages", QueryParams().add("before", before).add("limit", std::optional<int>(limit))));
}
ApiCall<MessageContext> ConversationApi::getMessageContext(const QString& id, const QString& messageId,
                                                           int before, int after) {
  // The two counts are separate, so a caller can ask for an uneven window around the message, such
  // as 10 before and 40 after.
  return record<MessageContext>(m_rest->get(
      base(id) + "/messages/" + seg(messageId) + "/context",
      QueryParams().add("before", std::optional<int>(before)).add("after", std::optional<int>(after))));
}
ApiCall<Message> ConversationApi::sendMessage(const QString& id, const QString& content,
                                              const OutgoingLinkPreview& preview) {
  QJsonObject body{{"content", content}};
  // Adds its keys to the body that already holds the text. A default preview adds nothing, so the
  // text "hi" goes out as just {"content":"hi"}.
  preview.writeTo(body);
  return record<Message>(m_rest->post(base(id) + "/messages", body));
}
ApiCall<Message> ConversationApi::editMessage(const QString& id, const QString& messageId,
                                              const QString& content, bool suppressLinkPreview) {
  QJsonObject body{{"content", content}};
  // Sent only when true. An edit made with false says nothing about the preview and does not send
  // an explicit false.
  if (suppressLinkPreview)
    body.insert("suppressLinkPreview", true);
  return record<Message>(m_rest->patch(base(id) + "/messages/" + seg(messageId), body));
}
ApiCall<NoContent> ConversationApi::deleteMessage(const QString& id, const QString& messageId) {
  return nothing(m_rest->del(base(id) + "/messages/" + seg(messageId)));
}
ApiCall<NoContent> ConversationApi::reportMessage(const QString& id, const QString& messageId,
                                                  const std::optional<QString>& reason) {
  // The key is always present: no reason goes out as {"reason":null}, unlike the optional names
  // above, which are omitted.
  return nothing(m_rest->post(base(id) + "/messages/" + seg(messageId) + "/report",
                              QJsonObject{{"reason", json::nullable(reason)}}));
}
ApiCall<NoContent> ConversationApi::clearAllReactions(const QString& id, const QString& messageId) {
  // Targets the message's whole reaction collection, while removeReaction addresses
  // "/reactions/me" and names a single emoji.
  return nothing(m_rest->del(base(id) + "/messages/" + seg(messageId) + "/reactions"));
}
ApiCall<QList<ReactionDetail>>
ConversationApi::getReactionDetails(const QString& id, const QString& messageId, const ReactionEmoji& emoji) {
  // The list helper would not do here: it expects an array at the top level and would read this
  // wrapped answer as empty.
  return m_rest->get(base(id) + "/messages/" + seg(messageId) + "/reactions/details", reactionQuery(emoji))
      .map<QList<ReactionDetail>>(readReactionDetails);
}
ApiCall<ReactionsUpdate> ConversationApi::addReaction(const QString& id, const QString& messageId,
                                                      const ReactionEmoji& emoji) {
  return m_rest->put(base(id) + "/messages/" + seg(messageId) + "/reactions/me", emoji.toJson())
      .map<ReactionsUpdate>(reactionsUpdateFromJson);
}
ApiCall<ReactionsUpdate> ConversationApi::removeReaction(const QString& id, const QString& messageId,
                                                         const ReactionEmoji& emoji) {
  // The path is the same for each emoji, so the DELETE needs a body to say which reaction to take
  // away.
  return m_rest->del(base(id) + "/messages/" + seg(messageId) + "/reactions/me", emoji.toJson())
      .map<ReactionsUpdate>(reactionsUpdateFromJson);
}

} // namespace murmela
