#pragma once

#include <QAbstractHttpServer>

namespace murmela::service {

class Router;

// Serves the router over HTTP. Upgrade requests to a WebSocket path are left unanswered so that
// QtHttpServer hands the socket to newWebSocketConnection (it does so only when a handler accepts the
// request and writes nothing).
class HttpServer : public QAbstractHttpServer {
  Q_OBJECT
public:
  HttpServer(const Router& router, QStringList webSocketPaths, QObject* parent = nullptr);

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
  const Router& m_router;
  QStringList m_webSocketPaths;
};

} // namespace murmela::service
