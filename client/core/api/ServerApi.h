/*
 * Declares the typed calls for a server and all that belongs to it, with the small structs that
 * carry their arguments. Each method starts one request and returns at once with an ApiCall, whose
 * result arrives later: a record, a list, or NoContent where the answer's content is not used.
 * Uploads take several calls in a fixed order: create the session, upload the file elsewhere, then
 * finalize with the object key. The structs are plain values without checks, so the rules on their
 * fields are the caller's to keep.
 */
#pragma once

#include "ApiGroup.h"
#include "AuthRecords.h"
#include "ServerRecords.h"

#include <QDateTime>

namespace murmela {

// Describes a file to be uploaded without holding its bytes. The same description is used to open
// an upload session and, for emoji, to tell whether the image is animated.
struct FileDescription {
  QString fileName;
  QString contentType;
  // A qint64, so sizes beyond the 2 GB range of a 32-bit int still fit.
  qint64 size = 0;
  QJsonObject toJson() const {
    return {{"fileName", fileName}, {"contentType", contentType}, {"size", size}};
  }
};

// The arrangement sent by reorderChannelLayout, with categories and channels in separate lists. A
// channel names its category by id, so the lists are not nested.
struct ChannelLayout {
  struct CategoryPosition {
    QString id;
    int position = 0;
  };
  struct ChannelPosition {
    QString id;
    // Absent for a channel that stands outside any category.
    std::optional<QString> categoryId;
    int position = 0;
  };
  QList<CategoryPosition> categories;
  QList<ChannelPosition> channels;
};

// The full editable state of a role, despite the name: updateRole sends each of these fields,
// whether or not it differs from the present one.
struct RoleChanges {
  QString name;
  // Absent means no colour of its own, not "keep the present colour".
  std::optional<QString> colorHex;
  QStringList permissions;
  bool displaySeparately = false;
  bool mentionable = false;
};

// Exactly one of the duration and the end time is set.
struct TimeoutRequest {
  // Whole minutes; when this is set, leave untilUtc absent.
  std::optional<int> durationMinutes;
  // The end as text, passed to the service unchanged; the caller formats it and converts it to
  // UTC.
  std::optional<QString> untilUtc;
  std::optional<QString> reason;
};

// The server, its channels, categories, permissions, members, roles, moderation, emoji, reaction roles
// and invites.
class ServerApi : public ApiGroup {
  Q_OBJECT
public:
  using ApiGroup::ApiGroup;

  // Takes no server id, as it asks for the collection and not for one server.
  ApiCall<QList<Server>> getAll();
  ApiCall<Server> getServer(const QString& id);
  ApiCall<Server> create(const QString& name);
  // Changes the name only; the icon, background and vanity code have calls of their own.
  ApiCall<Server> update(const QString& id, const QString& name);
  // The code is trimmed and lower-cased; null removes it.
  ApiCall<Server> setVanityCode(const QString& id, const std::optional<QString>& code);
  ApiCall<UploadSession> createIconUploadSession(const QString& id, const FileDescription& file);
  // Call this after the file has been uploaded; the returned server is the one to show from then
  // on.
  ApiCall<Server> finalizeIconUpload(const QString& id, const QString& objectKey);
  ApiCall<Server> deleteIcon(const QString& id);
  ApiCall<UploadSession> createBackgroundUploadSession(const QString& id, const FileDescription& file);
  ApiCall<Server> finalizeBackgroundUpload(const QString& id, const QString& objectKey);
  ApiCall<Server> deleteBackground(const QString& id);
  // For the whole server; a user who only wants to go out of it needs leave.
  ApiCall<NoContent> deleteServer(const QString& id);
  ApiCall<NoContent> leave(const QString& id);
  ApiCall<QList<VoiceChannelState>> getVoiceState(const QString& id);
  ApiCall<QList<ChannelReadState>> getChannelReadStates(const QString& id);
  ApiCall<QList<Command>> getCommands(const QString& id);
  ApiCall<MentionPreference> updateOwnMentionPreference(const QString& id, bool mentionsEnabled);

