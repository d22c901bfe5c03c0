/*
 * Serves desktop release files from the configured updates folder to anyone who asks. A requested
 * name is first checked as text and then resolved on disk, and the file is read only if its real
 * path is still inside the folder. A name that fails, a missing file and an unset folder all end
 * in the same 404.
 */
#include "Routes.h"
#include "core/ServiceContext.h"
#include "http/Router.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace murmela::service {

namespace {

// A plain file name inside the updates folder, never a path out of it (links included).
std::optional<QString> releaseFile(const ServiceContext& ctx, const QString& name) {
  // The first character must be a letter or digit, so "app-1.2.0.sig" matches while ".hidden" and
  // "a/b" do not. A name such as "a..b" would match, which is why ".." is tested separately.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,200}$"));
  if (ctx.config.updatesDir.isEmpty() || !plain.match(name).hasMatch() || name.contains(QLatin1String("..")))
    return std::nullopt;
  const QString root = QDir(ctx.config.updatesDir).canonicalPath();
  const QFileInfo info(QDir(root).filePath(name));
  // The canonical path has its links resolved, and it is empty when the file does not exist.
  // Comparing against the root plus a slash keeps a sibling out: with root /srv/up, the path
  // /srv/up2/x does not pass.
  const QString real = info.canonicalFilePath();
  if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + QLatin1Char('/')) || !info.isFile())
    return std::nullopt;
  return real;
}

HttpResponse serve(const ServiceContext& ctx, const QString& name, const QByteArray& contentType) {
  const auto path = releaseFile(ctx, name);
  // Without a path this holds an empty name, but the test below stops at !path and never tries to
  // open it.
  QFile file(path.value_or(QString()));
  if (!path || !file.open(QIODevice::ReadOnly))
    return errorResponse(404, "common.not_found", "Not found.");
  HttpResponse r{200, file.readAll(), contentType, {}};
  // A cache may keep the file but has to revalidate it before reuse, so a replaced release file is
  // noticed.
  r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
  r.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
  return r;
}

} // namespace

void registerUpdateRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  // The manifest has its own route because the general one would label it
  // application/octet-stream.
  router.add("GET", "/downloads/desktop/latest.json", A::Public,
             [&ctx](HttpRequest&) { return serve(ctx, "latest.json", "application/json"); });
  router.add("GET", "/downloads/desktop/{file}", A::Public, [&ctx](HttpRequest& r) {
    const QString name = r.param("file");
    return serve(ctx, name, name.endsWith(QLatin1String(".sig")) ? "text/plain" : "application/octet-stream");
  });
}

} // namespace murmela::service
