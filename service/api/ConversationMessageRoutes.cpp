/*
 * Serves the messages of conversations: paging, sending, editing, deleting, reporting and
 * reactions. Handlers begin with requireConversation for the caller and then find the message
 * through requireMessageIn or liveMessage, which tie it to that conversation. Sends and edits also
 * pass requireConversationWriteAllowed. Changes are announced with sendToConversation after the
 * rows are written, and where the content depends on the reader it is built anew for each
 * recipient.
 */
#include "Conversations.h"
#include "MessagePaging.h"
#include "MessageWrite.h"
#include "Notifications.h"
#include "Records.h"
#include "Routes.h"
#include "Social.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("messages.request_invalid");
// Counted in UTF-16 units after trimming, and returned as maxLength in the error so that clients
// can show the limit.
constexpr int kMaxContent = 4000;

// A message id from another conversation gets the same answer as an unknown id, so membership in
// one conversation opens no other. Deleted messages are returned as well; callers that must refuse
// them check is_deleted or use liveMessage.
Row requireMessageIn(ServiceContext& ctx, const Row& conversation, const QString& messageId) {
  const auto m = loadConversationMessage(ctx.db, messageId);
  if (!m || m->value("conversation_id").toString() != conversation["id"].toString())
    throw notFound("messages.message_not_found", "Message not found.");
  return *m;
}

QJsonArray toJson(ServiceContext& ctx, const QList<Row>& rows, const QString& viewer) {
  QJsonArray out;
  for (const Row& r : rows)
    out.append(conversationMessageJson(ctx, r, viewer));
  return out;
}

// Left open on purpose, with a trailing space, for callers to append their WHERE. The author_
// aliases keep the user's columns apart from those of m.*.
const QString kSelect = QStringLiteral(
    "SELECT m.*, u.username AS author_username, u.display_name AS author_display_name, u.avatar_key AS "
    "author_avatar_key FROM conversation_messages m JOIN users u ON u.id = m.author_id ");

HttpResponse page(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  const int limit = messageLimitParam(req, "limit", 50, 100);
  const QString before = req.queryValue("before");
  // Paging goes by seq, not by time. With no "before" the largest possible seq stands in, so the
  // page starts at the newest message; otherwise the given message must be in this conversation.
  const qint64 beforeSeq = before.isEmpty() ? std::numeric_limits<qint64>::max()
                                            : requireMessageIn(ctx, c, before)["seq"].toLongLong();
  const auto [rows, hasMore] =
      messagesBefore(ctx.db, kSelect + "WHERE m.conversation_id = ? ", c["id"], beforeSeq, limit);
  // The first row is the oldest one on the page. Its id is what a client sends as "before" to get
  // the next older page; it is null on an empty page.
  return HttpResponse::json(
      QJsonObject{{"messages", toJson(ctx, rows, req.userId)},
                  {"hasMore", hasMore},
                  {"oldestId", rows.isEmpty() ? QJsonValue() : QJsonValue(rows.first()["id"].toString())}});
}

HttpResponse context(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  const qint64 seq = requireMessageIn(ctx, c, req.param("messageId"))["seq"].toLongLong();
  const int before = messageLimitParam(req, "before", 25, 100);
  const int after = messageLimitParam(req, "after", 25, 100);
  // Both halves use the same query and split at the seq of the wanted message; older + rest then
  // reads as one list.
  const QString scoped = kSelect + "WHERE m.conversation_id = ? ";
  const auto [older, hasOlder] = messagesBefore(ctx.db, scoped, c["id"], seq, before);
  const QList<Row> rest = messagesFrom(ctx.db, scoped, c["id"], seq, after);
  return HttpResponse::json(QJsonObject{{"messages", toJson(ctx, older + rest, req.userId)},
                                        {"hasOlder", hasOlder},
                                        {"messageId", req.param("messageId")}});
}

// In a direct conversation a block in either direction stops every message.
void requireMaySend(ServiceContext& ctx, const Row& c, const QString& userId) {
  // Conversations of any other type pass without a look at blocks.
  if (c["type"].toString() != QLatin1String("direct"))
    return;
  for (const QString& other : conversationMemberIds(ctx.db, c["id"].toString()))
    if (other != userId && isBlockedEither(ctx.db, userId, other))
      throw forbidden("messages.direct_message_blocked", "You cannot message this user.");
}

