/*
 * Declares the functions that attach the service's endpoints to a Router. Startup code needs only
 * registerRoutes, which calls the group functions in turn; a new group needs its declaration here
 * and its call there.
 */
#pragma once

namespace murmela::service {

// Forward declarations suffice because both types appear only as references, which keeps their
// headers out of files that include this one.
class Router;
struct ServiceContext;

// One function per endpoint group.
void registerAuthRoutes(Router& router, ServiceContext& ctx);
void registerLegalRoutes(Router& router, ServiceContext& ctx);
void registerUserRoutes(Router& router, ServiceContext& ctx);
void registerServerRoutes(Router& router, ServiceContext& ctx);
void registerChannelRoutes(Router& router, ServiceContext& ctx);
void registerMemberRoutes(Router& router, ServiceContext& ctx);
void registerRoleRoutes(Router& router, ServiceContext& ctx);
void registerInviteRoutes(Router& router, ServiceContext& ctx);
void registerMessageRoutes(Router& router, ServiceContext& ctx);
void registerMessageActionRoutes(Router& router, ServiceContext& ctx);
void registerReactionRoutes(Router& router, ServiceContext& ctx);
void registerStorageRoutes(Router& router, ServiceContext& ctx);
void registerNotificationRoutes(Router& router, ServiceContext& ctx);
void registerFriendRoutes(Router& router, ServiceContext& ctx);
void registerConversationRoutes(Router& router, ServiceContext& ctx);
void registerConversationMessageRoutes(Router& router, ServiceContext& ctx);
void registerVoiceRoutes(Router& router, ServiceContext& ctx);
void registerModerationRoutes(Router& router, ServiceContext& ctx);
void registerAdminRoutes(Router& router, ServiceContext& ctx);
void registerLinkPreviewRoutes(Router& router, ServiceContext& ctx);
void registerCommandRoutes(Router& router, ServiceContext& ctx);
void registerEmojiRoutes(Router& router, ServiceContext& ctx);
void registerReactionRoleRoutes(Router& router, ServiceContext& ctx);
void registerUpdateRoutes(Router& router, ServiceContext& ctx);

// Also installs the authenticator, so calling the group functions alone would leave the router
// without it. Handlers keep references to ctx after this returns, so it must outlive the router.
void registerRoutes(Router& router, ServiceContext& ctx);

} // namespace murmela::service
