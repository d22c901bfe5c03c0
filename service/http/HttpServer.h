#pragma once

#include "HttpTypes.h"

#include <QAbstractHttpServer>

#include <functional>
#include <optional>

namespace murmela::service {

class Router;

// Serves the router over HTTP. Upgrade requests to a WebSocket path are left unanswered so that
// QtHttpServer hands the socket to newWebSocketConnection (it does so only when a handler accepts the
// request and writes nothing).
class HttpServer : public QAbstractHttpServer {
  Q_OBJECT
public:
  // Answers an upgrade request that must be refused; nothing lets the upgrade go ahead.
  using UpgradeGuard = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

  HttpServer(const Router& router, QStringList webSocketPaths, QObject* parent = nullptr);
  void addWebSocketPath(const QString& path, UpgradeGuard guard);

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
  const Router& m_router;
  QStringList m_webSocketPaths;
  QHash<QString, UpgradeGuard> m_guards;
};

} // namespace murmela::service
