/*
 * Plain value types for channel and conversation messages and for what hangs on them, such as
 * reactions, polls, previews and search pages. A record is filled by its `fromJson` or by one of
 * the free readers and is then passed around by value. Optionals mark what the service may leave
 * out, while plain fields carry a default. Times stay the strings that the service sent, so they
 * need parsing before any date arithmetic.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace murmela {

struct Attachment {
  QString id;
  QString fileName;
  QString contentType;
  // 64 bits wide, so sizes above 2 GiB fit.
  qint64 sizeBytes = 0;
  bool isImage = false;
  QString url;
  static Attachment fromJson(const QJsonObject& o);
};

struct CustomEmojiRef {
  QString id;
  QString name;
  QString imageUrl;
};

// `kind` tells which of the two emoji optionals to expect, but nothing here enforces that they
// agree.
struct Reaction {
  QString key;
  QString kind; // "unicode" or "custom"
  std::optional<QString> unicodeEmoji;
  std::optional<CustomEmojiRef> customEmoji;
  int count = 0;
  bool reactedByCurrentUser = false;
  static Reaction fromJson(const QJsonObject& o);
};

struct PollOption {
  QString id;
  QString label;
  int voteCount = 0;
  bool votedByCurrentUser = false;
  static PollOption fromJson(const QJsonObject& o);
};

struct Poll {
  QString question;
  bool multipleChoice = false;
  // The time as text, absent if none was given. Whether voting is over is read from `isClosed`,
  // not worked out from this.
  std::optional<QString> closesAt;
  bool isClosed = false;
  int totalVoters = 0;
  QList<PollOption> options;
  static Poll fromJson(const QJsonObject& o);
};

// Travels both ways, which is why it has a `toJson` beside its reader.
struct LinkPreview {
  QString url;
  QString siteName;
  QString title;
  QString description;
  std::optional<QString> imageUrl;
  static LinkPreview fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
};

// A small extract of the answered message. It has no message id, so it can be shown but not used
// to look the message up.
struct ReplyReference {
  QString authorId;
  QString authorDisplayName;
  std::optional<QString> authorAvatarUrl;
  QString content;
  bool isDeleted = false;
};

// Names only, with no ids to lead back to the source.
struct ForwardReference {
  QString channelName;
  QString authorDisplayName;
};

// A channel message; a conversation message has `conversationId` in place of `channelId`.
struct Message {
  QString id;
  QString channelId;
  QString conversationId;
  QString authorId;
  QString authorDisplayName;
  std::optional<QString> authorAvatarUrl;
  QString authorUsername;
  QString content;
  QString createdAt;
  std::optional<QString> editedAt;
  std::optional<QString> pinnedAt;
  // A deleted message can still arrive as a record, so check this before showing `content`.
  bool isDeleted = false;
  // This and the three optionals below are set only when the JSON held an object for them.
  std::optional<ReplyReference> replyTo;
  std::optional<ForwardReference> forwardedFrom;
  std::optional<Poll> poll;
  std::optional<LinkPreview> linkPreview;
  QList<Attachment> attachments;
  QList<Reaction> reactions;
  static Message fromJson(const QJsonObject& o);
};

struct MessagePage {
  QList<Message> messages; // oldest first
  bool hasMore = false;
  std::optional<QString> oldestId;
  static MessagePage fromJson(const QJsonObject& o);
};

// The messages around one message, whose id is repeated in `messageId` so that it can be found in
// the list.
struct MessageContext {
  QList<Message> messages;
  bool hasOlder = false;
  QString messageId;
  static MessageContext fromJson(const QJsonObject& o);
};

// One stored state of a message's text.
struct MessageRevision {
  QString id;
  QString capturedAt;
  QString content;
  static MessageRevision fromJson(const QJsonObject& o);
};

struct ReactionUser {
  QString userId;
  QString displayName;
  QString username;
  std::optional<QString> avatarUrl;
  bool isCurrentUser = false;
  static ReactionUser fromJson(const QJsonObject& o);
};

// A reaction together with the people behind it.
struct ReactionDetail {
  Reaction reaction;
  QList<ReactionUser> users;
  static ReactionDetail fromJson(const QJsonObject& o);
};

// The reactions of a message after a change; absent when the service answered with nothing.
using ReactionsUpdate = std::optional<QList<Reaction>>;
// Returns nullopt unless the value is an object with a `reactions` array.
ReactionsUpdate reactionsUpdateFromJson(const QJsonValue& value);

// Which emoji a reaction call is about: a custom emoji id or a Unicode emoji.
struct ReactionEmoji {
  // Set one of the two; `toJson` writes whichever are set.
  std::optional<QString> customEmojiId;
  std::optional<QString> unicodeEmoji;
  QJsonObject toJson() const;
};

struct SearchResult {
  Message message;
  // Empty when the service sent none or only whitespace.
  QString excerpt;
};

struct SearchPage {
  QList<SearchResult> results;
  // Absent when the answer named no cursor.
  std::optional<QString> nextCursor;
};

// The lenient readings of answers that come in more than one shape.
QList<Message> readPins(const QJsonValue& value);
// Never fails: an answer it does not recognise gives an empty page.
SearchPage readSearchPage(const QJsonValue& value);

} // namespace murmela
