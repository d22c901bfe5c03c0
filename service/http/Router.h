#pragma once

#include "HttpTypes.h"

#include <functional>

namespace murmela::service {

// Method + path-pattern table. Patterns are literal segments and "{name}" captures, matched whole.
class Router {
public:
  using Handler = std::function<HttpResponse(HttpRequest&)>;
  using Reply = std::function<void(HttpResponse)>;
  using AsyncHandler = std::function<void(HttpRequest&, Reply)>;
  // Sets userId/sessionId from the bearer token or throws 401.
  using Authenticator = std::function<void(HttpRequest&)>;

  enum class Access { Public, Authenticated };

  void setAuthenticator(Authenticator a) { m_authenticate = std::move(a); }
  void add(const QString& method, const QString& pattern, Access access, Handler handler);
  void addAsync(const QString& method, const QString& pattern, Access access, AsyncHandler handler);

  // Finds the route and runs it; every ApiError (or any exception) becomes an error answer.
  void dispatch(HttpRequest& request, const Reply& reply) const;
  bool hasPath(const QString& path) const;

private:
  struct Route {
    QString method;
    QStringList segments;
    Access access;
    Handler handler;
    AsyncHandler asyncHandler;
  };
  static bool match(const Route& route, const QStringList& path, QHash<QString, QString>* params);

  QList<Route> m_routes;
  Authenticator m_authenticate;
};

HttpResponse errorResponse(int status, const QString& code, const QString& message);

} // namespace murmela::service