// What every write into a conversation passes, a send as much as an edit: no block across a direct
// conversation, then one hit of the per-user message rate (429 messages.rate_limited).
void requireConversationWriteAllowed(ServiceContext& ctx, const Row& c, const QString& userId) {
  requireMaySend(ctx, c, userId);
  if (const int wait = ctx.messageLimiter.retryAfter(userId))
    throw rateLimited("messages.rate_limited", wait);
}

HttpResponse send(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  // Checked here and again inside requireConversationWriteAllowed. The early check means a blocked
  // sender hears about the block first, not about faults in the text.
  requireMaySend(ctx, c, req.userId);
  const JsonBody body(req, kInvalid);
  NewConversationMessage m;
  m.content = body.optionalString("content").value_or(QString()).trimmed();
  if (m.content.isEmpty())
    throw badRequest("messages.content_required", "The message is empty.");
  if (m.content.size() > kMaxContent)
    throw badRequest("messages.content_invalid", "The message is too long.", {{"maxLength", kMaxContent}});
  m.linkPreview = readLinkPreview(body);
  m.suppressLinkPreview = body.optionalBool("suppressLinkPreview").value_or(false);
  // Comes after the content checks, so an empty or overlong message does not use up a hit of the
  // message rate.
  requireConversationWriteAllowed(ctx, c, req.userId);
  const QString id = postConversationMessage(ctx, c["id"].toString(), req.userId, m);
  // Loaded again by id, so the answer is built from the stored row.
  return HttpResponse::json(conversationMessageJson(ctx, *loadConversationMessage(ctx.db, id), req.userId),
                            201);
}

// The row is read once, but its JSON is built per recipient because it depends on the viewer. The
// message must exist, since the result is dereferenced without a test; call this after the commit
// so that recipients get the stored state.
void publishUpdated(ServiceContext& ctx, const QString& conversationId, const QString& messageId) {
  const Row row = *loadConversationMessage(ctx.db, messageId);
  sendToConversation(ctx, conversationId, "ConversationMessageUpdated",
                     [&](const QString& userId) { return conversationMessageJson(ctx, row, userId); });
}

HttpResponse edit(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  const Row m = requireMessageIn(ctx, c, req.param("messageId"));
  // The author of a deleted message gets the same refusal as someone who is not the author, so
  // deleted text cannot be written back.
  if (m["author_id"].toString() != req.userId || m["is_deleted"].toBool())
    throw forbidden("messages.operation_forbidden", "Only the author can edit a message.");
  const JsonBody body(req, kInvalid);
  const QString content = body.optionalString("content").value_or(QString()).trimmed();
  if (content.isEmpty())
    throw badRequest("messages.content_required", "The message is empty.");
  if (content.size() > kMaxContent)
    throw badRequest("messages.content_invalid", "The message is too long.", {{"maxLength", kMaxContent}});
  requireConversationWriteAllowed(ctx, c, req.userId);
  Transaction tx(ctx.db);
  // edited_at moves only when the text really changes. Sending "hi " for a stored "hi" is trimmed
  // to the same text and leaves no edited mark.
  if (content != m["content"].toString())
    ctx.db.exec("UPDATE conversation_messages SET content = ?, edited_at = ? WHERE id = ?",
                {content, nowIso(), m["id"]});
  // This works in one direction: true hides the preview, while false or an absent value leaves the
  // flag as it is.
  if (body.optionalBool("suppressLinkPreview").value_or(false))
    ctx.db.exec("UPDATE conversation_messages SET suppress_link_preview = 1 WHERE id = ?", {m["id"]});
  tx.commit();
  publishUpdated(ctx, c["id"].toString(), m["id"].toString());
  return HttpResponse::json(
      conversationMessageJson(ctx, *loadConversationMessage(ctx.db, m["id"].toString()), req.userId));
}

