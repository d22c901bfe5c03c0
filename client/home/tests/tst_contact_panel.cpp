// The contact panel's logic against the local service with the demo data: the user search (debounce,
// short queries, the newest answer), friend requests both ways, removing a friend, the selected person
// and one action at a time per target.
#include "DemoService.h"
#include "ManualDebouncer.h"
#include "core/api/ServerApi.h"
#include "core/state/FriendsStore.h"
#include "core/state/QuietReloaders.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/WorkspaceStore.h"
#include "home/ContactPanelViewModel.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::home;
using namespace murmela::testing;

namespace {

// A signed-in client with its overview loaded and a panel whose debounce the test fires.
struct Panel {
  explicit Panel(const QUrl& service) : client(service) {}
  // The overview is loaded before this returns, so a test can read friends and incoming requests
  // at once without waiting.
  bool signIn(const QString& user, const QString& password = demoPassword) {
    if (!client.signIn(user, password))
      return false;
    // The debouncer goes in before the panel is attached, so the first query already waits for the
    // test to fire it.
    vm.setSearchDebouncer(&debouncer);
    vm.attach(client.context());
    return await(client.context()->quietReloaders()->reloadFriendsOverview());
  }
  FriendsStore* friends() const { return client.context()->friends(); }
  // Counts from the creation of this panel's client, so tests compare running totals and not the
  // searches since the last step.
  int searches() const { return client.network().count("GET", "/friends/search"); }
  // Types the query and lets the debounce run out; true once the answer is in.
  bool search(const QString& query) {
    friends()->setSearchQuery(query);
    // Nothing is pending for a query under two characters, so search() gives false for it. For a
    // longer one the store already reports loading while the wait is due, so the wait below cannot
    // end before the answer.
    if (!debouncer.fire())
      return false;
    return QTest::qWaitFor([this] { return !friends()->searchLoading(); }, 15000);
  }
  // Gives an empty map when the user is not among the results, which tests use to check that a row
  // is absent.
  QVariantMap result(const QString& username) const {
    for (const QVariant& row : vm.results())
      if (row.toMap().value("username") == username)
        return row.toMap();
    return {};
  }
  // Without a toast, type keeps whatever it held, so callers check the message before they look at
  // the type.
  QString lastToast(ToastStore::Type* type = nullptr) const {
    const auto& toasts = client.context()->toasts()->toasts();
    if (toasts.isEmpty())
      return {};
    if (type)
      *type = toasts.last().type;
    return toasts.last().message;
  }

  // Members are destroyed in reverse order: the panel goes first, while the debouncer and the
  // client context it uses still exist.
  TestClient client;
  ManualDebouncer debouncer;
  ContactPanelViewModel vm;
};

// Keeps the order of the row's buttons, so comparing the list also checks that accept stands
// before reject.
QStringList actionsOf(const QVariantMap& row) {
  QStringList out;
  for (const QVariant& action : row.value("actions").toList())
    out << action.toMap().value("action").toString();
  return out;
}

QVariantMap firstAction(const QVariantMap& row) {
  const QVariantList actions = row.value("actions").toList();
  return actions.isEmpty() ? QVariantMap() : actions.first().toMap();
}

} // namespace

// One service runs for the whole class and no slot resets it, so a friendship changed by one test
// carries over to the later ones. Qt Test runs the slots in the order they are declared.
class ContactPanelTest : public QObject {
  Q_OBJECT
  DemoService m_service;

private Q_SLOTS:
  void initTestCase() { QVERIFY(m_service.start()); }

