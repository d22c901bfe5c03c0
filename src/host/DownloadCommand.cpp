// "download_attachment_to_path": the user picks a path, then the file is fetched and written there.
#include "CommandSupport.h"
#include "FileNames.h"
#include "NativeCommandTexts.h"
#include "NativeCommands.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

namespace murmela::host {

namespace {

// Writes beside the target and renames over it only when everything was written, so a failure never
// leaves half a file behind nor damages the file being replaced.
bool writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  // On an error write() returns -1, which differs from the size just as a short count does.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  // Buffered data is flushed and the rename done here, so a full disk may show up only in this
  // result.
  return file.commit();
}

} // namespace

// Runs as a chain of asynchronous steps: check the arguments, ask for a path, fetch, then write on
// a pool thread. Bad arguments are answered at once; after that the copied PendingCommand travels
// through the steps, and each branch settles it once before it returns.
QFuture<HostResult> NativeCommands::downloadAttachmentToPath(const QJsonObject& input) {
  CommandArgs args(QStringLiteral("download_attachment_to_path"), input);
  const std::optional<QString> text = args.string(QStringLiteral("url"));
  const std::optional<QString> fileName = args.string(QStringLiteral("fileName"));
  if (!text || !fileName)
    return readyHostResult(HostResult::failure(args.error()));
  const WebUrl parsed = parseCommandUrl(*text, texts::kDownloadInvalidUrl, texts::kDownloadWrongScheme);
  if (!parsed.ok())
    return readyHostResult(HostResult::failure(parsed.error));

  PendingCommand pending;
  const QUrl url = parsed.url;
  whenFinished<SaveChoice>(
      m_options.chooser(sanitizeFileName(*fileName)), this,
      [this, pending, url](std::optional<SaveChoice> choice) {
        // A missing choice is treated as a failed dialog and has to be ruled out before the choice
        // is dereferenced below.
        if (!choice || choice->outcome == SaveChoice::Outcome::Failed) {
          pending.fail(texts::kSaveDialogFailed);
          return;
        }
        // Cancelling succeeds without a value, whereas a finished download succeeds with its path;
        // that is how the caller tells them apart.
        if (choice->outcome == SaveChoice::Outcome::Cancelled) {
          pending.succeed(); // nothing is fetched
          return;
        }
        const QString path = choice->path;
        QNetworkAccessManager* client = httpClientFor(url);
        if (!client) {
          pending.fail(texts::kHttpClientFailed);
          return;
        }
        QNetworkRequest request(url);
        request.setTransferTimeout(0); // a large file may take long; there is no overall limit
        QNetworkReply* reply = client->get(request);
        connect(reply, &QNetworkReply::finished, this, [this, pending, reply, client, path] {
          // Deletion waits for the event loop, so the reply stays readable in this handler, and
          // the early returns need no clean-up of their own.
          client->deleteLater(); // takes the reply with it
          const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
          // Tested before error(), because a 404 also sets a network error and would be reported
          // as a broken transfer. Without any response the attribute is empty and toInt() gives 0,
          // so a failed connection ends here too.
          if (status < 200 || status > 299) {
            qInfo().noquote() << "[commands] download refused:" << status << reply->errorString();
            pending.fail(texts::kDownloadFailed);
            return;
          }
          // The status was 2xx but the transfer did not complete; stopping here keeps a partial
          // body from being written.
          if (reply->error() != QNetworkReply::NoError) {
            qInfo().noquote() << "[commands] download broke off:" << reply->errorString();
            pending.fail(texts::kDownloadBodyFailed);
            return;
          }
          // The body is read here, on the reply's own thread, so that the pool job works only on
          // copies of the path and bytes.
          const QByteArray body = reply->readAll();
          whenFinished<bool>(runOnPool([path, body] { return writeWhole(path, body); }), this,
                             [pending, path](std::optional<bool> written) {
                               if (!written || !*written) {
                                 qWarning() << "[commands] could not write the download";
                                 pending.fail(texts::kDownloadWriteFailed);
                                 return;
                               }
                               pending.succeed(targetPathToString(QFile::encodeName(path)));
                             });
        });
      });
  return pending.future();
}

} // namespace murmela::host
