#pragma once

#include "PermissionRecords.h"
#include "Permissions.h"

namespace murmela {

// Derives a member's permissions from roles and overwrites; the service hands the result to clients
// as `currentUserPermissions` and `effectivePermissions`.
struct MemberContext {
  QString ownerId;
  QString userId;
  QStringList memberRoleIds; // without the everyone role
  QList<RoleRecord> roles;   // all roles of the server, the everyone role included
};

// Owner and Administrator hold every permission; otherwise the union of the everyone role and the
// member's roles.
PermissionSet resolveServerPermissions(const MemberContext& member);

// Category overwrites first, then the channel's. Within each level: everyone, then the union of the
// member's role overwrites (deny before allow), then the member's own overwrite. Owner and
// Administrator skip overwrites.
PermissionSet resolveChannelPermissions(const MemberContext& member,
                                        const QList<PermissionOverwrite>& category,
                                        const QList<PermissionOverwrite>& channel);

} // namespace murmela
