#pragma once

#include "ApiCall.h"
#include "HttpTransport.h"
#include "RestRequest.h"

#include <QJsonValue>
#include <QObject>

namespace murmela {

class Session;

// The REST API client every API group goes through. On top of the request defaults it applies the
// session's rules: a token valid for at least 45 s, one retry after a 401 with a refreshed token, the
// forced sign-out when no token can be had, and the platform-wide ban.
class RestClient : public QObject {
  Q_OBJECT
public:
  static constexpr int minTokenValiditySeconds = 45;

  RestClient(HttpTransport* transport, Session* session, QObject* parent = nullptr);

  HttpTransport* transport() const { return m_transport; }

  // The answer's JSON (null for an empty body), or an ApiError.
  ApiCall<QJsonValue> send(const RestRequest& request);

  ApiCall<QJsonValue> get(const QString& path, const QueryParams& query = {}) {
    return send(RestRequest::get(path, query));
  }
  ApiCall<QJsonValue> post(const QString& path, std::optional<QJsonValue> body = std::nullopt) {
    return send(RestRequest::withBody("POST", path, std::move(body)));
  }
  ApiCall<QJsonValue> put(const QString& path, std::optional<QJsonValue> body = std::nullopt) {
    return send(RestRequest::withBody("PUT", path, std::move(body)));
  }
  ApiCall<QJsonValue> patch(const QString& path, std::optional<QJsonValue> body = std::nullopt) {
    return send(RestRequest::withBody("PATCH", path, std::move(body)));
  }
  ApiCall<QJsonValue> del(const QString& path, std::optional<QJsonValue> body = std::nullopt) {
    return send(RestRequest::withBody("DELETE", path, std::move(body)));
  }

  // A 403 whose `message` names the platform-wide ban.
  static bool isPlatformBan(const HttpResponse& response);

private:
  void attempt(const RestRequest& request, bool retried, ApiCall<QJsonValue> out,
               std::shared_ptr<std::function<void()>> abortCurrent);

  HttpTransport* m_transport;
  Session* m_session;
};

} // namespace murmela
