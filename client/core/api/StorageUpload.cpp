/*
 * Sends a file to an upload session's storage form and reports the outcome through an ApiCall. A
 * HostBridge, if one was given, decides the path; otherwise the network manager posts the form.
 * Both paths return the call at once and settle it later from a finished handler, using status 0
 * when there is no usable answer. The handlers are tied to this uploader, so it has to live until
 * the upload ends for the call to settle.
 */
#include "StorageUpload.h"

#include "core/host/HostBridge.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace murmela {

namespace {

// A name inside a Content-Disposition header, quoted the way browsers do, so that a file name cannot
// end the header or add one of its own.
QByteArray quotedHeaderValue(const QString& value) {
  QByteArray out = value.toUtf8();
  // A file named a"b.txt comes out as "a%22b.txt", with the outer quotes included.
  out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
  return '"' + out + '"';
}

} // namespace

StorageUploader::StorageUploader(QNetworkAccessManager* network, HostBridge* host, QObject* parent) :
    QObject(parent), m_network(network), m_host(host) {}

QString StorageUploader::connectionFailedText() {
  return QStringLiteral("Dosya depolama servisine güvenli bağlantı kurulamadı.");
}

QString StorageUploader::failureTextForStatus(int status) {
  if (status == 404)
    return QStringLiteral("Dosya depolama alanı hazır değil.");
  if (status == 413)
    return QStringLiteral("Dosya boyutu izin verilen sınırı aşıyor.");
  return QStringLiteral("Dosya yüklenemedi (%1).").arg(status);
}

ApiCall<NoContent> StorageUploader::uploadToStorage(const UploadSession& session, const UploadFile& file) {
  return m_host ? viaHost(session, file) : viaForm(session, file);
}

ApiCall<NoContent> StorageUploader::viaHost(const UploadSession& session, const UploadFile& file) {
  QJsonArray bytes;
  // JSON has no byte type, so each byte travels as a number. The cast keeps it within 0 to 255;
  // where char is signed, byte 0xFF would otherwise be sent as -1.
  for (const char byte : file.bytes)
    bytes.append(int(static_cast<unsigned char>(byte)));
  ApiCall<NoContent> out;
  QFuture<HostResult> result =
      m_host->invoke(QStringLiteral("upload_presigned_post"), {{"url", session.uploadUrl},
                                                               {"fields", session.fields},
                                                               {"fileName", file.fileName},
                                                               {"fileBytes", bytes}});
  // A watcher rather than a continuation: it goes away quietly with this object.
  auto* watcher = new QFutureWatcher<HostResult>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [watcher, out] {
    watcher->deleteLater();
    const QFuture<HostResult> future = watcher->future();
    // A cancelled future can finish without a result, and result() may not be called then, so the
    // count is checked first.
    if (future.isValid() && future.resultCount() > 0 && future.result().ok) {
      out.resolve(NoContent{});
      return;
    }
    qInfo().noquote() << "[upload] the host upload failed:"
                      << (future.resultCount() > 0 ? future.result().error : QStringLiteral("no result"));
    // The host's own error goes to the log only; the caller gets the fixed text.
    out.reject(ApiError::withMessage(0, connectionFailedText()));
  });
  // Set after connecting, so that the finished signal of a future that is already done is not
  // missed.
  watcher->setFuture(result);
  return out;
}

ApiCall<NoContent> StorageUploader::viaForm(const UploadSession& session, const UploadFile& file) {
  auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (auto it = session.fields.begin(); it != session.fields.end(); ++it) {
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=" + quotedHeaderValue(it.key()));
    // Going through QVariant turns numbers and flags into text; QJsonValue::toString would give an
    // empty string for them.
    part.setBody(it.value().toVariant().toString().toUtf8());
    form->append(part);
  }
  QHttpPart filePart;
  filePart.setRawHeader("Content-Disposition",
                        "form-data; name=\"file\"; filename=" + quotedHeaderValue(file.fileName));
  if (!file.contentType.isEmpty())
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
  filePart.setBody(file.bytes);
  form->append(filePart);

  QNetworkRequest request{QUrl(session.uploadUrl)};
  // Zero turns Qt's transfer timeout off, so a large file on a slow link is not cut short.
  request.setTransferTimeout(0);
  QNetworkReply* reply = m_network->post(request, form);
  // The form must live as long as the request reads from it. As a child of the reply it is freed
  // together with it.
  form->setParent(reply);

  ApiCall<NoContent> out;
  // The reply is deleted once finished, but the call may keep its abort function longer; the guard
  // turns a late abort into a no-op.
  QPointer<QNetworkReply> guard(reply);
  out.setAbort([guard] {
    if (guard)
      guard->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [reply, out] {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP response the attribute is unset and toInt gives 0, as after a refused
    // connection or an abort.
    if (status == 0) {
      qInfo().noquote() << "[upload] no answer from the storage service:" << reply->errorString();
      out.reject(ApiError::withMessage(0, connectionFailedText()));
    } else if (status < 200 || status >= 300) {
      ApiError error = ApiError::withMessage(status, failureTextForStatus(status));
      error.body = reply->readAll();
      out.reject(error);
    } else {
      out.resolve(NoContent{});
    }
  });
  return out;
}

} // namespace murmela
