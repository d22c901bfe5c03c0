/*
 * Turns the service's JSON objects into the client's records, and permission overwrites back into
 * JSON. Each reader picks its keys with the helpers of the json namespace; nested arrays go
 * through listOf, which builds the inner records with their own readers. The braces fill the
 * fields by position, so the order of the values has to follow the declarations in the header. Two
 * neighbours of the same type could be swapped without a compile error.
 */
#include "ServerRecords.h"

#include "JsonRead.h"

#include <QJsonArray>

namespace murmela {

using namespace json;

// The icon, background and vanity code are read as optional, so a server without them is told
// apart from one with an empty text.
Server Server::fromJson(const QJsonObject& o) {
  return {str(o, "id"),
          str(o, "name"),
          optStr(o, "iconUrl"),
          optStr(o, "backgroundUrl"),
          str(o, "ownerId"),
          str(o, "createdAt"),
          integer(o, "memberCount"),
          optStr(o, "vanityCode"),
          strList(o, "currentUserPermissions")};
}

Category Category::fromJson(const QJsonObject& o) {
  return {str(o, "id"), str(o, "serverId"), str(o, "name"), integer(o, "position")};
}

// A channel without a type is read as a text channel. The category and topic are optional,
// matching the nulls that createChannel can send for them.
Channel Channel::fromJson(const QJsonObject& o) {
  return {str(o, "id"),
          str(o, "serverId"),
          optStr(o, "categoryId"),
          str(o, "name"),
          str(o, "type", QStringLiteral("text")),
          optStr(o, "topic"),
          integer(o, "position"),
          integer(o, "slowmodeSeconds"),
          strList(o, "effectivePermissions"),
          strList(o, "currentUserPermissions")};
}

// The colour is optional because updateRole may clear it; the other settings fall back on the
// helpers' defaults.
Role Role::fromJson(const QJsonObject& o) {
  return {str(o, "id"),
          str(o, "name"),
          optStr(o, "colorHex"),
          strList(o, "permissions"),
          integer(o, "position"),
          boolean(o, "isSystemDefault"),
          boolean(o, "displaySeparately"),
          boolean(o, "mentionable"),
          integer(o, "memberCount")};
}

// Two fields have a fallback of their own: a missing status reads as "offline", and missing
// mentionsEnabled as true, so mentions stay on unless the service says otherwise.
Member Member::fromJson(const QJsonObject& o) {
  return {str(o, "userId"),
          str(o, "username"),
          str(o, "displayName"),
          optStr(o, "nickname"),
          optStr(o, "avatarUrl"),
          str(o, "status", QStringLiteral("offline")),
          strList(o, "roleIds"),
          boolean(o, "isMuted"),
          boolean(o, "isTextMuted"),
          optStr(o, "timedOutUntil"),
          boolean(o, "mentionsEnabled", true),
          boolean(o, "isBot"),
          str(o, "joinedAt")};
}

// An absent nextCursor marks the last page; a present one is passed to getMemberDirectoryPage to
// continue.
MemberDirectoryPage MemberDirectoryPage::fromJson(const QJsonObject& o) {
  return {listOf<Member>(o.value("members")), optStr(o, "nextCursor")};
}

// The first unread and last read marks are optional, since a channel may have nothing unread or
// may never have been read.
ChannelReadState ChannelReadState::fromJson(const QJsonObject& o) {
  return {str(o, "channelId"),        integer(o, "unreadCount"),
          optStr(o, "firstUnreadAt"), optStr(o, "firstUnreadMessageId"),
          optStr(o, "lastReadAt"),    optStr(o, "lastReadMessageId")};
}

CommandOption CommandOption::fromJson(const QJsonObject& o) {
  return {str(o, "name"), boolean(o, "required")};
}

// The options are nested records, each read by CommandOption::fromJson.
Command Command::fromJson(const QJsonObject& o) {
  return {str(o, "id"),
          str(o, "name"),
          str(o, "description"),
          str(o, "botDisplayName"),
          optStr(o, "botAvatarUrl"),
          listOf<CommandOption>(o.value("options"))};
}

VoiceParticipantSummary VoiceParticipantSummary::fromJson(const QJsonObject& o) {
  return {str(o, "userId"), str(o, "displayName"), optStr(o, "avatarUrl")};
}

// Holds one channel with the people in it, so a server's voice state is a list of these.
VoiceChannelState VoiceChannelState::fromJson(const QJsonObject& o) {
  return {str(o, "channelId"), listOf<VoiceParticipantSummary>(o.value("participants"))};
}

Emoji Emoji::fromJson(const QJsonObject& o) {
  return {str(o, "id"),
          str(o, "name"),
          str(o, "imageUrl"),
          boolean(o, "isAnimated"),
          boolean(o, "isExternal"),
          optStr(o, "sourceServerName")};
}

// The expiry and the use limit are optional: an unlimited invite has no expiry, and a missing
// limit must not be mistaken for a limit of 0. The use count is a plain number.
Invite Invite::fromJson(const QJsonObject& o) {
  return {str(o, "id"),           str(o, "code"),      optStr(o, "expiresAt"),      optInt(o, "maxUses"),
          integer(o, "useCount"), str(o, "createdAt"), str(o, "creatorDisplayName")};
}

// Shares the expiry and use fields with Invite, but describes the server instead of the invite's
// creator.
InvitePreview InvitePreview::fromJson(const QJsonObject& o) {
  return {str(o, "serverId"),     str(o, "serverName"), optStr(o, "serverIconUrl"), integer(o, "memberCount"),
          optStr(o, "expiresAt"), optInt(o, "maxUses"), integer(o, "useCount")};
}

// The invite is a nested object, handed to Invite's own reader.
DirectInviteResult DirectInviteResult::fromJson(const QJsonObject& o) {
  return {Invite::fromJson(obj(o, "invite")), optStr(o, "conversationId")};
}

// liftedAt is optional, as a ban still in force has no such time.
Ban Ban::fromJson(const QJsonObject& o) {
  return {str(o, "id"),           str(o, "userId"),           str(o, "username"),
          str(o, "displayName"),  str(o, "actorDisplayName"), optStr(o, "reason"),
          boolean(o, "isActive"), str(o, "createdAt"),        optStr(o, "liftedAt")};
}

ModerationLogEntry ModerationLogEntry::fromJson(const QJsonObject& o) {
  return {str(o, "id"),        str(o, "actionType"), str(o, "actorDisplayName"), str(o, "targetDisplayName"),
          optStr(o, "reason"), str(o, "createdAt")};
}

ReactionRoleBinding ReactionRoleBinding::fromJson(const QJsonObject& o) {
  return {str(o, "id"), str(o, "channelId"), str(o, "messageId"), str(o, "emojiKey"), str(o, "roleId")};
}

// Uses the same fallback of true as Member, so both readings agree when the key is missing.
MentionPreference MentionPreference::fromJson(const QJsonObject& o) {
  return {str(o, "userId"), boolean(o, "mentionsEnabled", true)};
}

// Filled field by field, because the target type is written through a pointer and not returned as
// a value.
PermissionOverwrite permissionOverwriteFromJson(const QJsonObject& o) {
  PermissionOverwrite overwrite;
  overwrite.id = str(o, "id");
  overwriteTargetFromName(str(o, "targetType"), &overwrite.targetType);
  overwrite.targetRoleId = str(o, "targetRoleId");
  overwrite.targetUserId = str(o, "targetUserId");
  overwrite.allowPermissions = strList(o, "allowPermissions");
  overwrite.denyPermissions = strList(o, "denyPermissions");
  return overwrite;
}

// The counterpart of permissionOverwriteFromJson, except that the id is left out.
QJsonObject permissionOverwriteToJson(const PermissionOverwrite& overwrite) {
  // The record marks the unused target with an empty string, while the service gets null: an
  // overwrite for a role sends its role id and a null "targetUserId".
  const auto idOrNull = [](const QString& id) { return id.isEmpty() ? QJsonValue() : QJsonValue(id); };
  return {{"targetType", overwriteTargetName(overwrite.targetType)},
          {"targetRoleId", idOrNull(overwrite.targetRoleId)},
          {"targetUserId", idOrNull(overwrite.targetUserId)},
          {"allowPermissions", QJsonArray::fromStringList(overwrite.allowPermissions)},
          {"denyPermissions", QJsonArray::fromStringList(overwrite.denyPermissions)}};
}

} // namespace murmela
