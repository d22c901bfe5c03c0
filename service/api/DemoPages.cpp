/*
 * Renders small HTML pages from a fixed table keyed by slug and hands them out in two ways: to
 * in-process callers that hold a URL, and over a public GET route. ownDemoPage and the route
 * handler look the slug up in the same table and share render, so both give the same bytes.
 * demoPageUrl builds the links that ownDemoPage recognises.
 */
#include "DemoPages.h"

#include "http/Router.h"

#include <QHash>

namespace murmela::service {

namespace {

struct DemoPage {
  QString title;
  QString description;
};

const QHash<QString, DemoPage>& pages() {
  static const QHash<QString, DemoPage> table{
      {"lounge-guide",
       {"Murmela Lounge guide", "House rules, channel tour and how to reach the moderators of the Lounge."}},
      {"game-night-rules",
       {"Game Night: house rules", "Bring snacks, pick a table, and keep the voice channel friendly."}},
  };
  return table;
}

QByteArray escape(const QString& s) {
  return s.toHtmlEscaped().toUtf8();
}

// The slug goes into the HTML comment as it is, so it must be a key of pages(); both callers check
// that first.
QByteArray render(const QString& slug, const DemoPage& p) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + escape(p.title) +
         "</title><meta property=\"og:site_name\" content=\"Murmela Demo\"><meta property=\"og:title\" "
         "content=\"" +
         escape(p.title) + "\"><meta property=\"og:description\" content=\"" + escape(p.description) +
         "\"></head><body><h1>" + escape(p.title) + "</h1><p>" + escape(p.description) + "</p><!-- " +
         slug.toUtf8() + " --></body></html>";
}

// "/demo/pages/lounge-guide" gives "lounge-guide".
QString slugOf(const QUrl& url) {
  const QString path = url.path();
  const QString prefix = QStringLiteral("/demo/pages/");
  return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

} // namespace

std::optional<QByteArray> ownDemoPage(const ServiceContext& ctx, const QUrl& url) {
  const QUrl own(ctx.publicUrl);
  if (url.scheme() != own.scheme() || url.host().compare(own.host(), Qt::CaseInsensitive) != 0 ||
      url.port(url.scheme() == QLatin1String("https") ? 443 : 80) !=
          own.port(own.scheme() == QLatin1String("https") ? 443 : 80))
    return std::nullopt;
  const QString slug = slugOf(url);
  if (!pages().contains(slug))
    return std::nullopt;
  return render(slug, pages().value(slug));
}

// publicUrl must not end in a slash, or slugOf would not find its prefix in the resulting path.
QString demoPageUrl(const ServiceContext& ctx, const QString& slug) {
  return ctx.publicUrl + QStringLiteral("/demo/pages/") + slug;
}

void registerDemoPageRoutes(Router& router, ServiceContext& ctx) {
  Q_UNUSED(ctx);
  router.add("GET", "/demo/pages/{slug}", Router::Access::Public, [](HttpRequest& r) {
    const QString slug = r.param("slug");
    if (!pages().contains(slug))
      return errorResponse(404, "common.not_found", "Not found.");
    return HttpResponse{200, render(slug, pages().value(slug)), "text/html; charset=utf-8", {}};
  });
}

} // namespace murmela::service