  void searchWaitsForTheLastChangeAndNeedsTwoCharacters() {
    Panel panel(m_service.baseUrl());
    QVERIFY(panel.signIn("ada"));
    QCOMPARE(panel.vm.searchState(), QStringLiteral("short"));

    // Three characters as typed, but only one once the spaces are trimmed, so no wait may start.
    panel.friends()->setSearchQuery(QStringLiteral(" b "));
    QVERIFY(!panel.debouncer.pending());
    panel.friends()->setSearchQuery(QStringLiteral("br"));
    // Replaces the waiting "br". One firing must therefore send one request, and with the trimmed
    // text: q=bru.
    panel.friends()->setSearchQuery(QStringLiteral(" bru "));
    QVERIFY(panel.debouncer.pending());
    QCOMPARE(panel.debouncer.lastDelay, ContactPanelViewModel::searchDelayMs);
    QCOMPARE(panel.searches(), 0);
    QVERIFY(panel.debouncer.fire());
    QTRY_VERIFY(!panel.friends()->searchLoading());
    QCOMPARE(panel.searches(), 1);
    QCOMPARE(panel.client.network().sent().last().url.query(), QStringLiteral("q=bru"));
    QCOMPARE(panel.vm.searchState(), QStringLiteral("results"));
    // bruno is a friend with a direct conversation: the row opens it.
    const QVariantMap bruno = panel.result("bruno");
    QCOMPARE(firstAction(bruno).value("label").toString(), QStringLiteral("Open"));
    panel.vm.run("openDirectMessage", bruno.value("userId").toString());
    QCOMPARE(panel.client.context()->workspace()->selectedConversationId(),
             std::optional<QString>(m_service.ids().adaBrunoDirect));

    // Back under two characters: nothing sent, results gone, not loading.
    panel.friends()->setSearchQuery(QStringLiteral("b"));
    QVERIFY(!panel.debouncer.pending());
    QVERIFY(panel.friends()->searchResults().isEmpty());
    QVERIFY(!panel.friends()->searchLoading());
    QCOMPARE(panel.vm.searchState(), QStringLiteral("short"));
    QCOMPARE(panel.searches(), 1);

    // A query that was asked and matched nobody is "empty", which must stay distinct from "short",
    // where nothing was asked.
    QVERIFY(panel.search("zzqq"));
    QCOMPARE(panel.vm.searchState(), QStringLiteral("empty"));
  }

  void aPanelClosedWhileASearchIsDueLeavesNothingLoading() {
    TestClient client(m_service.baseUrl());
    QVERIFY(client.signIn("ada"));
    FriendsStore* friends = client.context()->friends();
    {
      // The inner scope ends with the wait still pending. The panel, declared last, is destroyed
      // before its debouncer, while the friends store lives on in the client.
      ManualDebouncer debouncer;
      ContactPanelViewModel vm;
      vm.setSearchDebouncer(&debouncer);
      vm.attach(client.context());
      friends->setSearchQuery(QStringLiteral("bruno"));
      QVERIFY(friends->searchLoading());
    }
    // The loading flag lives in the store, which outlasts the panel. With the panel gone no answer
    // would come to clear it, so closing has to.
    QVERIFY(!friends->searchLoading());
    QCOMPARE(friends->searchQuery(), QStringLiteral("bruno")); // the query itself stays
  }

  void theNewestQueryWins() {
    Panel panel(m_service.baseUrl());
    QVERIFY(panel.signIn("ada"));
    panel.client.network().setHolding(true);
    panel.friends()->setSearchQuery(QStringLiteral("bruno"));
    QVERIFY(panel.debouncer.fire());
    // The request for bruno must be caught before holding is switched off; otherwise it could pass
    // straight through and the answers would arrive in the usual order.
    QTRY_COMPARE(panel.client.network().heldCount(), 1);
    panel.client.network().setHolding(false);
    QVERIFY(panel.search("chen"));
    QVERIFY(!panel.result("chen").isEmpty());

    // The older answer comes last and changes nothing.
    panel.client.network().release();
    // Once as many requests have finished as were sent, the late answer for bruno is in as well,
    // so the checks below see its effect if it had one.
    QTRY_COMPARE(panel.client.network().finished, int(panel.client.network().sent().size()));
    QCOMPARE(panel.friends()->searchResults().size(), 1);
    QVERIFY(panel.result("bruno").isEmpty());
    QVERIFY(!panel.friends()->searchLoading());
  }

