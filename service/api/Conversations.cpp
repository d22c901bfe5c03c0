/*
 * Reads and writes the conversation tables, shapes their rows into JSON and sends events to the
 * members. Access rules live in requireConversation and requireDirectMessageAllowed; the functions
 * that build JSON, store or send do not repeat them, so callers run those checks first. Recipients
 * are read from conversation_members at the moment of sending, which makes it necessary to commit
 * membership changes before publishing. A posted message is stored, read back with its author's
 * details, sent to the members and then turned into notifications.
 */
#include "Conversations.h"

#include "Notifications.h"
#include "Records.h"
#include "Social.h"
#include "core/Clock.h"
#include "http/ApiError.h"
#include "hub/ChatHub.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace murmela::service {

namespace {

// Members with the same joined_at are ordered by username, whereas leave breaks such ties by
// rowid. The first person listed is therefore not always the next owner.
QList<Row> memberRows(Database& db, const QString& conversationId) {
  return db.rows("SELECT u.* FROM conversation_members cm JOIN users u ON u.id = cm.user_id WHERE "
                 "cm.conversation_id = ? ORDER BY cm.joined_at, u.username",
                 {conversationId});
}

} // namespace

// A stored name that is blank after trimming counts as none. The viewer is left out in direct
// conversations only: an unnamed group of A, B, C and D is "A, B, C" for D and for A alike. An
// unknown id gives an empty string.
QString conversationTitle(ServiceContext& ctx, const QString& conversationId, const QString& viewerId) {
  const auto c = ctx.db.row("SELECT type, name FROM conversations WHERE id = ?", {conversationId});
  if (!c)
    return {};
  if (!c->value("name").toString().trimmed().isEmpty())
    return c->value("name").toString().trimmed();
  QStringList names;
  for (const Row& u : memberRows(ctx.db, conversationId))
    if (c->value("type").toString() != QLatin1String("direct") || u["id"].toString() != viewerId)
      names.append(u["display_name"].toString());
  return names.mid(0, 3).join(QStringLiteral(", "));
}

// The row is a snapshot, so later updates do not show in it. It carries the conversation's columns
// and nothing from the membership.
Row requireConversation(ServiceContext& ctx, const QString& conversationId, const QString& userId,
                        const QString& code) {
  const auto c =
      ctx.db.row("SELECT c.* FROM conversations c JOIN conversation_members m ON m.conversation_id "
                 "= c.id WHERE c.id = ? AND m.user_id = ?",
                 {conversationId, userId});
  if (!c)
    throw notFound(code, "Conversation not found.");
  return *c;
}

// The order is unspecified, so use the result for lookups and sending, not for ranking members.
QStringList conversationMemberIds(Database& db, const QString& conversationId) {
  QStringList out;
  for (const Row& r :
       db.rows("SELECT user_id FROM conversation_members WHERE conversation_id = ?", {conversationId}))
    out.append(r["user_id"].toString());
  return out;
}

QJsonObject conversationSummaryJson(ServiceContext& ctx, const QString& conversationId,
                                    const QString& viewerId) {
  const Row c = *ctx.db.row("SELECT * FROM conversations WHERE id = ?", {conversationId});
  QJsonArray members;
  for (const Row& u : memberRows(ctx.db, conversationId)) {
    QJsonObject m = userBrief(ctx, u);
    // A direct conversation has a NULL owner_id, which reads as an empty string and matches no
    // member, so isOwner is false for both.
    m.insert("isOwner", u["id"].toString() == c["owner_id"].toString());
    members.append(m);
  }
  Q_UNUSED(viewerId);
  // Deleted messages are passed over, so removing the newest one brings the one before it back as
  // lastMessage. With none left, lastMessage and lastMessageAt are null.
  const auto last = ctx.db.row(
      "SELECT m.author_id, m.content, m.created_at, u.display_name FROM conversation_messages m JOIN users u "
      "ON u.id = m.author_id WHERE m.conversation_id = ? AND m.is_deleted = 0 ORDER BY m.seq DESC LIMIT 1",
      {conversationId});
  return {{"id", conversationId},
          {"type", c["type"].toString()},
          {"name", nullableText(c["name"])},
          {"members", members},
          {"lastMessage",
           last ? QJsonValue(QJsonObject{{"authorId", last->value("author_id").toString()},
                                         {"authorDisplayName", last->value("display_name").toString()},
                                         {"content", last->value("content").toString()}})
                : QJsonValue()},
          {"lastMessageAt", last ? QJsonValue(last->value("created_at").toString()) : QJsonValue()},
          {"updatedAt", c["updated_at"].toString()}};
}

