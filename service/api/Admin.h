#pragma once

#include "core/ServiceContext.h"

namespace murmela::service {

// Ends the user's access to the whole platform: every session revoked, voice left, live connections
// told ("PlatformAccessRevoked") and closed, new sign-ins refused with "auth.platform_banned".
void revokePlatformAccess(ServiceContext& ctx, const QString& userId);

} // namespace murmela::service