  void aRequestFromTheSearchIsSentOnceThenWithdrawn() {
    // A freshly registered user has no tie to ada, which gives the search a row in state "none".
    ServiceClient(m_service.baseUrl()).registerUser("fern");
    Panel panel(m_service.baseUrl());
    QVERIFY(panel.signIn("ada"));
    QVERIFY(panel.search("fern"));
    QVariantMap fern = panel.result("fern");
    QCOMPARE(fern.value("relationshipState").toString(), QStringLiteral("none"));
    QCOMPARE(actionsOf(fern), QStringList{"sendRequest"});
    const QString fernId = fern.value("userId").toString();

    const auto sent = panel.vm.start(FriendAction::SendRequest, fernId);
    // These checks run before await() lets the answer in, so they see the action while it is under
    // way.
    QVERIFY(panel.vm.isRunning(FriendAction::SendRequest, fernId));
    QCOMPARE(firstAction(panel.result("fern")).value("label").toString(), QStringLiteral("Sending..."));
    QVERIFY(firstAction(panel.result("fern")).value("running").toBool());
    const auto again = panel.vm.start(FriendAction::SendRequest, fernId); // refused while the first runs
    // The refusal is there at once, without waiting. The single POST counted below shows that the
    // second start never reached the service.
    QVERIFY(again.error());
    QVERIFY(await(sent));
    QVERIFY(sent.value());
    QCOMPARE(panel.client.network().count("POST", "/friends/requests"), 1);
    QVERIFY(!panel.vm.isRunning(FriendAction::SendRequest, fernId));
    ToastStore::Type type;
    QCOMPARE(panel.lastToast(&type), QStringLiteral("Friend request sent"));
    QCOMPARE(type, ToastStore::Type::Success);

    // The overview and the search are read again: fern is an outgoing request both there and here.
    QCOMPARE(panel.vm.outgoing().size(), 1);
    const QVariantMap outgoing = panel.vm.outgoing().first().toMap();
    QCOMPARE(outgoing.value("username").toString(), QStringLiteral("fern"));
    QVERIFY(!outgoing.value("requestTime").toString().isEmpty());
    // The outgoing list is right as soon as the call ends, but the search results may follow a
    // little later, so this one is polled.
    QTRY_COMPARE(panel.result("fern").value("relationshipState").toString(), QStringLiteral("outgoing"));
    QCOMPARE(actionsOf(panel.result("fern")), QStringList{"withdraw"});

    const QString friendshipId = outgoing.value("friendshipId").toString();
    // Sending was aimed at the user id, but withdrawing needs the id of the friendship that the
    // request created.
    QCOMPARE(firstAction(panel.result("fern")).value("targetId").toString(), friendshipId);
    const auto withdrawn = panel.vm.start(FriendAction::Withdraw, friendshipId);
    QVERIFY(await(withdrawn));
    QVERIFY(withdrawn.value());
    QCOMPARE(panel.lastToast(&type), QStringLiteral("Friend request withdrawn"));
    QCOMPARE(type, ToastStore::Type::Info);
    QVERIFY(panel.vm.outgoing().isEmpty());
    QTRY_COMPARE(panel.result("fern").value("relationshipState").toString(), QStringLiteral("none"));
  }

  void acceptingDanaOpensTheConversationWithHer() {
    Panel panel(m_service.baseUrl());
    QVERIFY(panel.signIn("ada"));
    QCOMPARE(panel.vm.incoming().size(), 1);
    const QVariantMap dana = panel.vm.incoming().first().toMap();
    QCOMPARE(dana.value("username").toString(), QStringLiteral("dana"));
    QCOMPARE(actionsOf(dana), (QStringList{"accept", "reject"}));
    QVERIFY(!dana.value("presenceLabel").toString().isEmpty());
    const QString danaId = dana.value("userId").toString();

    const auto accepted = panel.vm.start(FriendAction::Accept, dana.value("friendshipId").toString());
    QVERIFY(await(accepted));
    QVERIFY(accepted.value());
    QVERIFY(panel.vm.incoming().isEmpty());
    // Accepting takes the friendship id, while the friend and the opened conversation are found by
    // user id.
    QVERIFY(panel.friends()->findFriend(danaId));
    WorkspaceStore* workspace = panel.client.context()->workspace();
    QVERIFY(workspace->isHome());
    QVERIFY(workspace->selectedDirectContact());
    QCOMPARE(workspace->selectedDirectContact()->userId, danaId);
    QCOMPARE(panel.lastToast(), QStringLiteral("Friend request accepted"));

    // The selected person is dana, now a friend who can be removed.
    const QVariantMap selected = panel.vm.selected();
    QCOMPARE(selected.value("userId").toString(), danaId);
    QVERIFY(selected.value("isFriend").toBool());
    QCOMPARE(actionsOf(selected), QStringList{"removeFriend"});
  }

