/*
 * Covers the life of a channel message: paging, context around a message, sending, editing,
 * deleting, searching, and access to attachments and old revisions. Attachments take two steps:
 * the client opens an upload session, then names the finished upload by its object key when it
 * sends. Writes validate the request first, ask whether the user may write in the channel, and
 * then change the database in a transaction. Ids from the client are resolved within the channel
 * of the route, and their seq gives the position for paging and search.
 */
#include "Events.h"
#include "MessagePaging.h"
#include "MessageWrite.h"
#include "Records.h"
#include "Routes.h"
#include "Uploads.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"

#include <QUrl>

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("messages.request_invalid");
// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic
// plane, such as most emoji, counts as two.
constexpr int kMaxContent = 4000;
constexpr int kMaxAttachments = 10;

// The gate for the reading routes here: the channel must be open to the user, and its message
// history must be readable.
ChannelScope readableChannel(ServiceContext& ctx, const HttpRequest& req) {
  ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  requireChannelPermission(scope, Permission::ReadMessageHistory);
  return scope;
}

QJsonArray toJson(ServiceContext& ctx, const QList<Row>& rows, const QString& viewer) {
  QJsonArray out;
  for (const Row& r : rows)
    out.append(messageJson(ctx, r, viewer));
  return out;
}

// Translates a message id into its position. requireMessage ties the id to the channel, so an id
// cannot serve as a position in a different one.
qint64 seqOf(ServiceContext& ctx, const ChannelScope& scope, const QString& messageId) {
  return requireMessage(ctx, scope, messageId)["seq"].toLongLong();
}

HttpResponse page(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = readableChannel(ctx, req);
  const int limit = messageLimitParam(req, "limit", 50, 100);
  const QString before = req.queryValue("before");
  // Without `before` the bound is the largest qint64, so the query starts at the newest message.
  const qint64 beforeSeq = before.isEmpty() ? std::numeric_limits<qint64>::max() : seqOf(ctx, scope, before);
  const auto [rows, hasMore] =
      messagesBefore(ctx.db, messageSelect() + "WHERE m.channel_id = ? ", scope.channelId, beforeSeq, limit);
  // Rows arrive oldest first, so the first one is the oldest. A client passes oldestId back as
  // `before` to get the page that precedes this one; it is null for an empty page.
  return HttpResponse::json(
      QJsonObject{{"messages", toJson(ctx, rows, req.userId)},
                  {"hasMore", hasMore},
                  {"oldestId", rows.isEmpty() ? QJsonValue() : QJsonValue(rows.first()["id"].toString())}});
}

HttpResponse context(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = readableChannel(ctx, req);
  const qint64 seq = seqOf(ctx, scope, req.param("messageId"));
  const int before = messageLimitParam(req, "before", 25, 100);
  const int after = messageLimitParam(req, "after", 25, 100);
  const QString scoped = messageSelect() + "WHERE m.channel_id = ? ";
  // The two queries meet at the anchor without overlap: the older part stops below its seq, the
  // rest begins with it. With the defaults this gives up to 25 + 1 + 25 = 51 messages in ascending
  // order.
  const auto [older, hasOlder] = messagesBefore(ctx.db, scoped, scope.channelId, seq, before);
  const QList<Row> rest = messagesFrom(ctx.db, scoped, scope.channelId, seq, after);
  return HttpResponse::json(QJsonObject{{"messages", toJson(ctx, older + rest, req.userId)},
                                        {"hasOlder", hasOlder},
                                        {"messageId", req.param("messageId")}});
}

