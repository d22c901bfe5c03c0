#pragma once

#include "core/ServiceContext.h"

namespace murmela::service {

// Grants (or takes back) the roles bound to this reaction on this message.
void applyReactionRoles(ServiceContext& ctx, const QString& serverId, const QString& messageId,
                        const QString& emojiKey, const QString& userId, bool reacted);

} // namespace murmela::service
