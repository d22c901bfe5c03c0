/*
 * Takes posted files into object storage and serves them back over HTTP. An upload is accepted on
 * its signed policy alone, matched to a row in the uploads table and stored once. Reads need that
 * row to be consumed, which happens when another endpoint takes the upload. Attachments are then
 * served through signed links under /files, and the other kinds openly under /media.
 */
#include "Routes.h"
#include "core/Clock.h"
#include "core/ServiceContext.h"
#include "http/ApiError.h"
#include "http/Router.h"
#include "storage/Multipart.h"

#include <QMap>

namespace murmela::service {

namespace {

// Gives the same JSON body as a thrown ApiError, but as a plain return value with the status set
// on the response.
HttpResponse storageError(int status, const QString& code, const QString& message) {
  return HttpResponse::json(ApiError(status, code, message).body(), status);
}

// The pre-signed form upload: policy fields first, then "file".
HttpResponse upload(ServiceContext& ctx, HttpRequest& req) {
  const auto parts = parseMultipart(req.header("content-type"), req.body);
  if (!parts)
    return storageError(400, "storage.form_invalid", "Expected a multipart form.");
  // Only fields that come before the file part are collected; a field placed after it is ignored,
  // so a policy field there counts as absent.
  QMap<QString, QString> fields;
  // Points into parts, which therefore has to stay alive until the file is saved.
  const MultipartPart* file = nullptr;
  for (const MultipartPart& p : *parts) {
    if (p.name == QLatin1String("file"))
      file = &p;
    else if (!file)
      fields.insert(p.name, QString::fromUtf8(p.data));
  }
  // Read only after the Ok case; the other results return from the switch.
  StorageSigner::Policy policy;
  switch (ctx.signer.verifyUpload(fields, &policy)) {
  case StorageSigner::PolicyCheck::Missing:
    return storageError(400, "storage.policy_missing", "The upload policy is incomplete.");
  case StorageSigner::PolicyCheck::BadSignature:
    return storageError(403, "storage.signature_invalid", "The upload policy signature does not match.");
  case StorageSigner::PolicyCheck::Expired:
    return storageError(403, "storage.policy_expired", "The upload policy has expired.");
  case StorageSigner::PolicyCheck::Ok:
    break;
  }
  if (!file)
    return storageError(400, "storage.file_missing", "The form has no file.");
  // The limit comes from the verified policy, not from the request: with a maxSize of 1000, a file
  // of 1000 bytes passes and one of 1001 gets a 413.
  if (file->data.size() > policy.maxSize)
    return storageError(413, "storage.too_large", "The file exceeds the size in its policy.");
  const auto row = ctx.db.row("SELECT stored_size FROM uploads WHERE object_key = ?", {policy.objectKey});
  if (!row)
    return storageError(404, "storage.unknown_object", "Unknown upload.");
  // stored_size is NULL until the bytes have arrived, so a value here means the form was already
  // used and the stored object must not be replaced.
  if (!row->value("stored_size").isNull())
    return storageError(409, "storage.already_stored", "This upload is already stored.");
  // The bytes are written before stored_size is set. If the save fails, the column stays NULL, the
  // upload cannot be taken and the same form can be posted again until its policy expires.
  if (!ctx.objects.save(policy.objectKey, file->data))
    return storageError(500, "storage.write_failed", "The file could not be stored.");
  ctx.db.exec("UPDATE uploads SET stored_size = ? WHERE object_key = ?",
              {file->data.size(), policy.objectKey});
  return HttpResponse::noContent();
}

// contentTypeSql must have one placeholder for the key and select content_type. Storage is read
// only when the row exists, and a missing row and a missing object give the same 404.
HttpResponse serveObject(ServiceContext& ctx, const QString& key, const QString& contentTypeSql) {
  const auto row = ctx.db.row(contentTypeSql, {key});
  const auto data = row ? ctx.objects.read(key) : std::nullopt;
  if (!data)
    return storageError(404, "storage.not_found", "Not found.");
  // The content type is the one recorded for the upload, not one derived from the bytes; nosniff
  // tells browsers to keep to it.
  HttpResponse r{200, *data, row->value("content_type").toString().toUtf8(), {}};
  r.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
  r.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("inline")));
  return r;
}

} // namespace

void registerStorageRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  router.add("POST", "/storage/upload", A::Public, [&ctx](HttpRequest& r) { return upload(ctx, r); });
  // Attachments need a signed, unexpired URL.
  router.add("GET", "/files/{kind}/{id}", A::Public, [&ctx](HttpRequest& r) {
    // Rebuilds the object key in the form used when the upload was created, such as
    // "attachment/42", since both the signature check and the row lookup work on that text.
    const QString key = r.param("kind") + QLatin1Char('/') + r.param("id");
    if (r.param("kind") != QLatin1String("attachment") ||
        !ctx.signer.verifyRead(key, r.queryValue("expires"), r.queryValue("signature")))
      return storageError(403, "storage.url_invalid", "The link is not valid or has expired.");
    return serveObject(ctx, key, "SELECT content_type FROM uploads WHERE object_key = ? AND consumed = 1");
  });
  // Avatars, icons, backgrounds and emojis are public once in use.
  router.add("GET", "/media/{kind}/{id}", A::Public, [&ctx](HttpRequest& r) {
    const QString key = r.param("kind") + QLatin1Char('/') + r.param("id");
    // Refused here so that an attachment cannot be fetched without the signed link that /files
    // asks for.
    if (r.param("kind") == QLatin1String("attachment"))
      return storageError(404, "storage.not_found", "Not found.");
    return serveObject(ctx, key, "SELECT content_type FROM uploads WHERE object_key = ? AND consumed = 1");
  });
}

} // namespace murmela::service
