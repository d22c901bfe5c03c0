/*
 * Fills and edits six keyed list models: friends, requests in both directions, blocks in both
 * directions and search results. Templates taking a pointer to the record's user member give the
 * different record types the same user roles and the same profile patching. An overview replaces
 * the first five lists at once, while later calls change single rows. The flags and the query
 * signal only real changes.
 */
#include "FriendsStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"

namespace murmela {

namespace {

// The user's fields as roles of their own, read through `user` from the row's record.
template <typename T> void addUserRoles(KeyedListModel<T>& model, UserSummary T::*user) {
  // The lambdas capture the member pointer by value, since they outlive this call inside the
  // model. With &Friend::user, `row.*user` is the friend's user record.
  model.addRole("userId", [user](const T& row) { return QVariant((row.*user).userId); })
      .addRole("username", [user](const T& row) { return QVariant((row.*user).username); })
      .addRole("displayName", [user](const T& row) { return QVariant((row.*user).displayName); })
      .addRole("avatarUrl", [user](const T& row) { return keyed::toVariant((row.*user).avatarUrl); })
      .addRole("status", [user](const T& row) { return QVariant((row.*user).status); });
}

// The key is the user's id, so lookups, updates and removals in these models take a user id.
template <typename T> KeyedListModel<T>* byUserId(UserSummary T::*user, QObject* parent) {
  auto* model = new KeyedListModel<T>([user](const T& row) { return (row.*user).userId; }, parent);
  addUserRoles(*model, user);
  return model;
}

// Requests are keyed by their own id instead, so finding one by its user means testing the rows.
KeyedListModel<FriendRequest>* requestModel(QObject* parent) {
  auto* model = new KeyedListModel<FriendRequest>([](const FriendRequest& r) { return r.id; }, parent);
  model->addRole("id", &FriendRequest::id).addRole("createdAt", &FriendRequest::createdAt);
  addUserRoles(*model, &FriendRequest::user);
  return model;
}

// Display name and avatar are overwritten without a check, so a patch must carry their current
// values even if only the username changed.
void applyPatch(UserSummary& user, const MemberProfilePatch& patch) {
  user.displayName = patch.displayName;
  user.avatarUrl = patch.avatarUrl;
  if (patch.username)
    user.username = *patch.username;
}

template <typename T>
void patchUser(KeyedListModel<T>* model, UserSummary T::*user, const QString& userId,
               const MemberProfilePatch& patch) {
  // Matching on the user's id rather than on the model's key lets the same function serve
  // requests, whose key is the request id.
  model->updateIf([&](const T& row) { return (row.*user).userId == userId; },
                  [&](T& row) { applyPatch(row.*user, patch); });
}

} // namespace

FriendsStore::FriendsStore(QObject* parent) :
    QObject(parent), m_friends(byUserId(&Friend::user, this)), m_incoming(requestModel(this)),
    m_outgoing(requestModel(this)), m_blocked(byUserId(&BlockedUser::user, this)),
    m_blockedBy(byUserId(&BlockedUser::user, this)), m_search(byUserId(&UserSearchResult::user, this)) {
  // Roles for fields found in just one record type are added here, after the shared user roles.
  m_friends->addRole("directConversationId", &Friend::directConversationId)
      .addRole("friendsSince", &Friend::friendsSince);
  m_blocked->addRole("blockedAt", &BlockedUser::blockedAt);
  m_blockedBy->addRole("blockedAt", &BlockedUser::blockedAt);
  m_search->addRole("relationshipState", &UserSearchResult::relationshipState)
      .addRole("friendshipId", &UserSearchResult::friendshipId);
}

FriendsStore* FriendsStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->friends());
}

void FriendsStore::applyOverview(const FriendsOverview& overview) {
  m_friends->setItems(overview.friends);
  m_incoming->setItems(overview.incomingRequests);
  m_outgoing->setItems(overview.outgoingRequests);
  m_blocked->setItems(overview.blockedUsers);
  m_blockedBy->setItems(overview.blockedByUsers);
  // The flag follows the lists, so a listener to overviewLoadedChanged() reads the new rows. Later
  // overviews replace the lists without sending this signal again.
  if (!m_overviewLoaded) {
    m_overviewLoaded = true;
    Q_EMIT overviewLoadedChanged();
  }
  setOverviewLoading(false);
}

void FriendsStore::setOverviewLoading(bool loading) {
  if (loading == m_overviewLoading)
    return;
  m_overviewLoading = loading;
  Q_EMIT overviewLoadingChanged();
}

void FriendsStore::updateFriendStatus(const QString& userId, const QString& status) {
  // The status is changed in the friends list only; the same user's entry in the other models
  // keeps its own.
  m_friends->update(userId, [&](Friend& f) { f.user.status = status; });
}

// One user can appear in several lists at once, for example as a friend and as a search result, so
// each model is patched.
void FriendsStore::updateUserProfile(const QString& userId, const MemberProfilePatch& patch) {
  patchUser(m_friends, &Friend::user, userId, patch);
  patchUser(m_incoming, &FriendRequest::user, userId, patch);
  patchUser(m_outgoing, &FriendRequest::user, userId, patch);
  patchUser(m_blocked, &BlockedUser::user, userId, patch);
  patchUser(m_blockedBy, &BlockedUser::user, userId, patch);
  patchUser(m_search, &UserSearchResult::user, userId, patch);
}

void FriendsStore::removeFriend(const QString& userId) {
  m_friends->remove(userId);
}

void FriendsStore::setSearchQuery(const QString& query) {
  if (query == m_searchQuery)
    return;
  m_searchQuery = query;
  Q_EMIT searchQueryChanged();
}

void FriendsStore::setSearchResults(const QList<UserSearchResult>& results) {
  m_search->setItems(results);
}

void FriendsStore::setSearchLoading(bool loading) {
  if (loading == m_searchLoading)
    return;
  m_searchLoading = loading;
  Q_EMIT searchLoadingChanged();
}

void FriendsStore::reset() {
  m_friends->clear();
  m_incoming->clear();
  m_outgoing->clear();
  m_blocked->clear();
  m_blockedBy->clear();
  m_search->clear();
  // The lists are emptied before the flag falls, and the setters below stay silent for values
  // already at their default.
  if (m_overviewLoaded) {
    m_overviewLoaded = false;
    Q_EMIT overviewLoadedChanged();
  }
  setOverviewLoading(false);
  setSearchQuery({});
  setSearchLoading(false);
}

} // namespace murmela
