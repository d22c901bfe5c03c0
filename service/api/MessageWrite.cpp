/*
 * Holds the checks that a write into a channel passes and the step that stores the message. A
 * refusal leaves as a thrown API error, so a caller runs the checks one after another and goes on
 * to postMessage when none threw. postMessage checks neither permissions nor content and stores
 * what it is handed. It commits the rows first and announces them afterwards. Reports on channel
 * messages and on conversation messages share one function and differ only in the table they use.
 */
#include "MessageWrite.h"

#include "Events.h"
#include "Records.h"
#include "core/Clock.h"
#include "http/ApiError.h"

#include <QJsonDocument>
#include <QUrl>

namespace murmela::service {

// The result is either empty or holds all five keys, with null for those the client left out.
QJsonObject readLinkPreview(const JsonBody& body) {
  const auto preview = body.optionalObject("linkPreview");
  if (!preview)
    return {};
  QJsonObject out;
  for (const char* key : {"url", "siteName", "title", "description", "imageUrl"}) {
    const QJsonValue v = preview->value(key);
    // Missing and null fields pass here, even for url, which the check after the loop catches. The
    // length counts UTF-16 units: 2048 passes, 2049 does not.
    if (!v.isUndefined() && !v.isNull() && (!v.isString() || v.toString().size() > 2048))
      body.invalid("linkPreview");
    // QJsonObject::insert removes the key when given an undefined value, so a missing field is
    // turned into an explicit null.
    out.insert(key, v.isString() ? v : QJsonValue());
  }
  const QUrl url(out.value("url").toString());
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    body.invalid("linkPreview");
  return out;
}

namespace {

// A user without a member row passes, so membership must be settled elsewhere. The timeout is
// compared as text, which follows time order as long as both sides share one UTC format. NULL
// reads as an empty string and sorts before now, and an expired timeout stops counting without
// being cleared.
void requireNotSilenced(ServiceContext& ctx, const ChannelScope& scope, const QString& userId) {
  const auto member =
      ctx.db.row("SELECT is_text_muted, timed_out_until FROM members WHERE server_id = ? AND user_id = ?",
                 {scope.server.serverId, userId});
  if (member &&
      (member->value("is_text_muted").toBool() || member->value("timed_out_until").toString() > nowIso()))
    throw forbidden("messages.send_blocked", "You cannot send messages here right now.");
}

} // namespace

void requireCanSend(ServiceContext& ctx, const ChannelScope& scope, const QString& userId) {
  if (scope.channel["type"].toString() != QLatin1String("text"))
    throw badRequest("messages.request_invalid", "Messages go to text channels.");
  requireChannelPermission(scope, Permission::SendMessages);
  requireNotSilenced(ctx, scope, userId);
}

void requireWriteAllowed(ServiceContext& ctx, const ChannelScope& scope, const QString& userId) {
  requireNotSilenced(ctx, scope, userId);
  const ServerAccess serverAccess = scope.server.access();
  const ChannelAccess channelAccess = scope.access();
  const int slowmode = scope.channel["slowmode_seconds"].toInt();
  // The window runs from the last new message only, so an edit never restarts it.
  if (slowmode > 0 && !canManageMessages(&serverAccess, &channelAccess, userId)) {
    const QVariant last =
        ctx.db.scalar("SELECT MAX(created_at) FROM messages WHERE channel_id = ? AND author_id = ?",
                      {scope.channelId, userId});
    if (!last.isNull()) {
      // With a slow mode of 30 and the last message 12 seconds ago, wait is 18. At 30 seconds it
      // is 0 and the write passes.
      const qint64 wait = slowmode - parseIso(last.toString()).secsTo(QDateTime::currentDateTimeUtc());
      if (wait > 0)
        throw rateLimited("messages.slowmode_rate_limited", int(wait));
    }
  }
  // Comes last, so a write refused for silence or slow mode never reaches the limiter.
  if (const int wait = ctx.messageLimiter.retryAfter(userId))
    throw rateLimited("messages.rate_limited", wait);
}

// A message of another channel gets the same 404 as one that does not exist.
Row requireMessage(ServiceContext& ctx, const ChannelScope& scope, const QString& messageId) {
  const auto row = loadMessageRow(ctx.db, messageId);
  if (!row || row->value("channel_id").toString() != scope.channelId)
    throw notFound("messages.message_not_found", "Message not found.");
  return *row;
}

void fileReport(ServiceContext& ctx, const HttpRequest& req, const Row& message, ReportTable table) {
  // The table name is fixed by the caller's enum, never taken from input.
  const QString reports =
      table == ReportTable::Channel ? QStringLiteral("reports") : QStringLiteral("conversation_reports");
  if (message["author_id"].toString() == req.userId)
    throw badRequest("messages.self_report_forbidden", "You cannot report your own message.");
  const JsonBody body(req, QStringLiteral("messages.request_invalid"));
  // Trimmed before it is measured, so surrounding blanks do not count towards the 500, and a
  // reason of blanks alone is stored as NULL.
  const QString reason = body.optionalString("reason").value_or(QString()).trimmed();
  if (reason.size() > 500)
    throw badRequest("messages.report_reason_too_long", "The report reason must be 500 characters or fewer.",
                     {{"maxLength", 500}});
  if (ctx.db.exists("SELECT 1 FROM " + reports + " WHERE message_id = ? AND reporter_id = ?",
                    {message["id"], req.userId}))
    throw conflict("messages.report_already_exists", "You already reported this message.");
  ctx.db.exec("INSERT INTO " + reports +
                  " (id, message_id, reporter_id, reason, created_at) VALUES (?, ?, ?, ?, ?)",
              {newId(), message["id"], req.userId, reason.isEmpty() ? QVariant() : reason, nowIso()});
}

QString postMessage(ServiceContext& ctx, const ChannelScope& scope, const QString& authorId,
                    const NewMessage& m) {
  const QString id = newId();
  const QString now = nowIso();
  {
    // Message, attachments and poll commit together, so no reader finds a message whose poll or
    // files are still to come.
    Transaction tx(ctx.db);
    // Both forwarded columns hang on the channel name: without it the author name is stored as
    // NULL even if it was set.
    ctx.db.exec("INSERT INTO messages (id, channel_id, author_id, content, created_at, reply_to_id, "
                "forwarded_channel_name, forwarded_author_name, link_preview, suppress_link_preview) VALUES "
                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {id, scope.channelId, authorId, m.content, now,
                 m.replyToId.isEmpty() ? QVariant() : m.replyToId,
                 m.forwardedChannelName.isEmpty() ? QVariant() : m.forwardedChannelName,
                 m.forwardedChannelName.isEmpty() ? QVariant() : m.forwardedAuthorName,
                 m.linkPreview.isEmpty()
                     ? QVariant()
                     : QString::fromUtf8(QJsonDocument(m.linkPreview).toJson(QJsonDocument::Compact)),
                 m.suppressLinkPreview});
    for (int i = 0; i < m.attachments.size(); ++i) {
      const auto& f = m.attachments.at(i);
      ctx.db.exec("INSERT INTO attachments (id, message_id, object_key, file_name, content_type, size_bytes, "
                  "position) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {newId(), id, f.objectKey, f.fileName, f.contentType, f.size, i});
    }
    if (m.poll) {
      const QString pollId = newId();
      // Hours may be fractional: 0.5 gives 1800 seconds. Zero or less leaves closes_at NULL.
      const QVariant closes =
          m.poll->durationHours > 0
              ? QVariant(
                    isoTime(QDateTime::currentDateTimeUtc().addSecs(qint64(m.poll->durationHours * 3600))))
              : QVariant();
      ctx.db.exec(
          "INSERT INTO polls (id, message_id, question, multiple_choice, closes_at) VALUES (?, ?, ?, ?, ?)",
          {pollId, id, m.poll->question, m.poll->multipleChoice, closes});
      for (int i = 0; i < m.poll->options.size(); ++i)
        ctx.db.exec("INSERT INTO poll_options (id, poll_id, label, position) VALUES (?, ?, ?, ?)",
                    {newId(), pollId, m.poll->options.at(i), i});
    }
    tx.commit();
  }
  // Runs after the commit, so a client that fetches the message on this event finds it.
  publishMessageEvent(ctx, scope.server.serverId, scope.channelId, id, "NewMessage");
  if (const auto row = loadMessageRow(ctx.db, id))
    notifyForMessage(ctx, scope, *row);
  return id;
}

} // namespace murmela::service