// Checks the text, reply target, attachment keys and poll before the transaction starts, so a
// malformed request is refused before any upload is taken.
HttpResponse send(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  requireCanSend(ctx, scope, req.userId);
  const JsonBody body(req, kInvalid);

  NewMessage m;
  m.content = body.optionalString("content").value_or(QString()).trimmed();
  if (m.content.size() > kMaxContent)
    throw badRequest("messages.content_invalid", "The message is too long.", {{"maxLength", kMaxContent}});
  m.replyToId = body.optionalString("replyToMessageId").value_or(QString());
  // A reply must stay in the channel: the target is looked up by id and channel together.
  if (!m.replyToId.isEmpty() && !ctx.db.exists("SELECT 1 FROM messages WHERE id = ? AND channel_id = ?",
                                               {m.replyToId, scope.channelId}))
    throw notFound("messages.reply_target_not_found", "The message you reply to does not exist.");
  m.linkPreview = readLinkPreview(body);
  m.suppressLinkPreview = body.optionalBool("suppressLinkPreview").value_or(false);

  const QJsonArray files = body.optionalArray("attachments").value_or(QJsonArray());
  if (files.size() > kMaxAttachments)
    throw badRequest("messages.attachment_limit_exceeded", "Too many attachments.",
                     {{"max", kMaxAttachments}});
  // Finds repeated object keys up front, so one upload cannot become two attachments of the
  // message.
  QSet<QString> keys;
  for (const QJsonValue& v : files) {
    const JsonBody f(v.toObject(), kInvalid);
    const QString key = f.requiredString("objectKey", "messages.attachment_upload_invalid");
    if (keys.contains(key))
      throw badRequest("messages.attachment_duplicate", "The same upload is attached twice.");
    keys.insert(key);
  }
  if (const auto poll = body.optionalObject("poll")) {
    if (!files.isEmpty())
      throw badRequest("messages.poll_with_attachment_unsupported", "A poll cannot carry attachments.");
    const JsonBody p(*poll, "messages.poll_invalid");
    NewMessage::Poll data;
    data.question = p.requiredString("question", "messages.poll_invalid");
    // Blank options are dropped and long ones cut to 100 characters before they are counted. The
    // list "Yes", " ", "No" gives two options and passes; "Yes", " " gives one and fails.
    for (const QString& o : p.stringList("options"))
      if (!o.trimmed().isEmpty())
        data.options.append(o.trimmed().left(100));
    data.multipleChoice = p.optionalBool("multipleChoice").value_or(false);
    data.durationHours = p.optionalNumber("durationHours").value_or(0);
    // The longest duration is 24 * 32 = 768 hours, and a missing one counts as 0.
    if (data.question.size() > 300 || data.options.size() < 2 || data.options.size() > 10 ||
        data.durationHours < 0 || data.durationHours > 24 * 32)
      throw badRequest("messages.poll_invalid", "The poll is not valid.");
    m.poll = data;
  }
  // The text was trimmed above, so a message of spaces alone is empty and needs an attachment or a
  // poll.
  if (m.content.isEmpty() && files.isEmpty() && !m.poll)
    throw badRequest("messages.content_required", "The message is empty.");

  requireWriteAllowed(ctx, scope, req.userId);

  Transaction tx(ctx.db);
  // The same values as in uploadSession, so sending claims uploads under the purpose and channel
  // they were opened for.
  const UploadRules rules{"attachment", scope.channelId, "messages.attachment_upload_invalid", false};
  for (const QJsonValue& v : files) {
    const QJsonObject f = v.toObject();
    // Uploads are taken inside the transaction that posts the message, and a bad file name further
    // down throws before the commit.
    const Row upload = takeUpload(ctx, req.userId, rules, f.value("objectKey").toString());
    QString fileName = f.value("fileName").toString().trimmed();
    if (fileName.isEmpty())
      fileName = upload["file_name"].toString();
    if (fileName.size() > 255 || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
      throw badRequest("messages.attachment_file_name_invalid", "The file name is not valid.");
    // Key, content type and size come from the upload record and not from the request; just the
    // display name can be chosen by the client.
    m.attachments.append({upload["object_key"].toString(), fileName, upload["content_type"].toString(),
                          upload["stored_size"].toLongLong()});
  }
  const QString id = postMessage(ctx, scope, req.userId, m);
  tx.commit();
  // Loaded again by id so that the response has the same shape as a message read from history.
  return HttpResponse::json(messageJson(ctx, *loadMessageRow(ctx.db, id), req.userId), 201);
}

// Editing is reserved for the author; the right to manage messages, which is enough to delete,
// does not help here.
HttpResponse edit(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  const Row message = requireMessage(ctx, scope, req.param("messageId"));
  if (message["author_id"].toString() != req.userId || message["is_deleted"].toBool())
    throw forbidden("messages.operation_forbidden", "Only the author can edit a message.");
  const JsonBody body(req, kInvalid);
  const QString content = body.optionalString("content").value_or(QString()).trimmed();
  if (content.size() > kMaxContent)
    throw badRequest("messages.content_invalid", "The message is too long.", {{"maxLength", kMaxContent}});
  // Empty text, which includes a missing content field, is accepted if an attachment or a poll
  // still gives the message something to show.
  if (content.isEmpty() &&
      !ctx.db.exists("SELECT 1 FROM attachments WHERE message_id = ?", {message["id"]}) &&
      !ctx.db.exists("SELECT 1 FROM polls WHERE message_id = ?", {message["id"]}))
    throw badRequest("messages.content_required", "The message is empty.");
  requireWriteAllowed(ctx, scope, req.userId);
  Transaction tx(ctx.db);
  // The old text is saved as a revision before it is overwritten. If the text is unchanged,
  // neither a revision nor a new edited_at is written.
  if (content != message["content"].toString()) {
    ctx.db.exec("INSERT INTO message_revisions (id, message_id, content, captured_at) VALUES (?, ?, ?, ?)",
                {newId(), message["id"], message["content"], nowIso()});
    ctx.db.exec("UPDATE messages SET content = ?, edited_at = ? WHERE id = ?",
                {content, nowIso(), message["id"]});
  }
  // This sets the flag and never clears it: false or a missing value leaves the stored one as it
  // is.
  if (body.optionalBool("suppressLinkPreview").value_or(false))
    ctx.db.exec("UPDATE messages SET suppress_link_preview = 1 WHERE id = ?", {message["id"]});
  tx.commit();
  publishMessageEvent(ctx, scope.server.serverId, scope.channelId, message["id"].toString(),
                      "MessageUpdated");
  return HttpResponse::json(messageJson(ctx, *loadMessageRow(ctx.db, message["id"].toString()), req.userId));
}

HttpResponse remove(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  const Row message = requireMessage(ctx, scope, req.param("messageId"));
  const ServerAccess s = scope.server.access();
  const ChannelAccess c = scope.access();
  if (message["author_id"].toString() != req.userId && !canManageMessages(&s, &c, req.userId))
    throw forbidden("messages.operation_forbidden", "You cannot delete this message.");
  // Deleting twice succeeds quietly: the second call writes nothing and publishes no event.
  if (message["is_deleted"].toBool())
    return HttpResponse::noContent();
  Transaction tx(ctx.db);
  // A tombstone: the row keeps its place in history, its content and extras go.
  ctx.db.exec(
      "UPDATE messages SET is_deleted = 1, content = '', pinned_at = NULL, link_preview = NULL WHERE id = ?",
      {message["id"]});
  // Table names cannot be bound as SQL parameters, so they are put into the text, and they come
  // from this fixed list alone. Dropping the revisions matters because they still hold the earlier
  // text.
  for (const char* table : {"attachments", "reactions", "polls", "message_revisions"})
    ctx.db.exec(QStringLiteral("DELETE FROM %1 WHERE message_id = ?").arg(QLatin1String(table)),
                {message["id"]});
  tx.commit();
  publishMessageDeleted(ctx, scope.server.serverId, scope.channelId, message["id"].toString());
  return HttpResponse::noContent();
}

// Finds text anywhere in the messages of one channel, newest first, optionally narrowed to an
// author or to messages older than a given one.
HttpResponse search(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = readableChannel(ctx, req);
  const QString q = req.queryValue("q").trimmed();
  if (q.size() < 2)
    throw badRequest("messages.search_query_too_short", "Search needs at least 2 characters.",
                     {{"minLength", 2}});
  if (q.size() > 200)
    throw badRequest(kInvalid, "The search text is too long.");
  const int limit = messageLimitParam(req, "limit", 25, 100);
  QString pattern = q;
  // Makes LIKE wildcards in the user's text match literally. The backslash goes first, otherwise
  // the ones added for % and _ would be doubled. The text 50% becomes 50\% and is bound as %50\%%.
  pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
      .replace(QLatin1Char('%'), QLatin1String("\\%"))
      .replace(QLatin1Char('_'), QLatin1String("\\_"));
  QString sql =
      messageSelect() + "WHERE m.channel_id = ? AND m.is_deleted = 0 AND m.content LIKE ? ESCAPE '\\'";
  // The binds are positional, so each optional condition must append its placeholder and its value
  // together, with the limit last.
  QVariantList binds{scope.channelId, QLatin1Char('%') + pattern + QLatin1Char('%')};
  if (const QString author = req.queryValue("authorId"); !author.isEmpty()) {
    sql += " AND m.author_id = ?";
    binds << author;
  }
  if (const QString before = req.queryValue("beforeMessageId"); !before.isEmpty()) {
    sql += " AND m.seq < ?";
    binds << seqOf(ctx, scope, before);
  }
  sql += " ORDER BY m.seq DESC LIMIT ?";
  binds << limit + 1;
  QList<Row> rows = ctx.db.rows(sql, binds);
  // The surplus row only shows that older matches exist. Once it is dropped, the last row is the
  // oldest on the page, and its id continues the search.
  const bool more = rows.size() > limit;
  if (more)
    rows.removeLast();
  QJsonArray items;
  for (const Row& r : rows)
    items.append(QJsonObject{{"message", messageJson(ctx, r, req.userId)},
                             {"excerpt", r["content"].toString().left(200)}});
  return HttpResponse::json(
      QJsonObject{{"messages", items},
                  {"beforeMessageId", more ? QJsonValue(rows.last()["id"].toString()) : QJsonValue()}});
}

// Opening an upload needs the same right to send as the message itself, so the session is refused
// early to users who could not attach the file.
HttpResponse uploadSession(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = requireChannel(ctx, req.param("id"), req.userId);
  requireCanSend(ctx, scope, req.userId);
  const UploadRules rules{"attachment", scope.channelId, "messages.attachment_upload_invalid", false};
  return HttpResponse::json(createUploadSession(ctx, req.userId, rules, JsonBody(req, kInvalid)));
}

HttpResponse accessUrl(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = readableChannel(ctx, req);
  const Row message = requireMessage(ctx, scope, req.param("messageId"));
  // The attachment must belong to the message, which in turn was found in a channel the user can
  // read. An attachment id from elsewhere ends as not found.
  const QVariant key = ctx.db.scalar("SELECT object_key FROM attachments WHERE id = ? AND message_id = ?",
                                     {req.param("attachmentId"), message["id"]});
  if (key.isNull())
    throw notFound("messages.attachment_not_found", "Attachment not found.");
  return HttpResponse::json(QJsonObject{{"url", attachmentUrl(ctx, key.toString())}});
}

// Returns the replaced texts, oldest first. The current text is not among them, because edit
// stores a revision just when it overwrites one.
HttpResponse revisions(ServiceContext& ctx, HttpRequest& req) {
  const ChannelScope scope = readableChannel(ctx, req);
  const Row message = requireMessage(ctx, scope, req.param("messageId"));
  QJsonArray out;
  for (const Row& r : ctx.db.rows("SELECT * FROM message_revisions WHERE message_id = ? ORDER BY captured_at",
                                  {message["id"]}))
    out.append(QJsonObject{{"id", r["id"].toString()},
                           {"capturedAt", r["captured_at"].toString()},
                           {"content", r["content"].toString()}});
  return HttpResponse::json(out);
}

} // namespace

void registerMessageRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  // Wraps a handler for signed-in users. The function pointer is copied into the route, while ctx
  // is held by reference and must outlive the router.
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  route("GET", "/api/channels/{id}/messages", page);
  route("POST", "/api/channels/{id}/messages", send);
  route("GET", "/api/channels/{id}/messages/search", search);
  route("GET", "/api/channels/{id}/messages/{messageId}/context", context);
  route("PATCH", "/api/channels/{id}/messages/{messageId}", edit);
  route("DELETE", "/api/channels/{id}/messages/{messageId}", remove);
  route("GET", "/api/channels/{id}/messages/{messageId}/revisions", revisions);
  route("POST", "/api/channels/{id}/messages/attachments/upload-session", uploadSession);
  route("GET", "/api/channels/{id}/messages/{messageId}/attachments/{attachmentId}/access-url", accessUrl);
}

} // namespace murmela::service
