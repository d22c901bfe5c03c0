/*
 * Declares checks that answer from the records passed in whether a user may do something, along
 * with the role lookups they build on. The permission lists in ServerAccess and ChannelAccess
 * belong to the current user, so userId has to be that user's id; it serves to recognise the owner
 * and the user's own entry. ownMember is the same user's member record, and when it is null the
 * hierarchy checks fail for everyone but the owner. Pass the server's full role list, since a role
 * missing from it lowers the computed rank.
 */
#pragma once

#include "PermissionRecords.h"
#include "Permissions.h"

#include <optional>

namespace murmela {

// Checks on the lists the service hands out. A null server or channel means "not loaded" and fails.
bool hasServerPermission(const ServerAccess* server, const QString& permission, const QString& userId);
// The server is needed even though the permission comes from the channel, because its owner passes
// without a grant.
bool hasChannelPermission(const ServerAccess* server, const ChannelAccess* channel, const QString& permission,
                          const QString& userId);
// Pin, unpin and clearing reactions read the channel's or the server's lists.
bool canManageMessages(const ServerAccess* server, const ChannelAccess* channel, const QString& userId);

// Role hierarchy. The everyone role never counts for rank; a member without other roles has rank 0.
int memberRank(const MemberRecord& member, const QList<RoleRecord>& roles);
// Empty when the member has no role besides everyone. Equal positions are settled by name.
std::optional<RoleRecord> topRole(const MemberRecord& member, const QList<RoleRecord>& roles);
std::optional<RoleRecord> displayRole(const MemberRecord& member, const QList<RoleRecord>& roles);
// An empty string means that none of the member's roles sets a colour.
QString memberColor(const MemberRecord& member, const QList<RoleRecord>& roles);

bool canManageRoles(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
                    const QList<RoleRecord>& roles);
// Judges one role by its position, while canManageRoles() only says whether the user can manage
// roles at all.
bool canEditRole(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
                 const RoleRecord& role, const QList<RoleRecord>& roles);
// True for the user's own entry. Which roles may then be given or taken is a separate question for
// canEditRole().
bool canEditMemberRoles(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
                        const MemberRecord& target, const QList<RoleRecord>& roles);
bool canModerate(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
                 const MemberRecord& target, const QList<RoleRecord>& roles, const QString& permission);
bool canKick(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
             const MemberRecord& target, const QList<RoleRecord>& roles);
bool canMute(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
             const MemberRecord& target, const QList<RoleRecord>& roles);
bool canBan(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
            const MemberRecord& target, const QList<RoleRecord>& roles);
bool canTimeout(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
                const MemberRecord& target, const QList<RoleRecord>& roles);
// Unlike the other actions on members, this one can be allowed on oneself.
bool canMove(const ServerAccess* server, const QString& userId, const MemberRecord* ownMember,
             const MemberRecord& target, const QList<RoleRecord>& roles);
// Sorted from the highest position down, without the everyone role; empty if the user may not
// manage roles.
QList<RoleRecord> assignableRoles(const ServerAccess* server, const QString& userId,
                                  const MemberRecord* ownMember, const QList<RoleRecord>& roles);

} // namespace murmela