HttpResponse remove(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  const Row m = requireMessageIn(ctx, c, req.param("messageId"));
  if (m["author_id"].toString() != req.userId)
    throw forbidden("messages.operation_forbidden", "You cannot delete this message.");
  // A repeated delete succeeds quietly and sends no second event. The author check stands before
  // it, so others are refused in either case.
  if (m["is_deleted"].toBool())
    return HttpResponse::noContent();
  Transaction tx(ctx.db);
  // The row stays and is marked, while its text and preview are wiped, so requireMessageIn can
  // still find it and its seq still works as a paging position.
  ctx.db.exec(
      "UPDATE conversation_messages SET is_deleted = 1, content = '', link_preview = NULL WHERE id = ?",
      {m["id"]});
  ctx.db.exec("DELETE FROM conversation_reactions WHERE message_id = ?", {m["id"]});
  tx.commit();
  const QJsonObject payload{{"conversationId", c["id"].toString()}, {"messageId", m["id"].toString()}};
  // The payload is the same for every recipient, so it is built once and the user id is ignored.
  sendToConversation(ctx, c["id"].toString(), "ConversationMessageDeleted",
                     [&](const QString&) { return payload; });
  return HttpResponse::noContent();
}

HttpResponse report(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  fileReport(ctx, req, requireMessageIn(ctx, c, req.param("messageId")), ReportTable::Conversation);
  return HttpResponse::noContent();
}

// Custom emoji must come from a server the user belongs to.
QString emojiKey(ServiceContext& ctx, const QString& userId, const QString& custom, const QString& unicode) {
  // A custom id wins when both kinds are sent. The prefix keeps the two kinds apart in one column,
  // as in "custom:42" and "unicode:👍".
  if (!custom.isEmpty()) {
    if (!ctx.db.exists(
            "SELECT 1 FROM emojis e JOIN members m ON m.server_id = e.server_id WHERE e.id = ? AND "
            "m.user_id = ?",
            {custom, userId}))
      throw badRequest("reaction_roles.emoji_key_invalid", "Unknown emoji.");
    return QStringLiteral("custom:") + custom;
  }
  const QString e = unicode.trimmed();
  // Counted in UTF-16 units, which leaves room for emoji joined from several code points.
  if (e.isEmpty() || e.size() > 32)
    throw badRequest("reaction_roles.emoji_key_invalid", "An emoji is required.");
  return QStringLiteral("unicode:") + e;
}

QString keyFromBody(ServiceContext& ctx, const HttpRequest& req) {
  const JsonBody body(req, kInvalid);
  return emojiKey(ctx, req.userId, body.optionalString("customEmojiId").value_or(QString()),
                  body.optionalString("unicodeEmoji").value_or(QString()));
}

// Used by the reaction handlers, for which a deleted message counts as missing. edit and remove
// call requireMessageIn instead, because they give deleted messages answers of their own.
Row liveMessage(ServiceContext& ctx, const Row& c, const QString& id) {
  const Row m = requireMessageIn(ctx, c, id);
  if (m["is_deleted"].toBool())
    throw notFound("messages.message_not_found", "Message not found.");
  return m;
}

// Call this after the change to the reactions is stored. It tells every recipient the new state as
// seen by that user, then returns the same data as seen by the caller.
HttpResponse reactionsAnswer(ServiceContext& ctx, const Row& c, const QString& messageId,
                             const QString& viewer) {
  sendToConversation(
      ctx, c["id"].toString(), "ConversationMessageReactionUpdated", [&](const QString& userId) {
        return QJsonObject{{"conversationId", c["id"].toString()},
                           {"messageId", messageId},
                           {"reactions", reactionsJson(ctx, messageId, userId, ReactionTable::Conversation)}};
      });
  return HttpResponse::json(
      QJsonObject{{"reactions", reactionsJson(ctx, messageId, viewer, ReactionTable::Conversation)}});
}

HttpResponse addReaction(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  // A block in a direct conversation stops reactions as it stops messages. removeReaction makes no
  // such check, so an earlier reaction can still be taken back.
  requireMaySend(ctx, c, req.userId);
  const Row m = liveMessage(ctx, c, req.param("messageId"));
  const QString key = keyFromBody(ctx, req);
  // An ignored insert affects no rows, so repeating a reaction leaves added false and does not
  // notify the author a second time.
  const bool added =
      ctx.db
          .exec("INSERT OR IGNORE INTO conversation_reactions (message_id, user_id, emoji_key, "
                "created_at) VALUES (?, ?, ?, ?)",
                {m["id"], req.userId, key, nowIso()})
          .numRowsAffected() > 0;
  const QString authorId = m["author_id"].toString();
  // No notice goes to authors who react to their own message or who have blocked the reacting
  // user. The second case matters outside direct conversations, where requireMaySend lets blocked
  // users through.
  if (added && authorId != req.userId && !hasBlocked(ctx.db, authorId, req.userId)) {
    NotificationDraft d;
    d.userId = authorId;
    d.type = QStringLiteral("conversation_message_reacted");
    d.actorId = req.userId;
    d.title = QStringLiteral("%1 reacted to your message")
                  .arg(ctx.db.scalar("SELECT display_name FROM users WHERE id = ?", {req.userId}).toString());
    d.body = m["content"].toString();
    d.conversationId = c["id"].toString();
    d.conversationMessageId = m["id"].toString();
    createNotification(ctx, d);
  }
  return reactionsAnswer(ctx, c, m["id"].toString(), req.userId);
}

