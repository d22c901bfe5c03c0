// "upload_presigned_post": a file sent to a pre-signed storage form.
#include "CommandSupport.h"
#include "NativeCommandTexts.h"
#include "NativeCommands.h"

#include <QDebug>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace murmela::host {

namespace {

// A name inside a Content-Disposition header, quoted the way browsers do, so that a field or file name
// cannot end the header or add one of its own.
QByteArray quotedHeaderValue(const QString& value) {
  // The text a"b.txt comes out as "a%22b.txt", with the outer quotes included. Percent signs
  // already in the name are left as they are.
  QByteArray out = value.toUtf8();
  out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
  return '"' + out + '"';
}

} // namespace

// Checks everything that can be checked locally first, then builds a multipart form and posts it.
// Each early failure returns a ready future before a client or form exists, so nothing needs
// cleaning up.
QFuture<HostResult> NativeCommands::uploadPresignedPost(const QJsonObject& input) {
  CommandArgs args(QStringLiteral("upload_presigned_post"), input);
  const std::optional<QString> text = args.string(QStringLiteral("url"));
  const std::optional<QJsonObject> fields = args.stringMap(QStringLiteral("fields"));
  const std::optional<QString> fileName = args.string(QStringLiteral("fileName"));
  const std::optional<QByteArray> bytes = args.bytes(QStringLiteral("fileBytes"));
  // All four arguments are required; args holds the error text for whichever could not be read.
  if (!text || !fields || !fileName || !bytes)
    return readyHostResult(HostResult::failure(args.error()));
  const WebUrl parsed = parseCommandUrl(*text, texts::kUploadInvalidUrl, texts::kUploadWrongScheme);
  if (!parsed.ok())
    return readyHostResult(HostResult::failure(parsed.error));

  // The storage form names the file's type among its fields; the exact spelling wins.
  std::optional<QString> contentType;
  if (fields->contains(QStringLiteral("Content-Type")))
    contentType = fields->value(QStringLiteral("Content-Type")).toString();
  else if (fields->contains(QStringLiteral("content-type")))
    contentType = fields->value(QStringLiteral("content-type")).toString();
  // The type ends up in a raw header of the file part, so an invalid one is refused before any
  // request is made. Having no type at all is allowed, and the header is then omitted.
  if (contentType && !isValidMediaType(*contentType))
    return readyHostResult(HostResult::failure(texts::kUploadContentTypeInvalid));

  QNetworkAccessManager* client = httpClientFor(parsed.url);
  if (!client)
    return readyHostResult(HostResult::failure(texts::kHttpClientFailed));

  auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (auto it = fields->begin(); it != fields->end(); ++it) {
    QHttpPart part;
    // Only the name goes into a header and needs quoting; the value travels in the part's body as
    // UTF-8.
    part.setRawHeader("Content-Disposition", "form-data; name=" + quotedHeaderValue(it.key()));
    part.setBody(it.value().toString().toUtf8());
    form->append(part);
  }
  QHttpPart filePart;
  filePart.setRawHeader("Content-Disposition",
                        "form-data; name=\"file\"; filename=" + quotedHeaderValue(*fileName));
  if (contentType)
    filePart.setRawHeader("Content-Type", contentType->toUtf8());
  filePart.setBody(*bytes);
  // The file goes last, after all the form fields, since storage services that accept pre-signed
  // forms commonly ignore fields that follow it.
  form->append(filePart);

  QNetworkRequest request(parsed.url);
  // Zero turns the transfer timeout off, so a large file on a slow line is not cut short.
  request.setTransferTimeout(0);
  QNetworkReply* reply = client->post(request, form);
  // The form must live until the transfer ends, as the post reads from it. As a child of the reply
  // it is deleted along with it, and the reply in turn belongs to the client.
  form->setParent(reply);

  PendingCommand pending;
  connect(reply, &QNetworkReply::finished, this, [pending, reply, client] {
    // Deletion waits for the event loop, so the reply can still be read in the rest of this
    // handler.
    client->deleteLater();
    // Without a response the attribute is missing and toInt gives 0. The status alone decides the
    // outcome, so 204 is a success just like 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) {
      qInfo().noquote() << "[commands] no answer from the storage service:" << reply->errorString();
      pending.fail(texts::kUploadNoAnswer);
    } else if (status >= 200 && status <= 299) {
      pending.succeed();
    } else if (status == 413) {
      pending.fail(texts::kUploadTooLarge);
    } else if (status == 404) {
      pending.fail(texts::kUploadStorageMissing);
    } else {
      pending.fail(texts::uploadFailedWithStatus(status));
    }
  });
  return pending.future();
}

} // namespace murmela::host
