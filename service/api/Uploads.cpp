/*
 * Handles both ends of an upload in the uploads table. Creating a session checks the declared
 * name, type and size, inserts a row and returns the signed form fields for the storage endpoint.
 * Once the bytes are stored, taking the upload matches the row to its user, purpose and scope and
 * marks it consumed. The same rules must be given at both ends, or the row will not be found.
 */
#include "Uploads.h"

#include "Records.h"
#include "core/Clock.h"

namespace murmela::service {

QJsonObject createUploadSession(ServiceContext& ctx, const QString& userId, const UploadRules& rules,
                                const JsonBody& body) {
  const QString fileName = body.optionalString("fileName").value_or(QString()).trimmed();
  // Attachments report their own error code for a bad file name; the other kinds use the code from
  // their rules.
  if (fileName.isEmpty() || fileName.size() > 255 || fileName.contains(QLatin1Char('/')) ||
      fileName.contains(QLatin1Char('\\')) || fileName.contains(QChar(0)))
    throw badRequest(rules.kind == QLatin1String("attachment") ? "messages.attachment_file_name_invalid"
                                                               : rules.invalidCode,
                     "The file name is not valid.");
  // Lowercased before the prefix test, so "Image/PNG" is accepted as an image and recorded as
  // "image/png".
  const QString contentType = body.optionalString("contentType").value_or(QString()).trimmed().toLower();
  // An absent size becomes -1 and fails the next size check just as 0 does. That check also
  // refuses fractions: 10.5 is cut to 10 and no longer equals itself.
  const double size = body.optionalNumber("size").value_or(-1);
  if (contentType.isEmpty() || contentType.size() > 127 || contentType.contains(QLatin1Char('\n')) ||
      (rules.imagesOnly && !contentType.startsWith(QLatin1String("image/"))))
    throw badRequest(rules.invalidCode, "The file type is not accepted.");
  if (size <= 0 || size != qint64(size))
    throw badRequest(rules.invalidCode, "The file size is not valid.");
  if (size > ctx.config.maxUploadBytes)
    throw ApiError(413, rules.invalidCode, "The file is too large.",
                   {{"maxBytes", double(ctx.config.maxUploadBytes)}});
  // The kind is the first part of the key, and the /files and /media routes rebuild the key from
  // their path in the same form.
  const QString key = rules.kind + QLatin1Char('/') + newId();
  // One expiry goes into both the row and the signed fields, so the two agree.
  const qint64 expires = nowSeconds() + ctx.config.uploadPolicySeconds;
  ctx.db.exec(
      "INSERT INTO uploads (object_key, owner_id, purpose, scope_id, file_name, content_type, max_size, "
      "expires_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {key, userId, rules.kind, rules.scopeId, fileName, contentType, qint64(size),
       isoTime(QDateTime::fromSecsSinceEpoch(expires)), nowIso()});
  QJsonObject session{{"uploadUrl", ctx.publicUrl + QStringLiteral("/storage/upload")},
                      {"fields", ctx.signer.uploadFields(key, contentType, qint64(size), expires)},
                      {"objectKey", key}};
  if (rules.kind == QLatin1String("attachment"))
    session.insert("publicUrl", attachmentUrl(ctx, key));
  else
    session.insert("publicUrl", mediaUrl(ctx, key));
  return session;
}

Row takeUpload(ServiceContext& ctx, const QString& userId, const UploadRules& rules,
               const QString& objectKey) {
  // A row matches only if its file has arrived and it was not taken before. Another user's key, a
  // wrong purpose and a second use all give the same error.
  const auto upload =
      ctx.db.row("SELECT * FROM uploads WHERE object_key = ? AND owner_id = ? AND purpose = ? AND "
                 "COALESCE(scope_id, '') = ? AND stored_size IS NOT NULL AND consumed = 0",
                 {objectKey, userId, rules.kind, rules.scopeId});
  if (!upload)
    throw badRequest(rules.invalidCode, "The upload was not found or is already used.",
                     {{"objectKey", objectKey}});
  // The returned row was read before this update, so it still shows consumed as 0. Run this in one
  // transaction with the change that uses the upload, or a later failure leaves it spent.
  ctx.db.exec("UPDATE uploads SET consumed = 1 WHERE object_key = ?", {objectKey});
  return *upload;
}

} // namespace murmela::service
