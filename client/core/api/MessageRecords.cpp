/*
 * Reads the service's JSON into the message records and writes back the few that are sent. Nested
 * records are built from the inside out: a Message pulls in its poll, preview, attachments and
 * reactions through their own `fromJson`. Optional nested objects are set only when the JSON
 * really holds an object, so callers can test the optional itself. The readers near the end accept
 * several answer shapes and fall back to an empty result instead of an error.
 */
#include "MessageRecords.h"

#include "JsonRead.h"

#include <QJsonArray>

namespace murmela {

using namespace json;

// The values are matched to the fields by position, here and in the other braced returns.
// Reordering the struct's string fields would still compile but would fill the wrong ones.
Attachment Attachment::fromJson(const QJsonObject& o) {
  return {str(o, "id"),          str(o, "fileName"), str(o, "contentType"), qint64(num(o, "sizeBytes")),
          boolean(o, "isImage"), str(o, "url")};
}

Reaction Reaction::fromJson(const QJsonObject& o) {
  Reaction r;
  r.key = str(o, "key");
  // A reaction without a kind counts as a Unicode one.
  r.kind = str(o, "kind", QStringLiteral("unicode"));
  r.unicodeEmoji = optStr(o, "unicodeEmoji");
  // Without this test a null or missing `customEmoji` would give a set optional with blank fields,
  // and the reaction would look like a custom one.
  if (o.value("customEmoji").isObject()) {
    const QJsonObject e = obj(o, "customEmoji");
    r.customEmoji = CustomEmojiRef{str(e, "id"), str(e, "name"), str(e, "imageUrl")};
  }
  r.count = integer(o, "count");
  r.reactedByCurrentUser = boolean(o, "reactedByCurrentUser");
  return r;
}

PollOption PollOption::fromJson(const QJsonObject& o) {
  return {str(o, "id"), str(o, "label"), integer(o, "voteCount"), boolean(o, "votedByCurrentUser")};
}

Poll Poll::fromJson(const QJsonObject& o) {
  // The options are read in the same pass, so a poll is complete once this returns.
  return {str(o, "question"),     boolean(o, "multipleChoice"), optStr(o, "closesAt"),
          boolean(o, "isClosed"), integer(o, "totalVoters"),    listOf<PollOption>(o.value("options"))};
}

LinkPreview LinkPreview::fromJson(const QJsonObject& o) {
  return {str(o, "url"), str(o, "siteName"), str(o, "title"), str(o, "description"), optStr(o, "imageUrl")};
}

// The inverse of `fromJson`, with the same five keys. `imageUrl` keeps its key even when there is
// no image.
QJsonObject LinkPreview::toJson() const {
  return {{"url", url},
          {"siteName", siteName},
          {"title", title},
          {"description", description},
          {"imageUrl", nullable(imageUrl)}};
}

// Does not reject incomplete input; callers that need a real message check for an empty `id`
// afterwards, as `readSearchItem` does.
Message Message::fromJson(const QJsonObject& o) {
  Message m;
  m.id = str(o, "id");
  m.channelId = str(o, "channelId");
  m.conversationId = str(o, "conversationId");
  m.authorId = str(o, "authorId");
  m.authorDisplayName = str(o, "authorDisplayName");
  m.authorAvatarUrl = optStr(o, "authorAvatarUrl");
  m.authorUsername = str(o, "authorUsername");
  m.content = str(o, "content");
  m.createdAt = str(o, "createdAt");
  m.editedAt = optStr(o, "editedAt");
  m.pinnedAt = optStr(o, "pinnedAt");
  m.isDeleted = boolean(o, "isDeleted");
  // A null or missing `replyTo` leaves the optional empty, which marks the message as not being a
  // reply. The same test guards the three nested objects below.
  if (o.value("replyTo").isObject()) {
    const QJsonObject r = obj(o, "replyTo");
    m.replyTo = ReplyReference{str(r, "authorId"), str(r, "authorDisplayName"), optStr(r, "authorAvatarUrl"),
                               str(r, "content"), boolean(r, "isDeleted")};
  }
  if (o.value("forwardedFrom").isObject()) {
    const QJsonObject f = obj(o, "forwardedFrom");
    m.forwardedFrom = ForwardReference{str(f, "channelName"), str(f, "authorDisplayName")};
  }
  if (o.value("poll").isObject())
    m.poll = Poll::fromJson(obj(o, "poll"));
  if (o.value("linkPreview").isObject())
    m.linkPreview = LinkPreview::fromJson(obj(o, "linkPreview"));
  m.attachments = listOf<Attachment>(o.value("attachments"));
  m.reactions = listOf<Reaction>(o.value("reactions"));
  return m;
}

MessagePage MessagePage::fromJson(const QJsonObject& o) {
  return {listOf<Message>(o.value("messages")), boolean(o, "hasMore"), optStr(o, "oldestId")};
}

MessageContext MessageContext::fromJson(const QJsonObject& o) {
  // Here `messageId` is a plain string, whereas the page's `oldestId` may be absent.
  return {listOf<Message>(o.value("messages")), boolean(o, "hasOlder"), str(o, "messageId")};
}

MessageRevision MessageRevision::fromJson(const QJsonObject& o) {
  return {str(o, "id"), str(o, "capturedAt"), str(o, "content")};
}

ReactionUser ReactionUser::fromJson(const QJsonObject& o) {
  return {str(o, "userId"), str(o, "displayName"), str(o, "username"), optStr(o, "avatarUrl"),
          boolean(o, "isCurrentUser")};
}

ReactionDetail ReactionDetail::fromJson(const QJsonObject& o) {
  // The reaction's fields and `users` sit side by side in one object, so the same `o` is read
  // twice.
  return {Reaction::fromJson(o), listOf<ReactionUser>(o.value("users"))};
}

ReactionsUpdate reactionsUpdateFromJson(const QJsonValue& value) {
  // Only a real array counts as an update. {"reactions": []} gives a set, empty list, while a null
  // answer or {} gives nullopt.
  if (!value.isObject() || !value.toObject().value("reactions").isArray())
    return std::nullopt;
  return listOf<Reaction>(value.toObject().value("reactions"));
}

// Writes only the ids that are set. It does not enforce that exactly one is, so the caller must
// fill one and leave the other empty.
QJsonObject ReactionEmoji::toJson() const {
  QJsonObject body;
  if (customEmojiId)
    body.insert("customEmojiId", *customEmojiId);
  if (unicodeEmoji)
    body.insert("unicodeEmoji", *unicodeEmoji);
  return body;
}

// Accepts a bare array or an object that wraps it; any other answer reads as no pins.
QList<Message> readPins(const QJsonValue& value) {
  if (value.isArray())
    return listOf<Message>(value);
  const QJsonObject o = value.toObject();
  // The first key that holds an array wins. With {"messages": null, "items": [...]} the null is
  // skipped and `items` is read.
  for (const char* key : {"messages", "items"}) {
    if (o.value(QLatin1String(key)).isArray())
      return listOf<Message>(o.value(QLatin1String(key)));
  }
  return {};
}

namespace {

// A search item is a message, or {message, excerpt}. A blank excerpt is left empty here: the search
// panel builds one from the message.
std::optional<SearchResult> readSearchItem(const QJsonValue& item) {
  const QJsonObject o = item.toObject();
  // The presence of a `message` object decides the shape. In the bare form the item itself is the
  // message and there is no excerpt.
  const bool wrapped = o.value("message").isObject();
  const Message message = Message::fromJson(wrapped ? obj(o, "message") : o);
  // An item that is not an object ends up here too, because it reads as an empty object without an
  // id.
  if (message.id.isEmpty())
    return std::nullopt;
  const QString excerpt = wrapped ? str(o, "excerpt").trimmed() : QString();
  return SearchResult{message, excerpt};
}

// Keeps the order of the items and skips the unreadable ones, so a page may hold fewer results
// than the service sent. The cursor is kept even if no result is left.
SearchPage readSearchItems(const QJsonArray& items, std::optional<QString> cursor) {
  SearchPage page;
  for (const QJsonValue& item : items) {
    if (auto result = readSearchItem(item))
      page.results.append(*result);
  }
  page.nextCursor = std::move(cursor);
  return page;
}

} // namespace

// Tries the shapes from the most specific to the most general. A bare array has no place for a
// cursor, so its page has none.
SearchPage readSearchPage(const QJsonValue& value) {
  if (value.isArray())
    return readSearchItems(value.toArray(), std::nullopt);
  const QJsonObject o = value.toObject();
  // In this shape `beforeMessageId` is the cursor, whatever other cursor keys the object has. The
  // key only has to be present, so a null value also selects this branch.
  if (o.value("messages").isArray() && o.contains("beforeMessageId"))
    return readSearchItems(o.value("messages").toArray(), optStr(o, "beforeMessageId"));
  std::optional<QString> cursor;
  // Takes the first cursor found, in this order: {"cursor": "m9"} gives "m9", but a `nextCursor`
  // beside it would win.
  for (const char* key : {"nextCursor", "beforeMessageId", "cursor"}) {
    if ((cursor = optStr(o, key)))
      break;
  }
  for (const char* key : {"results", "messages", "items"}) {
    if (o.value(QLatin1String(key)).isArray())
      return readSearchItems(o.value(QLatin1String(key)).toArray(), cursor);
  }
  // Without a list of results the cursor is dropped as well, so the caller gets a page with
  // nothing to continue from.
  return {};
}

} // namespace murmela
