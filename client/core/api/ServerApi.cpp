/*
 * Maps each operation on a server to one REST call: it builds the path from base and seg, packs
 * the arguments into a JSON body or query, and sends it through m_rest. The raw JSON answer then
 * goes to list, record or nothing, which give the call its typed result; the two permission
 * readers convert their arrays themselves. The class keeps no copy of what it fetched, so a caller
 * that needs the new state after a call without content has to fetch it or wait for it elsewhere.
 */
#include "ServerApi.h"

#include <QJsonArray>

namespace murmela {

namespace {
// Lets a blank text clear the field: "  " becomes JSON null, while " hi " becomes "hi".
QJsonValue textOrNull(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? QJsonValue() : QJsonValue(trimmed);
}
// Keeps the list's order; an empty list gives an empty array, not null. The overwrite ids are not
// part of what permissionOverwriteToJson writes.
QJsonArray overridesJson(const QList<PermissionOverwrite>& overrides) {
  QJsonArray out;
  for (const PermissionOverwrite& o : overrides)
    out.append(permissionOverwriteToJson(o));
  return out;
}
} // namespace

ApiCall<QList<Server>> ServerApi::getAll() {
  return list<Server>(m_rest->get("/servers"));
}
ApiCall<Server> ServerApi::getServer(const QString& id) {
  return record<Server>(m_rest->get(base(id)));
}
// The name is trimmed here, so surrounding spaces typed by the user do not reach the service.
ApiCall<Server> ServerApi::create(const QString& name) {
  return record<Server>(m_rest->post("/servers", QJsonObject{{"name", name.trimmed()}}));
}
// Unlike create, this sends the name exactly as it was passed.
ApiCall<Server> ServerApi::update(const QString& id, const QString& name) {
  return record<Server>(m_rest->patch(base(id), QJsonObject{{"name", name}}));
}
// The key is in the body in both cases: " MyCode " goes out as "mycode", and an absent code as an
// explicit null. An empty string is not the same as an absent code, for it is sent as an empty
// string.
ApiCall<Server> ServerApi::setVanityCode(const QString& id, const std::optional<QString>& code) {
  const QJsonValue value = code ? QJsonValue(code->trimmed().toLower()) : QJsonValue();
  return record<Server>(m_rest->put(base(id) + "/vanity", QJsonObject{{"code", value}}));
}
// First half of an icon upload. Only the name, type and size go out here; the file's bytes never
// pass through this class. finalizeIconUpload closes the upload with the object key.
ApiCall<UploadSession> ServerApi::createIconUploadSession(const QString& id, const FileDescription& file) {
  return record<UploadSession>(m_rest->post(base(id) + "/icon/upload-session", file.toJson()));
}
// Follows createIconUploadSession and the upload itself. The answer is the whole server record, so
// the caller can replace its copy with it.
ApiCall<Server> ServerApi::finalizeIconUpload(const QString& id, const QString& objectKey) {
  return record<Server>(m_rest->post(base(id) + "/icon/complete", QJsonObject{{"objectKey", objectKey}}));
}
ApiCall<Server> ServerApi::deleteIcon(const QString& id) {
  return record<Server>(m_rest->del(base(id) + "/icon"));
}
// The background takes the same two steps as the icon, under its own path, so the object key of
// one must not be passed to the finalize call of the other.
ApiCall<UploadSession> ServerApi::createBackgroundUploadSession(const QString& id,
                                                                const FileDescription& file) {
  return record<UploadSession>(m_rest->post(base(id) + "/background/upload-session", file.toJson()));
}
ApiCall<Server> ServerApi::finalizeBackgroundUpload(const QString& id, const QString& objectKey) {
  return record<Server>(
      m_rest->post(base(id) + "/background/complete", QJsonObject{{"objectKey", objectKey}}));
}
ApiCall<Server> ServerApi::deleteBackground(const QString& id) {
  return record<Server>(m_rest->del(base(id) + "/background"));
}
// Deletes the server resource itself. Compare leave, whose path differs only by the "/membership"
// suffix: losing that suffix would turn leaving into deleting.
ApiCall<NoContent> ServerApi::deleteServer(const QString& id) {
  return nothing(m_rest->del(base(id)));
}
// Names no user, because the membership meant is that of the signed-in account whose token
// RestClient sends.
ApiCall<NoContent> ServerApi::leave(const QString& id) {
  return nothing(m_rest->del(base(id) + "/membership"));
}
ApiCall<QList<VoiceChannelState>> ServerApi::getVoiceState(const QString& id) {
  return list<VoiceChannelState>(m_rest->get(base(id) + "/voice-state"));
}
ApiCall<QList<ChannelReadState>> ServerApi::getChannelReadStates(const QString& id) {
  return list<ChannelReadState>(m_rest->get(base(id) + "/read-states"));
}
ApiCall<QList<Command>> ServerApi::getCommands(const QString& id) {
  return list<Command>(m_rest->get(base(id) + "/commands"));
}
// Like leave, this works on the caller's own membership, so no user id is taken.
ApiCall<MentionPreference> ServerApi::updateOwnMentionPreference(const QString& id, bool mentionsEnabled) {
  return record<MentionPreference>(
      m_rest->put(base(id) + "/membership/mentions", QJsonObject{{"mentionsEnabled", mentionsEnabled}}));
}

ApiCall<QList<Channel>> ServerApi::getChannels(const QString& id) {
  return list<Channel>(m_rest->get(base(id) + "/channels"));
}
ApiCall<QList<Category>> ServerApi::getChannelCategories(const QString& id) {
  return list<Category>(m_rest->get(base(id) + "/channels/categories"));
}
// All four keys are present in the body whatever the arguments: a blank topic becomes null, and
// the optional category goes through json::nullable. The type is passed on unchecked, as the text
// given by the caller.
ApiCall<Channel> ServerApi::createChannel(const QString& id, const QString& name, const QString& topic,
                                          const QString& type, const std::optional<QString>& categoryId) {
  return record<Channel>(
      m_rest->post(base(id) + "/channels", QJsonObject{{"name", name},
                                                       {"topic", textOrNull(topic)},
                                                       {"type", type},
                                                       {"categoryId", json::nullable(categoryId)}}));
}
ApiCall<Channel> ServerApi::updateChannel(const QString& id, const QString& channelId, const QString& name,
                                          const QString& topic, std::optional<int> slowmodeSeconds) {
  // The name and the topic are sent on each update, so a caller that changes just one of them must
  // pass the current value of the other; a blank topic is sent as null.
  QJsonObject body{{"name", name}, {"topic", textOrNull(topic)}};
  // An absent slow mode leaves the key out altogether, unlike the topic. A value of 0 still counts
  // as present and is sent, so 0 and an absent value are different requests.
  if (slowmodeSeconds)
    body.insert("slowmodeSeconds", *slowmodeSeconds);
  return record<Channel>(m_rest->patch(base(id) + "/channels/" + seg(channelId), body));
}
ApiCall<NoContent> ServerApi::deleteChannel(const QString& id, const QString& channelId) {
  return nothing(m_rest->del(base(id) + "/channels/" + seg(channelId)));
}
ApiCall<Category> ServerApi::createCategory(const QString& id, const QString& name) {
  return record<Category>(m_rest->post(base(id) + "/channels/categories", QJsonObject{{"name", name}}));
}
ApiCall<Category> ServerApi::updateCategory(const QString& id, const QString& categoryId,
                                            const QString& name) {
  return record<Category>(
      m_rest->patch(base(id) + "/channels/categories/" + seg(categoryId), QJsonObject{{"name", name}}));
}
// Categories are created, renamed and deleted below "/channels/categories", whereas their
// permissions live below "/categories"; the two prefixes are not interchangeable.
ApiCall<NoContent> ServerApi::deleteCategory(const QString& id, const QString& categoryId) {
  return nothing(m_rest->del(base(id) + "/channels/categories/" + seg(categoryId)));
}
// Sends categories and channels together in one PUT, so a channel's move to another category and
// the shifted positions travel as a single change. Each entry carries its own position, taken from
// the layout as it is; nothing is renumbered here from the order of the lists.
ApiCall<NoContent> ServerApi::reorderChannelLayout(const QString& id, const ChannelLayout& layout) {
  QJsonArray categories;
  for (const auto& c : layout.categories)
    categories.append(QJsonObject{{"id", c.id}, {"position", c.position}});
  QJsonArray channels;
  for (const auto& c : layout.channels)
    channels.append(
        QJsonObject{{"id", c.id}, {"categoryId", json::nullable(c.categoryId)}, {"position", c.position}});
  return nothing(m_rest->put(base(id) + "/channels/layout",
                             QJsonObject{{"categories", categories}, {"channels", channels}}));
}
// PermissionOverwrite is read by the free function permissionOverwriteFromJson, so the array is
// walked here by hand.
ApiCall<QList<PermissionOverwrite>> ServerApi::getChannelPermissions(const QString& id,
                                                                     const QString& channelId) {
  return m_rest->get(base(id) + "/channels/" + seg(channelId) + "/permissions")
      .map<QList<PermissionOverwrite>>([](const QJsonValue& v) {
        QList<PermissionOverwrite> out;
        // An answer that is not an array yields no iterations and thus an empty list, not an
        // error.
        for (const QJsonValue& o : v.toArray())
          out.append(permissionOverwriteFromJson(o.toObject()));
        return out;
      });
}
// Sends the complete set of overwrites, not a difference: start from the list
// getChannelPermissions gave, change it, and send all of it back. An empty list is sent as an
// empty "overrides" array.
ApiCall<NoContent> ServerApi::replaceChannelPermissions(const QString& id, const QString& channelId,
                                                        const QList<PermissionOverwrite>& overrides) {
  return nothing(m_rest->put(base(id) + "/channels/" + seg(channelId) + "/permissions",
                             QJsonObject{{"overrides", overridesJson(overrides)}}));
}
// Reads the answer the same way as getChannelPermissions, with the category's own path.
ApiCall<QList<PermissionOverwrite>> ServerApi::getCategoryPermissions(const QString& id,
                                                                      const QString& categoryId) {
  return m_rest->get(base(id) + "/categories/" + seg(categoryId) + "/permissions")
      .map<QList<PermissionOverwrite>>([](const QJsonValue& v) {
        QList<PermissionOverwrite> out;
        for (const QJsonValue& o : v.toArray())
          out.append(permissionOverwriteFromJson(o.toObject()));
        return out;
      });
}
// Takes the full list too, as replaceChannelPermissions does.
ApiCall<NoContent> ServerApi::replaceCategoryPermissions(const QString& id, const QString& categoryId,
                                                         const QList<PermissionOverwrite>& overrides) {
  return nothing(m_rest->put(base(id) + "/categories/" + seg(categoryId) + "/permissions",
                             QJsonObject{{"overrides", overridesJson(overrides)}}));
}

ApiCall<QList<Member>> ServerApi::getMembers(const QString& id) {
  return list<Member>(m_rest->get(base(id) + "/members"));
}
// Fetches one page. The first request has no cursor, and QueryParams leaves the absent value out,
// giving "limit=120" with the default limit; for the next page pass the nextCursor of the page
// before. The explicit std::optional<int> selects the integer overload of add.
ApiCall<MemberDirectoryPage> ServerApi::getMemberDirectoryPage(const QString& id, int limit,
                                                               const std::optional<QString>& cursor) {
  return record<MemberDirectoryPage>(
      m_rest->get(base(id) + "/members/directory",
                  QueryParams().add("limit", std::optional<int>(limit)).add("cursor", cursor)));
}
ApiCall<QList<Role>> ServerApi::getRoles(const QString& id) {
  return list<Role>(m_rest->get(base(id) + "/roles"));
}
// Takes no settings: the body is an empty object, not a missing one, and the new role comes back
// in the answer. Its name and permissions are then set with updateRole.
ApiCall<Role> ServerApi::createRole(const QString& id) {
  return record<Role>(m_rest->post(base(id) + "/roles", QJsonObject{}));
}
// Writes all five settings each time. A field left at its default in RoleChanges is sent with that
// default, so false for mentionable means "not mentionable" and not "unchanged"; fill the struct
// from the current role first.
ApiCall<Role> ServerApi::updateRole(const QString& id, const QString& roleId, const RoleChanges& changes) {
  return record<Role>(
      m_rest->patch(base(id) + "/roles/" + seg(roleId),
                    QJsonObject{{"name", changes.name},
                                {"colorHex", json::nullable(changes.colorHex)},
                                {"permissions", QJsonArray::fromStringList(changes.permissions)},
                                {"displaySeparately", changes.displaySeparately},
                                {"mentionable", changes.mentionable}}));
}
ApiCall<NoContent> ServerApi::deleteRole(const QString& id, const QString& roleId) {
  return nothing(m_rest->del(base(id) + "/roles/" + seg(roleId)));
}
// The order is carried by the sequence of the ids alone, with no positions as in
// reorderChannelLayout.
ApiCall<NoContent> ServerApi::reorderRoles(const QString& id, const QStringList& roleIds) {
  return nothing(
      m_rest->put(base(id) + "/roles/order", QJsonObject{{"roleIds", QJsonArray::fromStringList(roleIds)}}));
}
// Sends the member's whole list of roles. To add one role, pass the present ids plus the new one.
ApiCall<NoContent> ServerApi::updateMemberRoles(const QString& id, const QString& userId,
                                                const QStringList& roleIds) {
  return nothing(m_rest->put(base(id) + "/members/" + seg(userId) + "/roles",
                             QJsonObject{{"roleIds", QJsonArray::fromStringList(roleIds)}}));
}
ApiCall<NoContent> ServerApi::updateMemberMute(const QString& id, const QString& userId, bool isMuted) {
  return nothing(
      m_rest->put(base(id) + "/members/" + seg(userId) + "/mute", QJsonObject{{"isMuted", isMuted}}));
}
// The three keys are in the body even when unset. A timeout of 10 minutes without an end time
// sends 10 as "durationMinutes" and null as "untilUtc". The pair is not checked here, so the
// caller must keep the rule stated at TimeoutRequest.
ApiCall<NoContent> ServerApi::applyMemberTimeout(const QString& id, const QString& userId,
                                                 const TimeoutRequest& timeout) {
  return nothing(
      m_rest->put(base(id) + "/members/" + seg(userId) + "/timeout",
                  QJsonObject{{"durationMinutes",
                               timeout.durationMinutes ? QJsonValue(*timeout.durationMinutes) : QJsonValue()},
                              {"untilUtc", json::nullable(timeout.untilUtc)},
                              {"reason", json::nullable(timeout.reason)}}));
}
ApiCall<NoContent> ServerApi::clearMemberTimeout(const QString& id, const QString& userId) {
  return nothing(m_rest->del(base(id) + "/members/" + seg(userId) + "/timeout"));
}
// Sets the ban as active; lifting it is a DELETE on the same path in clearMemberBan, not a PUT
// with false.
ApiCall<NoContent> ServerApi::applyMemberBan(const QString& id, const QString& userId,
                                             const std::optional<QString>& reason) {
  return nothing(m_rest->put(base(id) + "/members/" + seg(userId) + "/ban",
                             QJsonObject{{"reason", json::nullable(reason)}, {"isActive", true}}));
}
ApiCall<NoContent> ServerApi::clearMemberBan(const QString& id, const QString& userId) {
  return nothing(m_rest->del(base(id) + "/members/" + seg(userId) + "/ban"));
}
// Deletes the member entry itself, where the timeout and ban calls address a part below it.
ApiCall<NoContent> ServerApi::kickMember(const QString& id, const QString& userId) {
  return nothing(m_rest->del(base(id) + "/members/" + seg(userId)));
}
// The target channel goes in the body; only the member is named in the path.
ApiCall<NoContent> ServerApi::moveMemberVoiceChannel(const QString& id, const QString& userId,
                                                     const QString& channelId) {
  return nothing(m_rest->put(base(id) + "/members/" + seg(userId) + "/voice-channel",
                             QJsonObject{{"channelId", channelId}}));
}
ApiCall<QList<Ban>> ServerApi::getBans(const QString& id) {
  return list<Ban>(m_rest->get(base(id) + "/bans"));
}
ApiCall<QList<ModerationLogEntry>> ServerApi::getModerationLogs(const QString& id) {
  return list<ModerationLogEntry>(m_rest->get(base(id) + "/moderation/logs"));
}

ApiCall<QList<Emoji>> ServerApi::getEmojis(const QString& id) {
  return list<Emoji>(m_rest->get(base(id) + "/emojis"));
}
// Works like the icon upload, but the closing step is createEmoji, which also needs the emoji's
// name and the same file description.
ApiCall<UploadSession> ServerApi::createEmojiUploadSession(const QString& id, const FileDescription& file) {
  return record<UploadSession>(m_rest->post(base(id) + "/emojis/upload-session", file.toJson()));
}
// Either sign is enough, and case does not matter: "Party.GIF" counts even with an empty content
// type. The content type must equal "image/gif" as a whole, and the file's contents are not looked
// at, so animated images in other formats give false.
bool ServerApi::isAnimatedEmojiFile(const FileDescription& file) {
  return file.contentType.compare(QLatin1String("image/gif"), Qt::CaseInsensitive) == 0 ||
         file.fileName.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
}
// Only the animated flag is taken from the file description; the image itself is referred to by
// its object key.
ApiCall<Emoji> ServerApi::createEmoji(const QString& id, const QString& name, const QString& objectKey,
                                      const FileDescription& file) {
  return record<Emoji>(m_rest->post(
      base(id) + "/emojis",
      QJsonObject{{"name", name}, {"objectKey", objectKey}, {"isAnimated", isAnimatedEmojiFile(file)}}));
}
ApiCall<Emoji> ServerApi::updateEmoji(const QString& id, const QString& emojiId, const QString& name) {
  return record<Emoji>(m_rest->patch(base(id) + "/emojis/" + seg(emojiId), QJsonObject{{"name", name}}));
}
ApiCall<NoContent> ServerApi::deleteEmoji(const QString& id, const QString& emojiId) {
  return nothing(m_rest->del(base(id) + "/emojis/" + seg(emojiId)));
}
ApiCall<QList<ReactionRoleBinding>> ServerApi::getReactionRoleBindings(const QString& id) {
  return list<ReactionRoleBinding>(m_rest->get(base(id) + "/reaction-roles"));
}
// The emoji key travels in the body and not in the path, so it does not go through seg. The
// binding returned has its own id, which is the one deleteReactionRoleBinding expects.
ApiCall<ReactionRoleBinding> ServerApi::createReactionRoleBinding(const QString& id, const QString& channelId,
                                                                  const QString& messageId,
                                                                  const QString& emojiKey,
                                                                  const QString& roleId) {
  return record<ReactionRoleBinding>(m_rest->post(
      base(id) + "/reaction-roles",
      QJsonObject{
          {"channelId", channelId}, {"messageId", messageId}, {"emojiKey", emojiKey}, {"roleId", roleId}}));
}
ApiCall<NoContent> ServerApi::deleteReactionRoleBinding(const QString& id, const QString& bindingId) {
  return nothing(m_rest->del(base(id) + "/reaction-roles/" + seg(bindingId)));
}
// An unlimited invite sends null hours with the flag set to true; otherwise the body has 24 and
// false. Both keys are derived from the one argument, so they cannot contradict each other.
ApiCall<Invite> ServerApi::createInvite(const QString& id, bool isUnlimited) {
  return record<Invite>(m_rest->post(
      base(id) + "/invites", QJsonObject{{"expiresInHours", isUnlimited ? QJsonValue() : QJsonValue(24)},
                                         {"isUnlimited", isUnlimited}}));
}
ApiCall<QList<Invite>> ServerApi::getInvites(const QString& id) {
  return list<Invite>(m_rest->get(base(id) + "/invites"));
}
// Takes the invite's id, not the code that Invite also carries.
ApiCall<NoContent> ServerApi::deleteInvite(const QString& id, const QString& inviteId) {
  return nothing(m_rest->del(base(id) + "/invites/" + seg(inviteId)));
}
// The result holds the invite and, if the answer names one, the id of a conversation.
ApiCall<DirectInviteResult> ServerApi::sendDirectInvite(const QString& id, const QString& targetUserId) {
  return record<DirectInviteResult>(
      m_rest->post(base(id) + "/invites/direct-messages", QJsonObject{{"targetUserId", targetUserId}}));
}

} // namespace murmela
