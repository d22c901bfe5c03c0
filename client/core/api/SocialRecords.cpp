/*
 * Builds the social records from the service's JSON with the helpers of the json namespace. An
 * outer fromJson reads its own fields and hands nested objects and arrays to the fromJson of the
 * inner record. Friend, BlockedUser, UserSearchResult and ProfileSummary read their user from the
 * same flat object, whereas FriendRequest takes it from a nested "user" object. Most readers fill
 * the struct by position, so their values must stay in the field order of SocialRecords.h.
 */
#include "SocialRecords.h"

#include "JsonRead.h"

namespace murmela {

using namespace json;

ConversationMember ConversationMember::fromJson(const QJsonObject& o) {
  return {str(o, "userId"),
          str(o, "username"),
          str(o, "displayName"),
          optStr(o, "avatarUrl"),
          str(o, "status", QStringLiteral("offline")),
          boolean(o, "isOwner")};
}

ConversationSummary ConversationSummary::fromJson(const QJsonObject& o) {
  ConversationSummary c;
  c.id = str(o, "id");
  c.type = str(o, "type", QStringLiteral("direct"));
  c.name = optStr(o, "name");
  c.members = listOf<ConversationMember>(o.value("members"));
  // Only a real object sets lastMessage. A missing or null value leaves the optional unset, so a
  // conversation without messages is not shown as having a blank one.
  if (o.value("lastMessage").isObject()) {
    const QJsonObject m = obj(o, "lastMessage");
    c.lastMessage =
        ConversationLastMessage{str(m, "authorId"), str(m, "authorDisplayName"), str(m, "content")};
  }
  c.lastMessageAt = optStr(o, "lastMessageAt");
  c.updatedAt = str(o, "updatedAt");
  return c;
}

UserSummary UserSummary::fromJson(const QJsonObject& o) {
  return {str(o, "userId"), str(o, "username"), str(o, "displayName"), optStr(o, "avatarUrl"),
          str(o, "status", QStringLiteral("offline"))};
}

Friend Friend::fromJson(const QJsonObject& o) {
  return {UserSummary::fromJson(o), optStr(o, "directConversationId"), str(o, "friendsSince")};
}

FriendRequest FriendRequest::fromJson(const QJsonObject& o) {
  return {str(o, "id"), UserSummary::fromJson(obj(o, "user")), str(o, "createdAt")};
}

BlockedUser BlockedUser::fromJson(const QJsonObject& o) {
  return {UserSummary::fromJson(o), str(o, "blockedAt")};
}

FriendsOverview FriendsOverview::fromJson(const QJsonObject& o) {
  return {listOf<Friend>(o.value("friends")), listOf<FriendRequest>(o.value("incomingRequests")),
          listOf<FriendRequest>(o.value("outgoingRequests")), listOf<BlockedUser>(o.value("blockedUsers")),
          listOf<BlockedUser>(o.value("blockedByUsers"))};
}

UserSearchResult UserSearchResult::fromJson(const QJsonObject& o) {
  return {UserSummary::fromJson(o), str(o, "relationshipState", QStringLiteral("none")),
          optStr(o, "friendshipId")};
}

ProfileSummary ProfileSummary::fromJson(const QJsonObject& o) {
  ProfileSummary p;
  p.user = UserSummary::fromJson(o);
  p.isBot = boolean(o, "isBot");
  p.isCurrentUser = boolean(o, "isCurrentUser");
  p.isFriend = boolean(o, "isFriend");
  p.friendsSince = optStr(o, "friendsSince");
  p.directConversationId = optStr(o, "directConversationId");
  // toArray gives an empty array for a missing or mistyped value, so the loop then adds nothing.
  for (const QJsonValue& v : o.value("mutualServers").toArray()) {
    const QJsonObject s = v.toObject();
    // MutualServer has no reader of its own; these braces fill it by position, in the order id,
    // name, icon, count.
    p.mutualServers.append(
        {str(s, "serverId"), str(s, "name"), optStr(s, "iconUrl"), integer(s, "memberCount")});
  }
  p.mutualFriends = listOf<UserSummary>(o.value("mutualFriends"));
  return p;
}

Note Note::fromJson(const QJsonObject& o) {
  return {optStr(o, "content")};
}

} // namespace murmela
