/*
 * Declares the store that offers friend, request, block and search lists to QML and to C++. QML
 * receives each list as a constant pointer to a model, whose rows change beneath it, while C++
 * code reads the same data as typed lists. Changes come in through the public methods; of the
 * properties, only the search query can be written from QML. The store runs no search and loads
 * nothing itself: its callers set the loading flags and hand over the results.
 */
#pragma once

#include "KeyedListModel.h"
#include "ServerStore.h"
#include "core/api/SocialRecords.h"

#include <QObject>
#include <QQmlEngine>

namespace murmela {

// The user's friends, friend requests both ways, blocks both ways and the user search. Each list is a
// model that changes by rows, so one friend's presence touches one row.
class FriendsStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(murmela::KeyedListModelBase* friends READ friendsModel CONSTANT)
  Q_PROPERTY(murmela::KeyedListModelBase* incomingRequests READ incomingModel CONSTANT)
  Q_PROPERTY(murmela::KeyedListModelBase* outgoingRequests READ outgoingModel CONSTANT)
  Q_PROPERTY(murmela::KeyedListModelBase* blockedUsers READ blockedModel CONSTANT)
  Q_PROPERTY(murmela::KeyedListModelBase* blockedByUsers READ blockedByModel CONSTANT)
  Q_PROPERTY(murmela::KeyedListModelBase* searchResults READ searchModel CONSTANT)
  Q_PROPERTY(bool overviewLoaded READ overviewLoaded NOTIFY overviewLoadedChanged)
  Q_PROPERTY(bool overviewLoading READ overviewLoading NOTIFY overviewLoadingChanged)
  Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
  Q_PROPERTY(bool searchLoading READ searchLoading NOTIFY searchLoadingChanged)
public:
  // No default constructor: QML would build its own instance instead of calling create().
  explicit FriendsStore(QObject* parent);
  // Called by the QML engine to obtain the singleton; it hands out the client context's store
  // instead of building a second one.
  static FriendsStore* create(QQmlEngine* qml, QJSEngine* js);

  KeyedListModelBase* friendsModel() const { return m_friends; }
  KeyedListModelBase* incomingModel() const { return m_incoming; }
  KeyedListModelBase* outgoingModel() const { return m_outgoing; }
  KeyedListModelBase* blockedModel() const { return m_blocked; }
  KeyedListModelBase* blockedByModel() const { return m_blockedBy; }
  KeyedListModelBase* searchModel() const { return m_search; }

  // These return references to the models' own lists, so a caller that needs the rows to stay as
  // they are across an update has to copy them.
  const QList<Friend>& friends() const { return m_friends->items(); }
  const QList<FriendRequest>& incomingRequests() const { return m_incoming->items(); }
  const QList<FriendRequest>& outgoingRequests() const { return m_outgoing->items(); }
  const QList<BlockedUser>& blockedUsers() const { return m_blocked->items(); }
  const QList<BlockedUser>& blockedByUsers() const { return m_blockedBy->items(); }
  const QList<UserSearchResult>& searchResults() const { return m_search->items(); }
  // Points into the friends model, so it shouldn't be kept across calls that change that list.
  const Friend* findFriend(const QString& userId) const { return m_friends->find(userId); }
  bool overviewLoaded() const { return m_overviewLoaded; }
  bool overviewLoading() const { return m_overviewLoading; }
  QString searchQuery() const { return m_searchQuery; }
  bool searchLoading() const { return m_searchLoading; }

  // Replaces the five relationship lists, marks the overview as loaded and ends its loading state.
  // Search results are left alone.
  void applyOverview(const FriendsOverview& overview);
  void setOverviewLoading(bool loading);
  void updateFriendStatus(const QString& userId, const QString& status);
  // The same profile patch as the server member lists take.
  void updateUserProfile(const QString& userId, const MemberProfilePatch& patch);
  void removeFriend(const QString& userId);
  // Stores the text and signals a change; the results and the search loading flag stay as they are
  // until their own setters are called.
  void setSearchQuery(const QString& query);
  void setSearchResults(const QList<UserSearchResult>& results);
  void setSearchLoading(bool loading);
  void reset();

Q_SIGNALS:
  void overviewLoadedChanged();
  void overviewLoadingChanged();
  void searchQueryChanged();
  void searchLoadingChanged();

private:
  // The models are children of the store and live as long as it does, which lets the properties
  // above be CONSTANT.
  KeyedListModel<Friend>* m_friends;
  // Keyed by request id, unlike the other models, which are keyed by user id.
  KeyedListModel<FriendRequest>* m_incoming;
  KeyedListModel<FriendRequest>* m_outgoing;
  KeyedListModel<BlockedUser>* m_blocked;
  KeyedListModel<BlockedUser>* m_blockedBy;
  KeyedListModel<UserSearchResult>* m_search;
  bool m_overviewLoaded = false;
  // Cleared by applyOverview() and reset(); a load that ends in any other way has to clear it
  // through setOverviewLoading().
  bool m_overviewLoading = false;
  QString m_searchQuery;
  bool m_searchLoading = false;
};

} // namespace murmela
