/*
 * Tests the friends store without a service: loading the overview, presence, profile changes,
 * search and the sign-out. One fixed overview fills the five lists with different people, so a
 * change can be traced to the list it belongs in. The checks read both the store's lists and the
 * models that views use, and count signals to prove that unchanged rows stay quiet.
 */
#include "RowLog.h"
#include "core/ClientContext.h"
#include "core/state/FriendsStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;

namespace {

// The names follow from the id: \"bruno\" becomes the username \"bruno_name\" and the display name
// \"BRUNO\". The profile test works out the expected names of untouched rows this way.
UserSummary user(const QString& id, const QString& status = QStringLiteral("online")) {
  return {id, id + "_name", id.toUpper(), QStringLiteral("https://cdn.test/%1.png").arg(id), status};
}

// Nobody is in two lists. Bruno has a direct conversation and chen has none, which covers both
// forms of that field.
FriendsOverview overview() {
  FriendsOverview o;
  o.friends = {{user("bruno"), QStringLiteral("dm-1"), "2026-01-01T00:00:00Z"},
               {user("chen", "idle"), std::nullopt, "2026-01-02T00:00:00Z"}};
  o.incomingRequests = {{"req-in", user("dana"), "2026-02-01T00:00:00Z"}};
  o.outgoingRequests = {{"req-out", user("eve"), "2026-02-02T00:00:00Z"}};
  o.blockedUsers = {{user("mallory"), "2026-02-03T00:00:00Z"}};
  o.blockedByUsers = {{user("trent"), "2026-02-04T00:00:00Z"}};
  return o;
}

// An empty string means that the user is not a friend.
QString statusOf(const FriendsStore& store, const QString& userId) {
  const Friend* f = store.findFriend(userId);
  return f ? f->user.status : QString();
}

} // namespace

class FriendsStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void overviewReplacesTheFiveLists() {
    FriendsStore store(nullptr);
    QSignalSpy loaded(&store, &FriendsStore::overviewLoadedChanged);
    store.setOverviewLoading(true);
    // Applying an overview also ends the loading state set just before; no separate call is
    // needed.
    store.applyOverview(overview());
    QVERIFY(store.overviewLoaded());
    QVERIFY(!store.overviewLoading());
    QCOMPARE(store.friends().size(), 2);
    QCOMPARE(store.incomingRequests().first().user.userId, QStringLiteral("dana"));
    // A request row has the request's own id as well as the fields of its user, laid out flat.
    QCOMPARE(store.incomingModel()->get(0).value("id").toString(), QStringLiteral("req-in"));
    QCOMPARE(store.incomingModel()->get(0).value("displayName").toString(), QStringLiteral("DANA"));
    QCOMPARE(store.friendsModel()->getByKey("bruno").value("directConversationId").toString(),
             QStringLiteral("dm-1"));
    QVERIFY(store.friendsModel()->getByKey("chen").value("directConversationId").isNull());
    QCOMPARE(store.blockedModel()->get(0).value("userId").toString(), QStringLiteral("mallory"));

