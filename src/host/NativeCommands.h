#pragma once

#include "CommandDispatcher.h"
#include "SaveFileChooser.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace murmela::host {

// The three commands the client cannot do itself: "open_external_url", "download_attachment_to_path" and
// "upload_presigned_post". Each call runs on its own; blocking work (the browser launch, the file write)
// goes to the thread pool, the save dialog and the transfers are asynchronous on the UI thread.
class NativeCommands : public QObject {
  Q_OBJECT
public:
  // Starts the browser with a link; the failure message when it could not.
  using Launcher = std::function<std::optional<QString>(const QString& url)>;
  // A fresh HTTP client for one transfer, owned by `parent`; null when none can be made.
  using HttpClientFactory = std::function<QNetworkAccessManager*(const QUrl& url, QObject* parent)>;

  struct Options {
    // With this on, https requests to a local development host accept a certificate that does not verify.
    bool acceptLocalDevelopmentCertificates = false;
    // Each left empty takes the platform's own: the save dialog, the system opener, the local-aware client.
    SaveFileChooser chooser;
    Launcher launcher;
    HttpClientFactory httpClients;
  };

  explicit NativeCommands(Options options, QObject* parent = nullptr);

  void registerWith(CommandDispatcher& dispatcher);

  QFuture<HostResult> openExternalUrl(const QJsonObject& args);
  QFuture<HostResult> downloadAttachmentToPath(const QJsonObject& args);
  QFuture<HostResult> uploadPresignedPost(const QJsonObject& args);

private:
  QNetworkAccessManager* httpClientFor(const QUrl& url);

  Options m_options;
};

} // namespace murmela::host
