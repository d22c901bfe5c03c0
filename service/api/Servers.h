#pragma once

#include "core/ServiceContext.h"

namespace murmela::service {

// A new server with its everyone role, the owner as first member and a starting channel layout.
QString createServer(ServiceContext& ctx, const QString& ownerId, const QString& name);
void addMember(ServiceContext& ctx, const QString& serverId, const QString& userId);
QStringList defaultEveryonePermissions();

} // namespace murmela::service
