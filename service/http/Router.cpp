/*
 * Matches a request's method and path against registered patterns, authenticates where the route
 * asks for it, and runs the handler. Paths and patterns are split the same way and compared
 * segment by segment. dispatch also turns thrown errors into answers, so handlers can simply
 * throw.
 */
#include "Router.h"

#include "ApiError.h"

#include <QDebug>

namespace murmela::service {

namespace {

// Empty parts are skipped, so "/a//b/" and "/a/b" are the same path.
QStringList splitPath(const QString& path) {
  return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

HttpResponse errorResponse(int status, const QString& code, const QString& message) {
  return HttpResponse::json(ApiError(status, code, message).body(), status);
}

void Router::add(const QString& method, const QString& pattern, Access access, Handler handler) {
  // Exactly one of the two handler slots is meant to be filled; dispatch picks synchronous or
  // asynchronous by testing the first.
  m_routes.append({method, splitPath(pattern), access, std::move(handler), {}});
}

void Router::addAsync(const QString& method, const QString& pattern, Access access, AsyncHandler handler) {
  m_routes.append({method, splitPath(pattern), access, {}, std::move(handler)});
}

// Writes params only on a full match, so a failed attempt leaves the caller's map alone.
bool Router::match(const Route& route, const QStringList& path, QHash<QString, QString>* params) {
  if (route.segments.size() != path.size())
    return false;
  QHash<QString, QString> found;
  for (int i = 0; i < path.size(); ++i) {
    const QString& seg = route.segments.at(i);
    // For "{userId}", 8 characters long, mid(1, 6) gives the capture name "userId".
    if (seg.startsWith(QLatin1Char('{')) && seg.endsWith(QLatin1Char('}')))
      found.insert(seg.mid(1, seg.size() - 2), path.at(i));
    else if (seg != path.at(i))
      return false;
  }
  *params = found;
  return true;
}

bool Router::hasPath(const QString& path) const {
  const QStringList segs = splitPath(path);
  QHash<QString, QString> unused;
  for (const Route& r : m_routes)
    if (match(r, segs, &unused))
      return true;
  return false;
}

void Router::dispatch(HttpRequest& request, const Reply& reply) const {
  const QStringList segs = splitPath(request.path);
  bool pathKnown = false;
  const Route* best = nullptr;
  QHash<QString, QString> bestParams;
  for (const Route& route : m_routes) {
    QHash<QString, QString> params;
    if (!match(route, segs, &params))
      continue;
    // Noted before the method is compared, so a known path with the wrong method gives 405 instead
    // of 404.
    pathKnown = true;
    // Literal segments win over captures ("/members/directory" over "/members/{userId}").
    if (route.method == request.method && (!best || params.size() < bestParams.size())) {
      // Fewer captures win: "/members/directory" has 0 against 1 for "/members/{userId}". The
      // comparison is strict, so on a tie the route registered first stays.
      best = &route;
      bestParams = params;
    }
  }
  if (!best) {
    if (pathKnown)
      reply(errorResponse(405, QStringLiteral("common.method_not_allowed"),
                          QStringLiteral("Method not allowed.")));
    else
      reply(errorResponse(404, QStringLiteral("common.not_found"), QStringLiteral("Not found.")));
    return;
  }
  request.params = bestParams;
  try {
    // Runs after routing, so an unknown path gives 404 even without a token. A throw from here
    // skips the handler and becomes the answer below.
    if (best->access == Access::Authenticated)
      m_authenticate(request);
    // The catches cover the handler call itself; work an asynchronous handler does after returning
    // must report its errors through reply.
    if (best->handler)
      reply(best->handler(request));
    else
      best->asyncHandler(request, reply);
  } catch (const ApiError& e) {
    reply(HttpResponse::json(e.body(), e.status));
  } catch (const std::exception& e) {
    // The exception text goes to the log, while the client gets a generic message.
    qWarning().noquote() << "[service] unhandled failure on" << request.method << request.path << e.what();
    reply(errorResponse(500, QStringLiteral("common.internal_error"), QStringLiteral("Internal error.")));
  }
}

} // namespace murmela::service