// The author's columns get an author_ prefix so that they cannot clash with those of m.*.
// conversationMessageJson reads these aliases, so its row should come from here.
std::optional<Row> loadConversationMessage(Database& db, const QString& messageId) {
  return db.row("SELECT m.*, u.username AS author_username, u.display_name AS author_display_name, "
                "u.avatar_key AS author_avatar_key FROM conversation_messages m JOIN users u ON u.id = "
                "m.author_id WHERE m.id = ?",
                {messageId});
}

// A deleted message keeps its id, author and times, but its content, link preview and reactions
// are emptied, even though the row may still hold them. viewerId matters for the reactions alone.
QJsonObject conversationMessageJson(ServiceContext& ctx, const Row& m, const QString& viewerId) {
  const bool deleted = m["is_deleted"].toBool();
  // Stays JSON null unless a preview is stored and neither deletion nor suppress_link_preview
  // hides it.
  QJsonValue preview;
  if (!deleted && !m["link_preview"].toString().isEmpty() && !m["suppress_link_preview"].toBool())
    preview = QJsonDocument::fromJson(m["link_preview"].toString().toUtf8()).object();
  return {{"id", m["id"].toString()},
          {"conversationId", m["conversation_id"].toString()},
          {"authorId", m["author_id"].toString()},
          {"authorDisplayName", m["author_display_name"].toString()},
          {"authorAvatarUrl", avatarUrlOf(ctx, m["author_avatar_key"])},
          {"authorUsername", m["author_username"].toString()},
          {"content", deleted ? QString() : m["content"].toString()},
          {"createdAt", m["created_at"].toString()},
          {"editedAt", nullable(m["edited_at"])},
          {"pinnedAt", QJsonValue()},
          {"isDeleted", deleted},
          {"replyTo", QJsonValue()},
          {"forwardedFrom", QJsonValue()},
          {"poll", QJsonValue()},
          {"linkPreview", preview},
          {"attachments", QJsonArray()},
          {"reactions", deleted
                            ? QJsonArray()
                            : reactionsJson(ctx, m["id"].toString(), viewerId, ReactionTable::Conversation)}};
}

// payloadFor runs once per member, so a payload can differ by viewer, as message reactions do.
// Someone whose membership row is already gone receives nothing, which is why leave sends to the
// leaver separately.
void sendToConversation(ServiceContext& ctx, const QString& conversationId, const QString& event,
                        const PayloadFor& payloadFor) {
  for (const QString& userId : conversationMemberIds(ctx.db, conversationId))
    ctx.hub.sendToUser(userId, event, payloadFor(userId));
}

void publishConversationUpdated(ServiceContext& ctx, const QString& conversationId) {
  // Holds just the id, so one payload fits all recipients.
  const QJsonObject payload{{"conversationId", conversationId}};
  sendToConversation(ctx, conversationId, "ConversationUpdated", [&](const QString&) { return payload; });
}

void requireDirectMessageAllowed(ServiceContext& ctx, const QString& fromId, const QString& toId,
                                 const QString& blockedCode, const QString& disabledCode) {
  // Comes first, so a block wins over friendship, open messages and an existing conversation.
  if (isBlockedEither(ctx.db, fromId, toId))
    throw forbidden(blockedCode, "One of you has blocked the other.");
  // Only the recipient's setting counts, not the sender's. With allow_dms off, a friend passes,
  // and so does a stranger who already shares a direct conversation; a stranger without one is
  // refused.
  const bool open = ctx.db.scalar("SELECT allow_dms FROM users WHERE id = ?", {toId}).toBool();
  if (!open && !areFriends(ctx.db, fromId, toId) && directConversationId(ctx.db, fromId, toId).isEmpty())
    throw forbidden(disabledCode, "This user takes direct messages from friends only.");
}

