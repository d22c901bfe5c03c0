/*
 * Shuts a user out of the whole platform and offers this to platform administrators as a route.
 * The database is changed and committed first; only then are voice and the live connections ended.
 */
#include "Admin.h"

#include "Routes.h"
#include "Voice.h"
#include "core/Clock.h"
#include "http/ApiError.h"
#include "http/Router.h"
#include "hub/ChatHub.h"

namespace murmela::service {

void revokePlatformAccess(ServiceContext& ctx, const QString& userId) {
  Transaction tx(ctx.db);
  // COALESCE keeps the first revocation time when access is revoked again.
  ctx.db.exec("UPDATE users SET platform_revoked_at = COALESCE(platform_revoked_at, ?) WHERE id = ?",
              {nowIso(), userId});
  ctx.db.exec("UPDATE sessions SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL",
              {nowIso(), userId});
  tx.commit();
  leaveVoice(ctx, userId);
  // Sent before the disconnect, since afterwards no connection would be left to receive it.
  ctx.hub.sendToUser(userId, "PlatformAccessRevoked", {});
  ctx.hub.disconnectUser(userId);
  qInfo().noquote() << "[admin] platform access revoked for" << userId;
}

void registerAdminRoutes(Router& router, ServiceContext& ctx) {
  router.add("POST", "/api/admin/users/{id}/revoke-access", Router::Access::Authenticated,
             [&ctx](HttpRequest& r) {
               // The flag is read from the database on each request, so losing it takes effect at
               // once.
               if (!ctx.db.scalar("SELECT is_platform_admin FROM users WHERE id = ?", {r.userId}).toBool())
                 throw forbidden("common.forbidden", "Platform administrators only.");
               const QString target = r.param("id");
               // Administrators cannot revoke themselves: their own id is answered like an unknown
               // one.
               if (target == r.userId || !ctx.db.exists("SELECT 1 FROM users WHERE id = ?", {target}))
                 throw notFound("users.user_not_found", "User not found.");
               revokePlatformAccess(ctx, target);
               return HttpResponse::noContent();
             });
}

} // namespace murmela::service
