/*
 * Translates between QtHttpServer and the router. Each request is copied into an HttpRequest, then
 * left for a WebSocket upgrade, refused by that path's guard, or dispatched to the router. Answers
 * go back through a responder bound to the client's socket, possibly after handleRequest has
 * returned.
 */
#include "HttpServer.h"

#include "Router.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

#include <memory>

namespace murmela::service {

namespace {

QString methodName(QHttpServerRequest::Method m) {
  switch (m) {
  case QHttpServerRequest::Method::Get:
    return QStringLiteral("GET");
  case QHttpServerRequest::Method::Put:
    return QStringLiteral("PUT");
  case QHttpServerRequest::Method::Delete:
    return QStringLiteral("DELETE");
  case QHttpServerRequest::Method::Post:
    return QStringLiteral("POST");
  case QHttpServerRequest::Method::Patch:
    return QStringLiteral("PATCH");
  case QHttpServerRequest::Method::Head:
    return QStringLiteral("HEAD");
  case QHttpServerRequest::Method::Options:
    return QStringLiteral("OPTIONS");
  default:
    return QStringLiteral("OTHER");
  }
}

void writeResponse(QHttpServerResponder& responder, const HttpResponse& response) {
  responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
  // Bodiless answers such as 204 carry no type, so the header is left out.
  if (!response.contentType.isEmpty())
    responder.writeHeader("Content-Type", response.contentType);
  for (const auto& h : response.headers)
    responder.writeHeader(h.first, h.second);
  responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
  responder.writeBody(response.body);
}

} // namespace

HttpServer::HttpServer(const Router& router, QStringList webSocketPaths, QObject* parent) :
    QAbstractHttpServer(parent), m_router(router), m_webSocketPaths(std::move(webSocketPaths)) {}

void HttpServer::addWebSocketPath(const QString& path, UpgradeGuard guard) {
  m_webSocketPaths.append(path);
  // Without a guard nothing is stored, and handleRequest then lets upgrades on this path proceed.
  if (guard)
    m_guards.insert(path, std::move(guard));
}

bool HttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  const QString path = request.url().path();
  const bool upgrade = request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
  HttpRequest req;
  req.method = methodName(request.method());
  req.path = path;
  req.query = request.query();
  // Keys are lower-cased to suit HttpRequest::header. When a header is repeated, insert
  // overwrites, so the last value stays.
  for (const auto& h : request.headers())
    req.headers.insert(h.first.toLower(), h.second);
  req.body = request.body();
  req.remoteAddress = request.remoteAddress();

  if (upgrade && m_webSocketPaths.contains(path)) {
    const auto guard = m_guards.constFind(path);
    // The guard sees the same HttpRequest a handler would, but without route params or a user,
    // because the router has not run.
    const std::optional<HttpResponse> refusal =
        guard == m_guards.constEnd() ? std::nullopt : guard.value()(req);
    if (!refusal)
      return true; // written nothing: QtHttpServer now upgrades the socket
    QHttpServerResponder responder = makeResponder(request, socket);
    writeResponse(responder, *refusal);
    return true;
  }

  // Handlers may answer later (link previews); the responder lives until then, and is dropped if the
  // client went away meanwhile.
  auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
  // Becomes null once Qt destroys the socket, which is how a late reply notices that the client is
  // gone.
  QPointer<QTcpSocket> guard(socket);
  // req is a local variable, so an asynchronous handler must copy what it needs before returning;
  // the responder is kept alive by the reply callback itself.
  m_router.dispatch(req, [responder, guard](const HttpResponse& response) {
    if (guard)
      writeResponse(*responder, response);
  });
  // Also true when no route matched, because the router has already answered with 404 or 405.
  return true;
}

void HttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  writeResponse(responder,
                errorResponse(404, QStringLiteral("common.not_found"), QStringLiteral("Not found.")));
}

} // namespace murmela::service