  ApiCall<QList<Channel>> getChannels(const QString& id);
  ApiCall<QList<Category>> getChannelCategories(const QString& id);
  // A blank topic is sent as null; an absent category creates the channel without one.
  ApiCall<Channel> createChannel(const QString& id, const QString& name, const QString& topic,
                                 const QString& type, const std::optional<QString>& categoryId);
  // The slow mode goes only with text channels.
  ApiCall<Channel> updateChannel(const QString& id, const QString& channelId, const QString& name,
                                 const QString& topic, std::optional<int> slowmodeSeconds);
  ApiCall<NoContent> deleteChannel(const QString& id, const QString& channelId);
  ApiCall<Category> createCategory(const QString& id, const QString& name);
  ApiCall<Category> updateCategory(const QString& id, const QString& categoryId, const QString& name);
  ApiCall<NoContent> deleteCategory(const QString& id, const QString& categoryId);
  // Positions must be filled in by the caller before the call.
  ApiCall<NoContent> reorderChannelLayout(const QString& id, const ChannelLayout& layout);
  ApiCall<QList<PermissionOverwrite>> getChannelPermissions(const QString& id, const QString& channelId);
  // Replaces the set, so overwrites missing from the list are not kept; read the current ones
  // first.
  ApiCall<NoContent> replaceChannelPermissions(const QString& id, const QString& channelId,
                                               const QList<PermissionOverwrite>& overrides);
  ApiCall<QList<PermissionOverwrite>> getCategoryPermissions(const QString& id, const QString& categoryId);
  // The same replacement rule holds for categories.
  ApiCall<NoContent> replaceCategoryPermissions(const QString& id, const QString& categoryId,
                                                const QList<PermissionOverwrite>& overrides);

  ApiCall<QList<Member>> getMembers(const QString& id);
  // The cursor goes only when continuing.
  ApiCall<MemberDirectoryPage> getMemberDirectoryPage(const QString& id, int limit = 120,
                                                      const std::optional<QString>& cursor = std::nullopt);
  ApiCall<QList<Role>> getRoles(const QString& id);
  ApiCall<Role> createRole(const QString& id);
  // Pass complete settings, not only the changed ones.
  ApiCall<Role> updateRole(const QString& id, const QString& roleId, const RoleChanges& changes);
  ApiCall<NoContent> deleteRole(const QString& id, const QString& roleId);
  // The sequence of the ids is the new order, so duplicates or left-out roles are for the caller
  // to prevent.
  ApiCall<NoContent> reorderRoles(const QString& id, const QStringList& roleIds);
  // The list is the member's complete set of roles after the call.
  ApiCall<NoContent> updateMemberRoles(const QString& id, const QString& userId, const QStringList& roleIds);
  ApiCall<NoContent> updateMemberMute(const QString& id, const QString& userId, bool isMuted);
  ApiCall<NoContent> applyMemberTimeout(const QString& id, const QString& userId,
                                        const TimeoutRequest& timeout);
  ApiCall<NoContent> clearMemberTimeout(const QString& id, const QString& userId);
  // An absent reason is allowed; the ban is always sent as active.
  ApiCall<NoContent> applyMemberBan(const QString& id, const QString& userId,
                                    const std::optional<QString>& reason);
  ApiCall<NoContent> clearMemberBan(const QString& id, const QString& userId);
  ApiCall<NoContent> kickMember(const QString& id, const QString& userId);
  ApiCall<NoContent> moveMemberVoiceChannel(const QString& id, const QString& userId,
                                            const QString& channelId);
  ApiCall<QList<Ban>> getBans(const QString& id);
  ApiCall<QList<ModerationLogEntry>> getModerationLogs(const QString& id);

  ApiCall<QList<Emoji>> getEmojis(const QString& id);
  ApiCall<UploadSession> createEmojiUploadSession(const QString& id, const FileDescription& file);
  // A GIF (by type or by ".gif" name) is sent as animated.
  ApiCall<Emoji> createEmoji(const QString& id, const QString& name, const QString& objectKey,
                             const FileDescription& file);
  // Only the name can be changed; another image means creating a new emoji.
  ApiCall<Emoji> updateEmoji(const QString& id, const QString& emojiId, const QString& name);
  ApiCall<NoContent> deleteEmoji(const QString& id, const QString& emojiId);
  ApiCall<QList<ReactionRoleBinding>> getReactionRoleBindings(const QString& id);
  // Ties a role to one emoji on one message, which is why both the channel and the message are
  // named.
  ApiCall<ReactionRoleBinding> createReactionRoleBinding(const QString& id, const QString& channelId,
                                                         const QString& messageId, const QString& emojiKey,
                                                         const QString& roleId);
  ApiCall<NoContent> deleteReactionRoleBinding(const QString& id, const QString& bindingId);
  // 24 hours, or unlimited.
  ApiCall<Invite> createInvite(const QString& id, bool isUnlimited);
  ApiCall<QList<Invite>> getInvites(const QString& id);
  ApiCall<NoContent> deleteInvite(const QString& id, const QString& inviteId);
  ApiCall<DirectInviteResult> sendDirectInvite(const QString& id, const QString& targetUserId);

  // Static and free of requests, so a caller can test a file before any upload starts.
  static bool isAnimatedEmojiFile(const FileDescription& file);

private:
  // Common prefix of the paths for one server: the id "42" gives "/servers/42". The id passes
  // through seg here, so callers append only the remainder and must treat further ids the same
  // way.
  QString base(const QString& id) const { return "/servers/" + seg(id); }
};

} // namespace murmela
