#pragma once

#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QObject;

namespace murmela::host {

// "localhost", "127.0.0.1", "::1", "host.docker.internal" and "host.containers.internal", compared with
// the host as URL parsing normalises it.
bool isLocalDevelopmentHost(const QUrl& url);

// Whether a request to `url` may go on over a certificate that does not verify: only with the setting on,
// only over https and only to a local development host.
bool acceptsUnverifiedCertificate(bool acceptLocalDevelopmentCertificates, const QUrl& url);

// A fresh HTTP client for one download or upload. Certificates are verified as usual, except that with
// the setting on a local development host over https may present one that does not verify. Null (with
// the reason in `error`) when no client can be made for the URL.
QNetworkAccessManager* buildLocalAwareHttpClient(const QUrl& url, bool acceptLocalDevelopmentCertificates,
                                                 QObject* parent, QString* error = nullptr);

} // namespace murmela::host
