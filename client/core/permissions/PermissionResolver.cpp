/*
 * Computes a member's permissions as bit sets from lists of names. Both entry points build the
 * base from the roles first and test it for owner or Administrator, which ends the work with the
 * full set. Otherwise the channel path feeds the category's result into the channel's level.
 * Nothing is kept between calls.
 */
#include "PermissionResolver.h"

namespace murmela {

namespace {

bool holdsEverything(const MemberContext& m, PermissionSet base) {
  // Without the empty check, a context with neither id filled in would count as the owner.
  return (!m.userId.isEmpty() && m.userId == m.ownerId) || base.has(Permission::Administrator);
}

PermissionSet basePermissions(const MemberContext& m) {
  PermissionSet set;
  for (const RoleRecord& role : m.roles)
    if (role.isSystemDefault || m.memberRoleIds.contains(role.id))
      set |= PermissionSet::fromNames(role.permissions);
  return set;
}

PermissionSet applyLevel(PermissionSet perms, const MemberContext& m,
                         const QList<PermissionOverwrite>& level) {
  auto apply = [&perms](const PermissionOverwrite& o) {
    perms =
        (perms & ~PermissionSet::fromNames(o.denyPermissions)) | PermissionSet::fromNames(o.allowPermissions);
  };
  for (const PermissionOverwrite& o : level)
    if (o.targetType == OverwriteTarget::Everyone)
      apply(o);
  // Pooling the role overwrites makes their list order irrelevant: when one role denies
  // SendMessages and another allows it, the deny clears the bit and the allow sets it again.
  PermissionSet roleDeny, roleAllow;
  for (const PermissionOverwrite& o : level) {
    if (o.targetType == OverwriteTarget::Role && m.memberRoleIds.contains(o.targetRoleId)) {
      roleDeny |= PermissionSet::fromNames(o.denyPermissions);
      roleAllow |= PermissionSet::fromNames(o.allowPermissions);
    }
  }
  perms = (perms & ~roleDeny) | roleAllow;
  for (const PermissionOverwrite& o : level)
    if (o.targetType == OverwriteTarget::Member && o.targetUserId == m.userId)
      apply(o);
  return perms;
}

} // namespace

PermissionSet resolveServerPermissions(const MemberContext& member) {
  const PermissionSet base = basePermissions(member);
  return holdsEverything(member, base) ? PermissionSet::all() : base;
}

PermissionSet resolveChannelPermissions(const MemberContext& member,
                                        const QList<PermissionOverwrite>& category,
                                        const QList<PermissionOverwrite>& channel) {
  const PermissionSet base = basePermissions(member);
  if (holdsEverything(member, base))
    return PermissionSet::all();
  return applyLevel(applyLevel(base, member, category), member, channel);
}

} // namespace murmela
