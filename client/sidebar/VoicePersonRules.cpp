/*
 * Decides which marks a person's line shows, who may be dragged, which servers can be offered for
 * an invite and how a member is named. The functions work only on the values passed in and keep no
 * state. Permission questions are passed on to the shared checks, after converting members, roles
 * and servers to the records those take.
 */
#include "VoicePersonRules.h"

#include "core/permissions/PermissionChecks.h"

#include <algorithm>

namespace murmela::sidebar {

namespace {

MemberRecord record(const Member& member) {
  return {member.userId, member.roleIds};
}

RoleRecord record(const Role& role) {
  return {role.id,
          role.name,
          role.position,
          role.isSystemDefault,
          role.permissions,
          role.colorHex.value_or(QString()),
          role.displaySeparately};
}

// The result points into the caller's list, so it is valid only while that list lives unchanged;
// null means no such member.
const Member* find(const QList<Member>& members, const QString& userId) {
  const auto it =
      std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.userId == userId; });
  return it == members.end() ? nullptr : &*it;
}

} // namespace

VoicePersonMarks voicePersonMarks(const VoicePersonFacts& f) {
  VoicePersonMarks marks;
  if (!f.userInRoom)
    return marks;
  const bool muted = f.muted || f.serverMuted;
  // The user cannot mute themselves locally; a stored entry for their own id means nothing.
  const bool localMute = !f.isSelf && f.locallyMuted;
  marks.speaking = f.speaking && !muted && !localMute;
  marks.serverMuted = f.serverMuted;
  // f.muted can be set by a server mute too, so with both flags true only the serverMuted mark
  // shows, never two microphone marks.
  marks.micOff = f.muted && !f.serverMuted;
  marks.deafened = f.isSelf && f.userDeafened;
  marks.locallyMuted = localMute;
  marks.live = f.sharing;
  return marks;
}

bool mayDragVoicePerson(const VoiceDragContext& c, const QString& personId) {
  if (!c.server || c.userId.isEmpty() || c.layoutBusy || c.moveRunning)
    return false;
  const Member* person = find(c.members, personId);
  if (!person || person->isBot)
    return false;
  const Member* own = find(c.members, c.userId);
  // The user's own member entry may be absent. canMove() then gets a null pointer instead of this
  // empty record, which keeps "not found" distinct from "no roles".
  const MemberRecord ownRecord = own ? record(*own) : MemberRecord{};
  QList<RoleRecord> roles;
  for (const Role& role : c.roles)
    roles.append(record(role));
  const ServerAccess access{c.server->id, c.server->ownerId, c.server->currentUserPermissions};
  return canMove(&access, c.userId, own ? &ownRecord : nullptr, record(*person), roles);
}

QList<InviteCandidate> inviteCandidates(const QList<InviteServerFacts>& servers, const QString& userId,
                                        const std::function<int(const QString&, const QString&)>& compare) {
  QList<InviteCandidate> out;
  for (const InviteServerFacts& s : servers) {
    const ServerAccess access{s.server.id, s.server.ownerId, s.server.currentUserPermissions};
    if (!s.membersLoaded || s.hasPerson ||
        !hasServerPermission(&access, QStringLiteral("CreateInvites"), userId))
      continue;
    out.append({s.server.id, s.server.name, s.server.memberCount});
  }
  // Servers whose names compare equal keep the order they were passed in, so the menu does not
  // shuffle them between calls.
  std::stable_sort(out.begin(), out.end(), [&](const InviteCandidate& a, const InviteCandidate& b) {
    return compare(a.name, b.name) < 0;
  });
  return out;
}

QString memberLabel(const Member& member) {
  // Trimming only tests for blankness: a nickname of two spaces falls through to the display name,
  // while " Al " is returned with its spaces.
  if (member.nickname && !member.nickname->trimmed().isEmpty())
    return *member.nickname;
  return member.displayName.trimmed().isEmpty() ? member.username : member.displayName;
}

} // namespace murmela::sidebar