  void removingAFriendRunsOnceAndLeavesAStranger() {
    Panel panel(m_service.baseUrl());
    QVERIFY(panel.signIn("ada"));
    ClientContext* context = panel.client.context();
    const QString lounge = m_service.ids().lounge;
    // Chen has to be known as a member of the Lounge too. After the removal the friends list no
    // longer holds chen, and the panel can still describe the person only through these members.
    QVERIFY(panel.client.openServer(lounge));
    const auto members = context->serverApi()->getMembers(lounge);
    QVERIFY(await(members) && members.value());
    context->servers()->setMembers(lounge, *members.value());

    const QString chenId = m_service.ids().userIds.value("chen");
    QVERIFY(panel.friends()->findFriend(chenId));
    // Selects chen by user id alone, with no conversation given.
    context->workspace()->setSelectedDirectContact(DirectContact{chenId, std::nullopt});
    QVariantMap selected = panel.vm.selected();
    QCOMPARE(selected.value("displayName").toString(), QStringLiteral("Chen Wei"));
    QCOMPARE(actionsOf(selected), QStringList{"removeFriend"});
    // The text is filled even though one shared server is listed. It is compared here because its
    // wording changes from friend to person after the removal.
    QCOMPARE(selected.value("noSharedServerText").toString(),
             QStringLiteral("You have no servers in common with this friend."));
    const QVariantList servers = selected.value("servers").toList();
    QCOMPARE(servers.size(), 1);
    QCOMPARE(servers.first().toMap().value("name").toString(), QStringLiteral("Murmela Lounge"));
    QCOMPARE(servers.first().toMap().value("letter").toString(), QStringLiteral("M"));
    QVERIFY(servers.first().toMap().value("membersText").toString().endsWith(QStringLiteral(" people")));

    panel.vm.run("removeFriend", chenId);
    // Read straight after the start, before the event loop can deliver the answer, so the button
    // still shows the running label.
    QCOMPARE(firstAction(panel.vm.selected()).value("label").toString(), QStringLiteral("Removing..."));
    // A second press while the first still runs; the DELETE count below must stay at one.
    panel.vm.run("removeFriend", chenId);
    QTRY_VERIFY(!panel.vm.isRunning(FriendAction::RemoveFriend, chenId));
    QCOMPARE(panel.client.network().count("DELETE", "/friends/" + chenId), 1);
    QCOMPARE(panel.lastToast(), QStringLiteral("Friend removed"));
    QVERIFY(!panel.friends()->findFriend(chenId));
    selected = panel.vm.selected(); // still known as a member of the Lounge
    QCOMPARE(selected.value("userId").toString(), chenId);
    QVERIFY(!selected.value("isFriend").toBool());
    QVERIFY(actionsOf(selected).isEmpty());
    QCOMPARE(selected.value("noSharedServerText").toString(),
             QStringLiteral("You have no servers in common with this person."));
  }

  void aFailedActionShowsItsFallbackAndFreesTheButton() {
    Panel panel(m_service.baseUrl());
    QVERIFY(panel.signIn("bruno"));
    // No friendship has this id, so the service turns the request down and the call ends with an
    // error.
    const auto call = panel.vm.start(FriendAction::Reject, QStringLiteral("no-such-friendship"));
    QVERIFY(await(call));
    QVERIFY(call.error());
    ToastStore::Type type;
    QVERIFY(!panel.lastToast(&type).isEmpty());
    QCOMPARE(type, ToastStore::Type::Error);
    // A failure must free the target as a success does, or the button would stay blocked for this
    // friendship.
    QVERIFY(!panel.vm.isRunning(FriendAction::Reject, QStringLiteral("no-such-friendship")));
  }
};

QTEST_MAIN(ContactPanelTest)
#include "tst_contact_panel.moc"
