/*
 * Serves the signed-in user's own notifications: the newest rows, the unread totals, and a call
 * that marks rows as read. The user id comes from the request and goes into each query, so no
 * handler takes a user id from the client. Marking as read first commits its updates and then
 * pushes fresh counts to the user. The two count routes build the same count object and return one
 * field of it each.
 */
#include "Notifications.h"
#include "Records.h"
#include "Routes.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("notifications.request_invalid");
// There is no cursor or offset, so rows older than the newest 200 are not reachable through this
// route.
constexpr int kListLimit = 200;

HttpResponse list(ServiceContext& ctx, HttpRequest& req) {
  QJsonArray out;
  // rowid settles ties: of two rows with the same created_at, the one inserted later comes first.
  for (const Row& n : ctx.db.rows("SELECT * FROM notifications WHERE user_id = ? ORDER BY created_at DESC, "
                                  "rowid DESC LIMIT ?",
                                  {req.userId, kListLimit}))
    out.append(notificationJson(ctx, n));
  return HttpResponse::json(out);
}

// Exactly one selector; every update is limited to the caller's own rows.
HttpResponse markRead(ServiceContext& ctx, HttpRequest& req) {
  const JsonBody body(req, kInvalid);
  const auto ids = body.optionalArray("notificationIds");
  const auto channelId = body.optionalString("channelId");
  const auto conversationId = body.optionalString("conversationId");
  const bool all = body.optionalBool("markAll").value_or(false);
  // Each selector adds 1 when present. channelId together with markAll gives 2 and is refused, and
  // an empty body gives 0 and is refused too. markAll sent as false counts as absent.
  if (int(ids.has_value()) + int(channelId.has_value()) + int(conversationId.has_value()) + int(all) != 1)
    throw badRequest(kInvalid, "Name exactly one of notificationIds, channelId, conversationId or markAll.");
  const QString now = nowIso();
  // The is_read = 0 condition keeps the first read_at, so marking a row again changes nothing. The
  // branches below append their own condition, and their extra bind must come last.
  const QString update =
      QStringLiteral("UPDATE notifications SET is_read = 1, read_at = ? WHERE user_id = ? AND is_read = 0");
  Transaction tx(ctx.db);
  if (ids) {
    const QStringList list = body.stringList("notificationIds");
    if (list.size() > 500)
      body.invalid("notificationIds");
    for (const QString& id : list)
      ctx.db.exec(update + " AND id = ?", {now, req.userId, id});
  } else if (channelId) {
    ctx.db.exec(update + " AND channel_id = ?", {now, req.userId, *channelId});
  } else if (conversationId) {
    ctx.db.exec(update + " AND conversation_id = ?", {now, req.userId, *conversationId});
  } else {
    ctx.db.exec(update, {now, req.userId});
  }
  tx.commit();
  // Runs after the commit so that the counts include the update; it is sent even if no row
  // changed.
  publishNotificationCounts(ctx, req.userId);
  return HttpResponse::noContent();
}

} // namespace

// The handlers hold ctx by reference, so it must outlive the router.
void registerNotificationRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  router.add("GET", "/api/notifications", A::Authenticated, [&ctx](HttpRequest& r) { return list(ctx, r); });
  router.add("GET", "/api/notifications/unread-count", A::Authenticated, [&ctx](HttpRequest& r) {
    return HttpResponse::json(
        QJsonObject{{"unreadCount", notificationCounts(ctx, r.userId).value("unreadCount")}});
  });
  router.add("GET", "/api/notifications/channel-tag-counts", A::Authenticated, [&ctx](HttpRequest& r) {
    return HttpResponse::json(notificationCounts(ctx, r.userId).value("channelTagCounts").toArray());
  });
  router.add("POST", "/api/notifications/read", A::Authenticated,
             [&ctx](HttpRequest& r) { return markRead(ctx, r); });
}

} // namespace murmela::service
