/*
 * Sets up the native commands: the constructor fills the gaps in the options, and registerWith
 * then ties each command name to its method. The methods read the same m_options whenever a call
 * arrives.
 */
#include "NativeCommands.h"

#include "BrowserLauncher.h"
#include "HttpClientBuilder.h"

#include <QNetworkAccessManager>

namespace murmela::host {

NativeCommands::NativeCommands(Options options, QObject* parent) :
    QObject(parent), m_options(std::move(options)) {
  // Empty options are filled once here, so later code can call the launcher and the client factory
  // without checking them first.
  if (!m_options.chooser)
    m_options.chooser = chooseWithSaveDialog;
  if (!m_options.launcher)
    m_options.launcher = [](const QString& url) { return openUrlInDefaultBrowser(url); };
  if (!m_options.httpClients) {
    m_options.httpClients = [accept = m_options.acceptLocalDevelopmentCertificates](const QUrl& url,
                                                                                    QObject* parent) {
      return buildLocalAwareHttpClient(url, accept, parent);
    };
  }
}

// The handlers capture this, so the object must outlive every dispatch that can reach them.
void NativeCommands::registerWith(CommandDispatcher& dispatcher) {
  dispatcher.registerCommand(QStringLiteral("open_external_url"),
                             [this](const QJsonObject& args) { return openExternalUrl(args); });
  dispatcher.registerCommand(QStringLiteral("download_attachment_to_path"),
                             [this](const QJsonObject& args) { return downloadAttachmentToPath(args); });
  dispatcher.registerCommand(QStringLiteral("upload_presigned_post"),
                             [this](const QJsonObject& args) { return uploadPresignedPost(args); });
}

// The client becomes a child of this object; uploadPresignedPost deletes it once the transfer
// ends, since it would otherwise stay until this object goes.
QNetworkAccessManager* NativeCommands::httpClientFor(const QUrl& url) {
  return m_options.httpClients(url, this);
}

} // namespace murmela::host
