/*
 * Declares the calls for friends, friend requests and blocks.
 */
#pragma once

#include "ApiGroup.h"
#include "SocialRecords.h"

namespace murmela {

// After each change the callers reload the overview.
class FriendsApi : public ApiGroup {
  Q_OBJECT
public:
  using ApiGroup::ApiGroup;
  ApiCall<FriendsOverview> getOverview();
  ApiCall<QList<UserSearchResult>> search(const QString& query);
  ApiCall<NoContent> sendRequest(const QString& targetUserId);
  // Accepting, rejecting and cancelling take the friendship's id, while removing, blocking and
  // unblocking take the user's. Both are QString, so the compiler will not catch a mix-up.
  ApiCall<NoContent> acceptRequest(const QString& friendshipId);
  ApiCall<NoContent> rejectRequest(const QString& friendshipId);
  ApiCall<NoContent> cancelRequest(const QString& friendshipId);
  ApiCall<NoContent> removeFriend(const QString& userId);
  ApiCall<NoContent> blockUser(const QString& targetUserId);
  ApiCall<NoContent> unblockUser(const QString& userId);
};

} // namespace murmela
