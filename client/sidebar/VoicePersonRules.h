#pragma once

#include "core/api/ServerRecords.h"

#include <QList>
#include <QString>

#include <functional>

namespace murmela::sidebar {

// What the sidebar knows about one person in a voice channel's list.
struct VoicePersonFacts {
  bool userInRoom = false; // the user is in this channel's room
  bool isSelf = false;
  bool muted = false; // the microphone is off (own choice or the server's)
  bool speaking = false;
  bool serverMuted = false;
  bool userDeafened = false;
  bool locallyMuted = false;
  bool sharing = false;
};

// What the person's line shows. Live flags are only known inside the room the user is in.
struct VoicePersonMarks {
  bool speaking = false;
  bool serverMuted = false; // the danger-styled microphone mark
  bool micOff = false;      // muted by the person's own choice
  bool deafened = false;    // only on the user's own line
  bool locallyMuted = false;
  bool live = false;
};

VoicePersonMarks voicePersonMarks(const VoicePersonFacts& facts);

// Whether the user (userId) may start dragging `personId` to another voice channel: the right to move
// that person, a loaded member who is not a bot, and nothing else changing the layout or moving.
struct VoiceDragContext {
  const Server* server = nullptr;
  QString userId;
  QList<Member> members;
  QList<Role> roles;
  bool layoutBusy = false;
  bool moveRunning = false;
};
bool mayDragVoicePerson(const VoiceDragContext& context, const QString& personId);

// The servers `personId` may be invited to from a voice menu: the user may create invites there, the
// member list is loaded and does not hold the person. Sorted by name with the UI's collation.
struct InviteCandidate {
  QString serverId;
  QString name;
  int memberCount = 0;
};
struct InviteServerFacts {
  Server server;
  bool membersLoaded = false;
  bool hasPerson = false;
};
QList<InviteCandidate> inviteCandidates(const QList<InviteServerFacts>& servers, const QString& userId,
                                        const std::function<int(const QString&, const QString&)>& compare);

// The label of a member: nickname, else display name, else username.
QString memberLabel(const Member& member);

} // namespace murmela::sidebar
