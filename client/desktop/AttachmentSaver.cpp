/*
 * Saves an attachment in two asynchronous steps: it asks for an access URL, then gives that URL to
 * the host or, when there is none, to the system. saveAttachment chains both steps behind one
 * ApiCall, so the caller sees a single result or error. The host's answer comes back as a QFuture,
 * and saveThroughHost turns it into a saved, cancelled or failed call by the type of its value.
 */
#include "AttachmentSaver.h"

#include "ExternalLinks.h"
#include "core/api/MessageApi.h"
#include "core/host/HostBridge.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFutureWatcher>
#include <QUrl>

namespace murmela {

AttachmentSaver::AttachmentSaver(HostBridge* host, MessageApi* messages, QObject* parent) :
    QObject(parent), m_host(host), m_messages(messages) {}

ApiCall<AttachmentSaveResult> AttachmentSaver::saveAttachment(const QString& channelId,
                                                              const QString& messageId,
                                                              const QString& attachmentId,
                                                              const QString& fileName) {
  ApiCall<AttachmentSaveResult> out;
  ApiCall<QString> access = m_messages->getAttachmentAccessUrl(channelId, messageId, attachmentId);
  // Cancelling the outer call must reach the step that is running: at first that is the URL
  // request, and once the save begins the action is replaced by one that cancels the save.
  out.setAbort([access] { access.cancel(); });
  access.then(
      this,
      [this, out, fileName](const QString& url) {
        ApiCall<AttachmentSaveResult> save = saveFromUrl(url, fileName);
        out.setAbort([save] { save.cancel(); });
        save.then(
            this, [out](const AttachmentSaveResult& result) { out.resolve(result); },
            [out](const ApiError& error) { out.reject(error); });
      },
      [out](const ApiError& error) { out.reject(error); });
  return out;
}

ApiCall<AttachmentSaveResult> AttachmentSaver::saveFromUrl(const QString& accessUrl,
                                                           const QString& fileName) {
  if (m_host)
    return saveThroughHost(accessUrl, fileName);
  // Without a host the system downloads it (only a web address goes to the system's handlers); where the
  // file lands is not known here.
  if (!isWebUrl(accessUrl) || !QDesktopServices::openUrl(QUrl(accessUrl.trimmed(), QUrl::TolerantMode))) {
    qInfo() << "[attachments] the system did not take the download";
    return ApiCall<AttachmentSaveResult>::failed(ApiError::withMessage(0, {}));
  }
  // The path stays null, because openUrl only tells that the system accepted the address.
  return ApiCall<AttachmentSaveResult>::resolved({true, false, {}});
}

ApiCall<AttachmentSaveResult> AttachmentSaver::saveThroughHost(const QString& accessUrl,
                                                               const QString& fileName) {
  ApiCall<AttachmentSaveResult> out;
  auto* watcher = new QFutureWatcher<HostResult>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [watcher, out] {
    watcher->deleteLater();
    const QFuture<HostResult> future = watcher->future();
    // A future can finish without a result, for instance when it was cancelled, and result() must
    // not be called then, so the count is checked first.
    const HostResult result =
        future.resultCount() > 0 ? future.result() : HostResult::failure(QStringLiteral("no answer"));
    // The string "/tmp/a.png" means saved at that path, and null means cancelled; a successful
    // answer of another type, such as the number 5, is logged as unexpected and rejected.
    if (result.ok && result.value.isString()) {
      out.resolve({true, false, result.value.toString()});
    } else if (result.ok && result.value.isNull()) {
      out.resolve({false, true, {}}); // the user cancelled the save dialog
    } else {
      qInfo().noquote() << "[attachments] the host could not save the file:"
                        << (result.ok ? QStringLiteral("unexpected answer") : result.error);
      out.reject(ApiError::withMessage(0, {}));
    }
  });
  // The future is set after the connection is made, so a finish cannot be missed even if the host
  // has already answered.
  watcher->setFuture(
      m_host->invoke(QStringLiteral("download_attachment_to_path"),
                     {{QStringLiteral("url"), accessUrl}, {QStringLiteral("fileName"), fileName}}));
  return out;
}

} // namespace murmela
