/*
 * Builds a network client for a given URL and decides when a failed certificate check may be
 * overlooked. The same test runs twice: on the starting URL, to decide whether to install the
 * error handler, and on the reply's current URL each time TLS errors arrive.
 */
#include "HttpClientBuilder.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>

namespace murmela::host {

bool isLocalDevelopmentHost(const QUrl& url) {
  static const QStringList hosts = {QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("::1"), QStringLiteral("host.docker.internal"),
                                    QStringLiteral("host.containers.internal")};
  return hosts.contains(url.host());
}

bool acceptsUnverifiedCertificate(bool acceptLocalDevelopmentCertificates, const QUrl& url) {
  return acceptLocalDevelopmentCertificates && url.scheme() == QLatin1String("https") &&
         isLocalDevelopmentHost(url);
}

QNetworkAccessManager* buildLocalAwareHttpClient(const QUrl& url, bool acceptLocalDevelopmentCertificates,
                                                 QObject* parent, QString* error) {
  if (url.scheme() == QLatin1String("https") && !QSslSocket::supportsSsl()) {
    if (error)
      *error = QStringLiteral("no TLS backend");
    return nullptr;
  }
  // The parent owns the client; with a null parent the caller must delete it.
  auto* client = new QNetworkAccessManager(parent);
  if (acceptsUnverifiedCertificate(acceptLocalDevelopmentCertificates, url)) {
    // The exception follows the request, not the client: a redirect away from this machine is verified.
    QObject::connect(client, &QNetworkAccessManager::sslErrors, client,
                     [](QNetworkReply* reply, const QList<QSslError>& errors) {
                       // The setting was already on when this handler was connected, hence the
                       // literal true; only the URL can have changed.
                       if (!acceptsUnverifiedCertificate(true, reply->url()))
                         return;
                       qInfo().noquote()
                           << QStringLiteral(
                                  "[commands] accepting an unverified local development certificate "
                                  "for %1 (%2 errors)")
                                  .arg(reply->url().host())
                                  .arg(errors.size());
                       // Only the errors just reported are ignored, and this must happen inside
                       // the slot, before the handshake is abandoned.
                       reply->ignoreSslErrors(errors);
                     });
  }
  return client;
}

} // namespace murmela::host
