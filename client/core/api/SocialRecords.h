/*
 * Value records for friends, conversations and profiles. UserSummary is the shared core, embedded
 * as a "user" member wherever a record describes a person plus a relationship. Field order
 * matters: SocialRecords.cpp fills most of these structs by position, and two swapped QString
 * fields would still compile, so change a struct and its reader together.
 */
#pragma once

#include "MessageRecords.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace murmela {

struct ConversationMember {
  QString userId;
  QString username;
  QString displayName;
  std::optional<QString> avatarUrl;
  QString status;
  bool isOwner = false;
  static ConversationMember fromJson(const QJsonObject& o);
};

// Has no fromJson; ConversationSummary::fromJson fills it by position from the nested
// "lastMessage" object.
struct ConversationLastMessage {
  QString authorId;
  QString authorDisplayName;
  QString content;
};

struct ConversationSummary {
  QString id;
  QString type; // "direct" or "group"
  std::optional<QString> name;
  QList<ConversationMember> members;
  std::optional<ConversationLastMessage> lastMessage;
  std::optional<QString> lastMessageAt;
  QString updatedAt;
  static ConversationSummary fromJson(const QJsonObject& o);
};

struct UserSummary {
  QString userId;
  QString username;
  QString displayName;
  std::optional<QString> avatarUrl;
  QString status;
  static UserSummary fromJson(const QJsonObject& o);
};

struct Friend {
  UserSummary user;
  std::optional<QString> directConversationId;
  QString friendsSince;
  static Friend fromJson(const QJsonObject& o);
};

struct FriendRequest {
  QString id; // the friendship id
  UserSummary user;
  QString createdAt;
  static FriendRequest fromJson(const QJsonObject& o);
};

struct BlockedUser {
  UserSummary user;
  QString blockedAt;
  static BlockedUser fromJson(const QJsonObject& o);
};

// Both request lists share one type, and so do both block lists, so only the list an entry sits in
// tells its direction. Keep that in mind when merging them.
struct FriendsOverview {
  QList<Friend> friends;
  QList<FriendRequest> incomingRequests;
  QList<FriendRequest> outgoingRequests;
  QList<BlockedUser> blockedUsers;
  QList<BlockedUser> blockedByUsers;
  static FriendsOverview fromJson(const QJsonObject& o);
};

struct UserSearchResult {
  UserSummary user;
  QString relationshipState; // friends, incoming, outgoing, blocked, none, rejected
  std::optional<QString> friendshipId;
  static UserSearchResult fromJson(const QJsonObject& o);
};

struct MutualServer {
  QString serverId;
  QString name;
  std::optional<QString> iconUrl;
  int memberCount = 0;
};

struct ProfileSummary {
  UserSummary user;
  bool isBot = false;
  bool isCurrentUser = false;
  bool isFriend = false;
  // Optional here, unlike Friend::friendsSince, because a profile can belong to someone who is not
  // a friend.
  std::optional<QString> friendsSince;
  std::optional<QString> directConversationId;
  QList<MutualServer> mutualServers;
  QList<UserSummary> mutualFriends;
  static ProfileSummary fromJson(const QJsonObject& o);
};

struct Note {
  std::optional<QString> content;
  static Note fromJson(const QJsonObject& o);
};

} // namespace murmela
