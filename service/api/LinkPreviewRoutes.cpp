/*
 * Turns a link sent by a signed-in user into preview data: title, description, site name and
 * image. The handler checks the URL first, then the user's rate limit, and then starts an
 * asynchronous fetch whose callback maps the result to a response. Fetch failures and pages
 * without usable metadata become error responses with their own codes.
 */
#include "DemoPages.h"
#include "Routes.h"
#include "core/RateLimiter.h"
#include "http/ApiError.h"
#include "http/JsonBody.h"
#include "http/Router.h"
#include "linkpreview/HtmlMeta.h"
#include "linkpreview/PageFetcher.h"

#include <memory>

namespace murmela::service {

namespace {

HttpResponse failure(int status, const QString& code, const QString& message) {
  return HttpResponse::json(ApiError(status, code, message).body(), status);
}

HttpResponse answer(const PageFetcher::Result& r) {
  using F = PageFetcher::Failure;
  // There is no default case, so a new Failure value that gets no case here would fall through and
  // be read as a loaded page.
  switch (r.failure) {
  case F::InvalidUrl:
    return failure(400, "link_previews.url_invalid", "Only http and https links can be previewed.");
  case F::ForbiddenAddress:
    return failure(403, "link_previews.address_forbidden", "This address cannot be previewed.");
  case F::Timeout:
    return failure(504, "link_previews.timeout", "The page took too long to answer.");
  case F::FetchFailed:
    return failure(502, "link_previews.fetch_failed", "The page could not be loaded.");
  case F::NotHtml:
    return failure(422, "link_previews.unavailable", "The page has no preview.");
  case F::None:
    break;
  }
  const PageMeta meta = readPageMeta(r.body, r.finalUrl);
  // A title or a description alone is enough for a preview; an image or site name without either
  // gets the same 422 as a page that is not HTML.
  if (meta.title.isEmpty() && meta.description.isEmpty())
    return failure(422, "link_previews.unavailable", "The page has no preview.");
  const auto orNull = [](const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); };
  return HttpResponse::json(
      QJsonObject{{"url", r.finalUrl.toString(QUrl::FullyEncoded)},
                  {"siteName", meta.siteName.isEmpty() ? r.finalUrl.host() : meta.siteName},
                  {"title", orNull(meta.title)},
                  {"description", orNull(meta.description)},
                  {"imageUrl", orNull(meta.imageUrl)}});
}

} // namespace

void registerLinkPreviewRoutes(Router& router, ServiceContext& ctx) {
  // One limiter is shared by all requests to this route; the handler's copy of the shared_ptr
  // keeps it alive after registration returns.
  auto limiter = std::make_shared<RateLimiter>(30, 60);
  router.addAsync(
      "POST", "/api/link-previews/resolve", Router::Access::Authenticated,
      [&ctx, limiter](HttpRequest& req, Router::Reply reply) {
        const JsonBody body(req, "link_previews.url_invalid");
        // StrictMode makes malformed text an invalid QUrl instead of having Qt repair it.
        const QUrl url(body.requiredString("url", "link_previews.url_invalid"), QUrl::StrictMode);
        if (!PageFetcher::acceptableUrl(url))
          throw badRequest("link_previews.url_invalid", "Only http and https links can be previewed.");
        if (const int wait = limiter->retryAfter(req.userId))
          throw rateLimited("common.rate_limited", wait);
        auto* fetcher = new PageFetcher(ctx.config.linkPreviewTimeoutMs, ctx.config.linkPreviewMaxBytes,
                                        ctx.config.linkPreviewTrustedOrigins,
                                        [&ctx](const QUrl& u) { return ownDemoPage(ctx, u); });
        // The reply is captured by value because the fetch can finish after this handler has
        // returned.
        fetcher->fetch(url, [reply](const PageFetcher::Result& r) { reply(answer(r)); });
      });
}

} // namespace murmela::service