    // A reload that accepted dana's request: rows move between lists, the others stay untouched.
    RowLog friends(store.friendsModel());
    // Both logs start after the first overview, so they count only what the second one changes.
    RowLog incoming(store.incomingModel());
    FriendsOverview next = overview();
    next.friends.append({user("dana"), std::nullopt, "2026-03-01T00:00:00Z"});
    next.incomingRequests.clear();
    store.applyOverview(next);
    QCOMPARE(friends.inserts, 1);
    // Bruno and chen are equal in both overviews, so their rows must not be signalled as changed.
    QCOMPARE(friends.changes, 0);
    QCOMPARE(incoming.removes, 1);
    QCOMPARE(friends.resets + incoming.resets, 0);
    // The second overview finds the store already loaded, so the signal came only once.
    QCOMPARE(loaded.size(), 1);
  }

  // Presence events arrive one by one: each touches the one row of that friend and nothing else.
  void friendPresenceUpdates() {
    FriendsStore store(nullptr);
    store.applyOverview(overview());
    RowLog friends(store.friendsModel());
    QSignalSpy changed(store.friendsModel(), &QAbstractItemModel::dataChanged);

    store.updateFriendStatus("chen", "dnd");
    QCOMPARE(statusOf(store, "chen"), QStringLiteral("dnd"));
    QCOMPARE(changed.size(), 1);
    // Chen is the second friend in the overview, hence row 1.
    QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    // The third argument of dataChanged lists the changed roles. An empty list would mean that any
    // role may have changed, so exactly one is expected, the status.
    const QList<int> roles = changed[0][2].value<QList<int>>();
    QCOMPARE(roles.size(), 1);
    QCOMPARE(store.friendsModel()->roleNames().value(roles.first()), QByteArray("status"));

    store.updateFriendStatus("chen", "dnd");    // unchanged
    store.updateFriendStatus("dana", "online"); // a requester, not a friend
    store.updateFriendStatus("nobody", "idle");
    // Still the one signal from chen's real change; none of the three calls above added another.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(store.incomingRequests().first().user.status, QStringLiteral("online"));
    QVERIFY(friends.matchesModel());
  }

  // Each list has at least one row aimed at it; zoe exists only in the search results.
  void profileUpdatesReachEveryList_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("withUsername");
    QTest::newRow("friend with username") << "bruno" << true;
    QTest::newRow("friend without username") << "bruno" << false;
    QTest::newRow("requester") << "dana" << true;
    QTest::newRow("requested") << "eve" << false;
    QTest::newRow("blocked") << "mallory" << true;
    QTest::newRow("blocking") << "trent" << true;
    QTest::newRow("search result") << "zoe" << true;
  }
  void profileUpdatesReachEveryList() {
    QFETCH(QString, userId);
    QFETCH(bool, withUsername);
    FriendsStore store(nullptr);
    store.applyOverview(overview());
    // Bruno is a friend and a search result at once, so a patch for him has to reach two models.
    store.setSearchResults({{user("zoe"), "none", std::nullopt}, {user("bruno"), "friends", std::nullopt}});
    const MemberProfilePatch patch{"New Name", std::nullopt,
                             withUsername ? std::optional<QString>("renamed") : std::nullopt};
    // In this patch an empty avatar clears the picture, while an empty username keeps the old
    // name.
    store.updateUserProfile(userId, patch);

    const QList<KeyedListModelBase*> lists = {store.friendsModel(),   store.incomingModel(),
                                              store.outgoingModel(),  store.blockedModel(),
                                              store.blockedByModel(), store.searchModel()};
    int touched = 0;
    // Every row of all six models is checked, so a patch that reaches the wrong person fails just
    // like one that misses its target.
    for (KeyedListModelBase* list : lists) {
      for (int row = 0; row < list->count(); ++row) {
        const QVariantMap entry = list->get(row);
        const bool isTarget = entry.value("userId").toString() == userId;
        touched += isTarget ? 1 : 0;
        QCOMPARE(entry.value("displayName").toString(),
                 isTarget ? QStringLiteral("New Name") : entry.value("userId").toString().toUpper());
        // The avatar was removed: the patch carries null.
        QCOMPARE(entry.value("avatarUrl").isNull(), isTarget);
        QCOMPARE(entry.value("username").toString(), isTarget && withUsername
                                                         ? QStringLiteral("renamed")
                                                         : entry.value("userId").toString() + "_name");
      }
    }
    // Without this the loop would also pass if the user were in none of the lists.
    QVERIFY(touched >= 1);
  }

  void removeSearchAndReset() {
    QTemporaryDir dir;
    ClientContext context(dir.filePath("storage.json"), nullptr);
    FriendsStore* store = context.friends();
    store->applyOverview(overview());
    store->removeFriend("bruno");
    // Removing someone who is already gone is harmless: one friend of two remains.
    store->removeFriend("bruno");
    QCOMPARE(store->friends().size(), 1);

    QSignalSpy query(store, &FriendsStore::searchQueryChanged);
    store->setSearchQuery("ch");
    store->setSearchQuery("ch");
    // The same query again emits nothing.
    QCOMPARE(query.size(), 1);
    store->setSearchLoading(true);
    store->setSearchResults({{user("chen"), "friends", std::nullopt}});
    QCOMPARE(store->searchModel()->get(0).value("relationshipState").toString(), QStringLiteral("friends"));

    // Called through the context and not on the store, to show that the sign-out reaches it. The
    // loading flag and the query are still set at this point and must go too.
    context.runSignOutResets();
    QVERIFY(!store->overviewLoaded());
    QVERIFY(store->friends().isEmpty() && store->incomingRequests().isEmpty() &&
            store->outgoingRequests().isEmpty() && store->blockedUsers().isEmpty() &&
            store->blockedByUsers().isEmpty() && store->searchResults().isEmpty());
    QVERIFY(store->searchQuery().isEmpty());
    QVERIFY(!store->searchLoading());
  }
};

// No test needs a window, so a core application is enough.
QTEST_GUILESS_MAIN(FriendsStoreTest)
#include "tst_friends_store.moc"