HttpResponse removeReaction(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  const Row m = liveMessage(ctx, c, req.param("messageId"));
  // Deleting a reaction that is not there is no error; the caller still gets the current list.
  ctx.db.exec("DELETE FROM conversation_reactions WHERE message_id = ? AND user_id = ? AND emoji_key = ?",
              {m["id"], req.userId, keyFromBody(ctx, req)});
  return reactionsAnswer(ctx, c, m["id"].toString(), req.userId);
}

// Only the author clears every reaction on a message of a conversation.
HttpResponse clearReactions(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  const Row m = liveMessage(ctx, c, req.param("messageId"));
  if (m["author_id"].toString() != req.userId)
    throw forbidden("messages.operation_forbidden", "Only the author can clear reactions here.");
  ctx.db.exec("DELETE FROM conversation_reactions WHERE message_id = ?", {m["id"]});
  // Called for its event; its response is dropped in favour of an empty answer.
  reactionsAnswer(ctx, c, m["id"].toString(), req.userId);
  return HttpResponse::noContent();
}

HttpResponse reactionDetails(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  const Row m = liveMessage(ctx, c, req.param("messageId"));
  const QString custom = req.queryValue("customEmojiId");
  const QString unicode = req.queryValue("unicodeEmoji");
  const bool filtered = !custom.isEmpty() || !unicode.isEmpty();
  // Builds the same form of key as emojiKey, trimming included, so it can be compared with the
  // stored one. Nothing is checked here: an unknown emoji matches no reaction and gives an empty
  // list.
  const QString only =
      filtered ? (custom.isEmpty() ? "unicode:" + unicode.trimmed() : "custom:" + custom) : QString();
  QJsonArray out;
  // Starts from the reaction summary and adds the users to each entry, with one query per emoji
  // that passes the filter.
  for (const QJsonValue& v :
       reactionsJson(ctx, m["id"].toString(), req.userId, ReactionTable::Conversation)) {
    QJsonObject r = v.toObject();
    if (filtered && storedReactionKey(r) != only)
      continue;
    QJsonArray users;
    // Ordered by the time of the reaction, so the first to react comes first.
    for (const Row& u :
         ctx.db.rows("SELECT u.* FROM conversation_reactions r JOIN users u ON u.id = r.user_id "
                     "WHERE r.message_id = ? AND r.emoji_key = ? ORDER BY r.created_at",
                     {m["id"], storedReactionKey(r)})) {
      QJsonObject entry = userBrief(ctx, u);
      // The user's status is taken out of the brief before it goes into the list.
      entry.remove("status");
      entry.insert("isCurrentUser", u["id"].toString() == req.userId);
      users.append(entry);
    }
    r.insert("users", users);
    out.append(r);
  }
  return HttpResponse::json(QJsonObject{{"reactions", out}});
}

} // namespace

void registerConversationMessageRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    // ctx is held by reference and must outlive the router; fn is copied because it ends with the
    // call to route.
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  route("GET", "/api/conversations/{id}/messages", page);
  route("POST", "/api/conversations/{id}/messages", send);
  route("GET", "/api/conversations/{id}/messages/{messageId}/context", context);
  route("PATCH", "/api/conversations/{id}/messages/{messageId}", edit);
  route("DELETE", "/api/conversations/{id}/messages/{messageId}", remove);
  route("POST", "/api/conversations/{id}/messages/{messageId}/report", report);
  route("DELETE", "/api/conversations/{id}/messages/{messageId}/reactions", clearReactions);
  route("GET", "/api/conversations/{id}/messages/{messageId}/reactions/details", reactionDetails);
  route("PUT", "/api/conversations/{id}/messages/{messageId}/reactions/me", addReaction);
  route("DELETE", "/api/conversations/{id}/messages/{messageId}/reactions/me", removeReaction);
}

} // namespace murmela::service
