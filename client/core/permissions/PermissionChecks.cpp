/*
 * Decides what a user may do on a server from the role and permission records passed in; nothing
 * is stored between calls. Most checks let the server's owner through first, then look for a named
 * permission, and those aimed at a role or another member also compare ranks. Rank is the highest
 * position among a member's roles, and acting on someone needs a strictly higher one. The helpers
 * at the top keep the owner, administrator and sorting rules in one place.
 */
#include "PermissionChecks.h"

#include <QCollator>

#include <algorithm>

namespace murmela {

namespace {

const QString kAdministrator = QStringLiteral("Administrator");

// The empty check keeps a missing user id from matching a server whose owner id is empty too.
bool isOwner(const ServerAccess* server, const QString& userId) {
  return server && !userId.isEmpty() && server->ownerId == userId;
}

// Administrator stands for every permission, so callers need not ask for it separately.
bool listGrants(const QStringList& list, const QString& permission) {
  return list.contains(kAdministrator) || list.contains(permission);
}

// Higher position first, then name in the locale's collation.
void sortByRank(QList<RoleRecord>& list) {
  QCollator collator;
  // Roles equal in both position and name keep the order they had in the input.
  std::stable_sort(list.begin(), list.end(), [&](const RoleRecord& a, const RoleRecord& b) {
    if (a.position != b.position)
      return a.position > b.position;
    return collator.compare(a.name, b.name) < 0;
  });
}

// The everyone role is dropped even if the member lists it, and role ids that are not in roles are
// ignored.
QList<RoleRecord> rankedRolesOf(const MemberRecord& member, const QList<RoleRecord>& roles) {
  QList<RoleRecord> own;
  for (const RoleRecord& role : roles)
    if (!role.isSystemDefault && member.roleIds.contains(role.id))
      own.append(role);
  sortByRank(own);
  return own;
}

} // namespace

QString overwriteTargetName(OverwriteTarget target) {
  switch (target) {
  case OverwriteTarget::Everyone:
    return QStringLiteral("Everyone");
  case OverwriteTarget::Role:
    return QStringLiteral("Role");
  case OverwriteTarget::Member:
    return QStringLiteral("Member");
  }
  // Reached only for a value outside the enum. With no default case, the compiler can warn when a
  // new target is not handled.
  return {};
}

// Compares with the names overwriteTargetName() produces, so the two directions cannot drift
// apart. The match is case-sensitive, and *out is left untouched when nothing matches.
bool overwriteTargetFromName(const QString& name, OverwriteTarget* out) {
  for (OverwriteTarget t : {OverwriteTarget::Everyone, OverwriteTarget::Role, OverwriteTarget::Member}) {
    if (overwriteTargetName(t) == name) {
      *out = t;
      return true;
    }
  }
  return false;
}

bool hasServerPermission(const ServerAccess* server, const QString& permission, const QString& userId) {
  if (!server)
    return false;
  return isOwner(server, userId) || listGrants(server->currentUserPermissions, permission);
}

bool hasChannelPermission(const ServerAccess* server, const ChannelAccess* channel, const QString& permission,
                          const QString& userId) {
  if (!server || !channel)
    return false;
  // Only the channel's effective list is read here; a grant that appears just in the server's list
  // does not count.
  return isOwner(server, userId) || listGrants(channel->effectivePermissions, permission);
}

bool canManageMessages(const ServerAccess* server, const ChannelAccess* channel, const QString& userId) {
  const QString manage = QStringLiteral("ManageMessages");
  if (isOwner(server, userId))
    return true;
  // Either list is enough, so a grant on the server holds even if the channel's list lacks it, and
  // a missing channel still leaves the server's list to decide.
  return (channel && listGrants(channel->currentUserPermissions, manage)) ||
         (server && listGrants(server->currentUserPermissions, manage));
}

// Starts at 0, so the result is never negative. Roles at positions 2 and 5 give rank 5.
int memberRank(const MemberRecord& member, const QList<RoleRecord>& roles) {
  int rank = 0;
  for (const RoleRecord& role : roles)
    if (!role.isSystemDefault && member.roleIds.contains(role.id))
      rank = std::max(rank, role.position);
  return rank;
}

std::optional<RoleRecord> topRole(const MemberRecord& member, const QList<RoleRecord>& roles) {
  const QList<RoleRecord> own = rankedRolesOf(member, roles);
  if (own.isEmpty())
    return std::nullopt;
  return own.first();
}

// Not always the top role: with position 5 not shown separately and position 3 shown, the role at
// 3 is returned.
std::optional<RoleRecord> displayRole(const MemberRecord& member, const QList<RoleRecord>& roles) {
  for (const RoleRecord& role : rankedRolesOf(member, roles))
    if (role.displaySeparately)
      return role;
  return std::nullopt;
}

// Takes the highest role that has a colour, so an uncoloured top role does not hide the colour of
// a lower one.
QString memberColor(const MemberRecord& member, const QList<RoleRecord>& roles) {
  for (const RoleRecord& role : rankedRolesOf(member, roles))
    if (!role.colorHex.isEmpty())
      return role.colorHex;
  return {};
}

bool canManageRoles(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
                    const QList<RoleRecord>& roles) {
  if (isOwner(server, userId))
    return true;
  // Rank 0 is excluded because such a member has no role below their own to manage.
  return hasServerPermission(server, QStringLiteral("ManageRoles"), userId) && ownMember &&
         memberRank(*ownMember, roles) > 0;
}

bool canEditRole(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
                 const RoleRecord& role, const QList<RoleRecord>& roles) {
  if (isOwner(server, userId))
    return true;
  if (!hasServerPermission(server, QStringLiteral("ManageRoles"), userId) || !ownMember)
    return false;
  const int own = memberRank(*ownMember, roles);
  // The comparison is strict: rank 5 may edit position 4 but not 5, which also protects the user's
  // own top role. The everyone role is exempt from it and needs only a rank above 0.
  return role.isSystemDefault ? own > 0 : role.position < own;
}

bool canEditMemberRoles(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
                        const MemberRecord& target, const QList<RoleRecord>& roles) {
  if (isOwner(server, userId))
    return true;
  if (!hasServerPermission(server, QStringLiteral("ManageRoles"), userId) || !ownMember)
    return false;
  // Has to come before the rank comparison, which would refuse the user's own entry because a rank
  // is not lower than itself.
  if (target.userId == userId)
    return true;
  // Ownership does not show in the rank, so an owner with low roles would otherwise pass as a
  // valid target.
  if (server && target.userId == server->ownerId)
    return false;
  return memberRank(target, roles) < memberRank(*ownMember, roles);
}

// The owner may act on anyone but themselves. Others need the permission and a higher rank than
// the target, and can act neither on themselves nor on the owner.
bool canModerate(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
                 const MemberRecord& target, const QList<RoleRecord>& roles, const QString& permission) {
  if (isOwner(server, userId))
    return target.userId != userId;
  if (!server || !ownMember || target.userId == userId || target.userId == server->ownerId)
    return false;
  return hasServerPermission(server, permission, userId) &&
         memberRank(target, roles) < memberRank(*ownMember, roles);
}

// Differs from the mute, ban and timeout checks below only in the permission it names.
bool canKick(const ServerAccess* s, const QString& u, const MemberRecord* own, const MemberRecord& t,
             const QList<RoleRecord>& r) {
  return canModerate(s, u, own, t, r, QStringLiteral("KickMembers"));
}
bool canMute(const ServerAccess* s, const QString& u, const MemberRecord* own, const MemberRecord& t,
             const QList<RoleRecord>& r) {
  return canModerate(s, u, own, t, r, QStringLiteral("MuteMembers"));
}
bool canBan(const ServerAccess* s, const QString& u, const MemberRecord* own, const MemberRecord& t,
            const QList<RoleRecord>& r) {
  return canModerate(s, u, own, t, r, QStringLiteral("BanMembers"));
}
bool canTimeout(const ServerAccess* s, const QString& u, const MemberRecord* own, const MemberRecord& t,
                const QList<RoleRecord>& r) {
  return canModerate(s, u, own, t, r, QStringLiteral("TimeoutMembers"));
}
bool canMove(const ServerAccess* s, const QString& u, const MemberRecord* own, const MemberRecord& t,
             const QList<RoleRecord>& r) {
  // Moving oneself needs only the permission. This must be decided here, since canModerate()
  // refuses a target that is the user.
  if (t.userId == u)
    return hasServerPermission(s, QStringLiteral("MoveMembers"), u);
  return canModerate(s, u, own, t, r, QStringLiteral("MoveMembers"));
}

QList<RoleRecord> assignableRoles(const ServerAccess* server, const QString& userId,
                                  const MemberRecord* ownMember, const QList<RoleRecord>& roles) {
  QList<RoleRecord> out;
  // The everyone role is filtered first because canEditRole() accepts it for any rank above 0, yet
  // it is not a role to hand out.
  for (const RoleRecord& role : roles)
    if (!role.isSystemDefault && canEditRole(server, userId, ownMember, role, roles))
      out.append(role);
  sortByRank(out);
  return out;
}

} // namespace murmela