// Checks no permission; createDirect calls requireDirectMessageAllowed beforehand. The new row has
// neither name nor owner, and direct_key holds the pair's key, which group rows do not set.
QString ensureDirectConversation(ServiceContext& ctx, const QString& a, const QString& b) {
  const QString existing = directConversationId(ctx.db, a, b);
  if (!existing.isEmpty())
    return existing;
  const QString id = newId();
  const QString now = nowIso();
  Transaction tx(ctx.db);
  ctx.db.exec("INSERT INTO conversations (id, type, name, owner_id, created_at, updated_at, direct_key) "
              "VALUES (?, 'direct', NULL, NULL, ?, ?, ?)",
              {id, now, now, pairKey(a, b)});
  ctx.db.exec("INSERT INTO conversation_members (conversation_id, user_id, joined_at) VALUES (?, ?, ?), (?, "
              "?, ?)",
              {id, a, now, id, b, now});
  tx.commit();
  return id;
}

// Expects a caller that has already established that the author may write here. Returns the id of
// the new message.
QString postConversationMessage(ServiceContext& ctx, const QString& conversationId, const QString& authorId,
                                const NewConversationMessage& m) {
  const QString id = newId();
  const QString now = nowIso();
  {
    Transaction tx(ctx.db);
    // An empty preview is stored as NULL, which conversationMessageJson later turns back into a
    // null linkPreview.
    ctx.db.exec("INSERT INTO conversation_messages (id, conversation_id, author_id, content, created_at, "
                "link_preview, suppress_link_preview) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {id, conversationId, authorId, m.content, now,
                 m.linkPreview.isEmpty()
                     ? QVariant()
                     : QString::fromUtf8(QJsonDocument(m.linkPreview).toJson(QJsonDocument::Compact)),
                 m.suppressLinkPreview});
    // Uses the same timestamp as the message, so the conversation list sorts by the time of the
    // latest post.
    ctx.db.exec("UPDATE conversations SET updated_at = ? WHERE id = ?", {now, conversationId});
    tx.commit();
  }
  // Read back because the JSON needs the author's name and avatar, which the insert does not have.
  // The row was committed just above, so it is there to dereference.
  const Row row = *loadConversationMessage(ctx.db, id);
  // The author is among the recipients, so their other sessions see the message too.
  sendToConversation(ctx, conversationId, "ConversationMessageCreated",
                     [&](const QString& userId) { return conversationMessageJson(ctx, row, userId); });
  const QString authorName = row["author_display_name"].toString();
  const bool direct =
      ctx.db.scalar("SELECT type FROM conversations WHERE id = ?", {conversationId}).toString() == "direct";
  for (const QString& userId : conversationMemberIds(ctx.db, conversationId)) {
    // This skips the notification only: a member who has blocked the author still got the event
    // above. The test goes one way, so a block set by the author does not silence the member.
    if (userId == authorId || hasBlocked(ctx.db, userId, authorId))
      continue;
    NotificationDraft d;
    d.userId = userId;
    d.type = QStringLiteral("conversation_message_received");
    d.actorId = authorId;
    // In an unnamed group of A, B and C, a message from A is announced as "A in A, B, C"; in a
    // direct conversation it is "A sent you a message".
    d.title =
        direct ? QStringLiteral("%1 sent you a message").arg(authorName)
               : QStringLiteral("%1 in %2").arg(authorName, conversationTitle(ctx, conversationId, userId));
    d.body = m.content;
    d.conversationId = conversationId;
    d.conversationMessageId = id;
    createNotification(ctx, d);
  }
  return id;
}

} // namespace murmela::service
