/*
 * Value records for what the service answers about servers: channels, roles, members, invites,
 * bans and the like. Each struct has a static fromJson that builds it from one JSON object, and
 * the larger ones nest others, such as a directory page holding a list of Member. std::optional
 * marks a value that may be absent, while numbers and flags carry defaults, so a
 * default-constructed record has defined contents. Times are kept as text. Only permission
 * overwrites can also be written back to JSON here.
 */
#pragma once

#include "core/permissions/PermissionRecords.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace murmela {

struct Server {
  QString id;
  QString name;
  std::optional<QString> iconUrl;
  std::optional<QString> backgroundUrl;
  QString ownerId;
  QString createdAt;
  int memberCount = 0;
  std::optional<QString> vanityCode;
  QStringList currentUserPermissions;
  static Server fromJson(const QJsonObject& o);
};

struct Category {
  QString id;
  QString serverId;
  QString name;
  int position = 0;
  static Category fromJson(const QJsonObject& o);
};

struct Channel {
  QString id;
  QString serverId;
  // An unset optional lets a channel stand outside any category; test it before looking the
  // category up.
  std::optional<QString> categoryId;
  QString name;
  QString type; // "text" or "voice"
  std::optional<QString> topic;
  int position = 0;
  int slowmodeSeconds = 0;
  QStringList effectivePermissions;
  QStringList currentUserPermissions;
  static Channel fromJson(const QJsonObject& o);
};

struct Role {
  QString id;
  QString name;
  std::optional<QString> colorHex;
  QStringList permissions;
  int position = 0;
  bool isSystemDefault = false;
  bool displaySeparately = false;
  bool mentionable = false;
  int memberCount = 0;
  static Role fromJson(const QJsonObject& o);
};

struct Member {
  QString userId;
  QString username;
  QString displayName;
  std::optional<QString> nickname;
  std::optional<QString> avatarUrl;
  QString status;
  QStringList roleIds;
  bool isMuted = false;
  bool isTextMuted = false;
  // Held as text, so code that compares it with the clock has to parse it first. It is separate
  // from the two mute flags above.
  std::optional<QString> timedOutUntil;
  // Starts true, unlike the other flags here, so a default-constructed member does not count as
  // having turned mentions off.
  bool mentionsEnabled = true;
  bool isBot = false;
  QString joinedAt;
  static Member fromJson(const QJsonObject& o);
};

struct MemberDirectoryPage {
  QList<Member> members;
  // Unset when the answer gave no cursor for a further page; the length of the list alone does not
  // tell that.
  std::optional<QString> nextCursor;
  static MemberDirectoryPage fromJson(const QJsonObject& o);
};

struct ChannelReadState {
  QString channelId;
  int unreadCount = 0;
  std::optional<QString> firstUnreadAt;
  std::optional<QString> firstUnreadMessageId;
  std::optional<QString> lastReadAt;
  std::optional<QString> lastReadMessageId;
  static ChannelReadState fromJson(const QJsonObject& o);
};

struct CommandOption {
  QString name;
  bool required = false;
  static CommandOption fromJson(const QJsonObject& o);
};

struct Command {
  QString id;
  QString name;
  QString description;
  QString botDisplayName;
  std::optional<QString> botAvatarUrl;
  QList<CommandOption> options;
  static Command fromJson(const QJsonObject& o);
};

struct VoiceParticipantSummary {
  QString userId;
  QString displayName;
  std::optional<QString> avatarUrl;
  static VoiceParticipantSummary fromJson(const QJsonObject& o);
};

struct VoiceChannelState {
  QString channelId;
  QList<VoiceParticipantSummary> participants;
  static VoiceChannelState fromJson(const QJsonObject& o);
};

struct Emoji {
  QString id;
  QString name;
  QString imageUrl;
  bool isAnimated = false;
  bool isExternal = false;
  std::optional<QString> sourceServerName;
  static Emoji fromJson(const QJsonObject& o);
};

struct Invite {
  QString id;
  QString code;
  std::optional<QString> expiresAt;
  // Unset is not the same as 0, so test the optional before comparing it with useCount. With
  // maxUses 5 and useCount 3, two uses are left; with maxUses unset there is no number to subtract
  // from.
  std::optional<int> maxUses;
  int useCount = 0;
  QString createdAt;
  QString creatorDisplayName;
  static Invite fromJson(const QJsonObject& o);
};

struct InvitePreview {
  QString serverId;
  QString serverName;
  std::optional<QString> serverIconUrl;
  int memberCount = 0;
  std::optional<QString> expiresAt;
  std::optional<int> maxUses;
  int useCount = 0;
  static InvitePreview fromJson(const QJsonObject& o);
};

struct DirectInviteResult {
  Invite invite;
  std::optional<QString> conversationId;
  static DirectInviteResult fromJson(const QJsonObject& o);
};

struct Ban {
  QString id;
  QString userId;
  QString username;
  QString displayName;
  QString actorDisplayName;
  std::optional<QString> reason;
  bool isActive = false;
  QString createdAt;
  std::optional<QString> liftedAt;
  static Ban fromJson(const QJsonObject& o);
};

struct ModerationLogEntry {
  QString id;
  QString actionType;
  QString actorDisplayName;
  QString targetDisplayName;
  std::optional<QString> reason;
  QString createdAt;
  static ModerationLogEntry fromJson(const QJsonObject& o);
};

struct ReactionRoleBinding {
  QString id;
  QString channelId;
  QString messageId;
  QString emojiKey;
  QString roleId;
  static ReactionRoleBinding fromJson(const QJsonObject& o);
};

struct MentionPreference {
  QString userId;
  // Defaults to true, in step with Member::mentionsEnabled; change both together.
  bool mentionsEnabled = true;
  static MentionPreference fromJson(const QJsonObject& o);
};

// PermissionOverwrite is not declared in this header, so its conversions are free functions rather
// than a static fromJson.
PermissionOverwrite permissionOverwriteFromJson(const QJsonObject& o);
QJsonObject permissionOverwriteToJson(const PermissionOverwrite& overwrite);

} // namespace murmela
