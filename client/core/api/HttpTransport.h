#pragma once

#include "ApiCall.h"
#include "RestRequest.h"

#include <QJsonValue>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

namespace murmela {

// An answer as it came: status 0 means none came (network down, host unreachable).
struct HttpResponse {
  int status = 0;
  QByteArray body;
  QString transportError;

  bool hasAnswer() const { return status != 0; }
  bool isSuccess() const { return status >= 200 && status < 300; }
  // The body as JSON; an empty or unreadable body is null.
  QJsonValue json() const;
};

// Sends requests to the REST API with the client's request defaults: base address serviceBaseUrl + "/api",
// "Content-Type: application/json", JSON bodies, no time-out. It applies none of the session's rules; the
// answer always arrives as a value, failures included.
class HttpTransport : public QObject {
  Q_OBJECT
public:
  HttpTransport(QNetworkAccessManager* network, QUrl serviceBaseUrl, QObject* parent = nullptr);

  QUrl serviceBaseUrl() const { return m_base; }
  QUrl restUrl(const QString& path, const QueryParams& query = {}) const;
  QNetworkAccessManager* network() const { return m_network; }

  // With a token, "Authorization: Bearer <token>" goes with the request.
  ApiCall<HttpResponse> send(const RestRequest& request, const std::optional<QString>& token);

private:
  QNetworkAccessManager* m_network;
  QUrl m_base;
};

} // namespace murmela
