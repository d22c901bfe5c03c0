/*
 * Installs the check that ties a request to a user session, then lets each endpoint group add its
 * routes to the same router. The handlers rely on the userId that authenticate puts into the
 * request.
 */
#include "Routes.h"

#include "DemoPages.h"
#include "Records.h"
#include "core/ServiceContext.h"
#include "http/ApiError.h"
#include "http/Router.h"

namespace murmela::service {

namespace {

// A verified token is not enough: its session row must still exist, belong to the same user and
// not be revoked, so revoking a session cuts off tokens already issued. Each failure gives the
// same 401, and the request's ids are set only after both checks pass.
void authenticate(ServiceContext& ctx, HttpRequest& req) {
  const QByteArray header = req.header("authorization");
  const auto unauthorized = [] {
    return ApiError(401, QStringLiteral("auth.authentication_required"), QStringLiteral("Unauthorized"));
  };
  if (!header.startsWith("Bearer "))
    throw unauthorized();
  // The prefix "Bearer " is 7 bytes long, so mid(7) leaves just the token.
  const auto claims = ctx.tokens.verify(QString::fromLatin1(header.mid(7).trimmed()));
  if (!claims ||
      !ctx.db.exists("SELECT 1 FROM sessions s JOIN users u ON u.id = s.user_id WHERE s.id = ? AND "
                     "s.user_id = ? AND s.revoked_at IS NULL",
                     {claims->sessionId, claims->userId}))
    throw unauthorized();
  req.userId = claims->userId;
  req.sessionId = claims->sessionId;
}

} // namespace

void registerRoutes(Router& router, ServiceContext& ctx) {
  // The lambda keeps a reference to ctx, which therefore has to live as long as the router does.
  router.setAuthenticator([&ctx](HttpRequest& req) { authenticate(ctx, req); });
  registerAuthRoutes(router, ctx);
  registerLegalRoutes(router, ctx);
  registerUserRoutes(router, ctx);
  registerServerRoutes(router, ctx);
  registerChannelRoutes(router, ctx);
  registerMemberRoutes(router, ctx);
  registerRoleRoutes(router, ctx);
  registerInviteRoutes(router, ctx);
  registerMessageRoutes(router, ctx);
  registerMessageActionRoutes(router, ctx);
  registerReactionRoutes(router, ctx);
  registerStorageRoutes(router, ctx);
  registerNotificationRoutes(router, ctx);
  registerFriendRoutes(router, ctx);
  registerConversationRoutes(router, ctx);
  registerConversationMessageRoutes(router, ctx);
  registerVoiceRoutes(router, ctx);
  registerModerationRoutes(router, ctx);
  registerAdminRoutes(router, ctx);
  registerLinkPreviewRoutes(router, ctx);
  registerDemoPageRoutes(router, ctx);
  registerCommandRoutes(router, ctx);
  registerEmojiRoutes(router, ctx);
  registerReactionRoleRoutes(router, ctx);
  registerUpdateRoutes(router, ctx);
}

} // namespace murmela::service
