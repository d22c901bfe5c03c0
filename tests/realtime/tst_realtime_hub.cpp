// Starting, restarting and stopping the client's hub connection, its groups, latency and typing, against
// the local service with the demo seed.
#include "DemoService.h"
#include "core/api/MessageApi.h"
#include "core/session/PresencePreferenceStore.h"
#include "core/state/MessageStore.h"
#include "core/state/ReadStateStore.h"

#include <QSignalSpy>
#include <QUuid>

using namespace murmela;
using namespace murmela::testing;

// One service process serves the whole class, while each test builds clients of its own, so what
// one test posts is still on the service for the next. A client signs in, then a test asks its hub
// to start, join or leave and awaits the result, which runs the event loop meanwhile. The outcome
// is read from the hub's joined and desired groups, from the status store, and from the number of
// negotiate requests. What another client causes is polled for, since it comes over a different
// connection.
class RealtimeHubTest : public QObject {
  Q_OBJECT

  DemoService m_service;
  DemoIds m_ids;

  // An empty user gives a client that is not signed in. QVERIFY cannot be used here because it
  // returns without a value, so a failed sign-in only warns and the test stops at its first
  // failing hub check.
  std::unique_ptr<TestClient> client(const QString& user) {
    auto c = std::make_unique<TestClient>(m_service.baseUrl());
    if (!user.isEmpty() && !c->signIn(user))
      qWarning() << "[test] sign-in failed for" << user;
    return c;
  }
  // A SignalR start opens with a POST to negotiate, so the count tells how many connections this
  // client tried to make, including refused ones.
  static int negotiations(const TestClient& c) {
    return c.network().count("POST", QStringLiteral("/hubs/chat/negotiate"));
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_service.start());
    m_ids = m_service.ids();
    // start() checks only the lounge and #general, so the other ids are checked here. A failure in
    // initTestCase makes Qt Test skip the test functions, which would otherwise run with empty
    // ids.
    QVERIFY(!m_ids.lounge.isEmpty() && !m_ids.general.isEmpty() && !m_ids.random.isEmpty());
    QVERIFY(!m_ids.weekendPlans.isEmpty());
  }

  void startWithoutSignInStaysDisconnected() {
    auto c = client({});
    const auto result = awaitHub(c->hub()->startSignalR());
    QVERIFY(!result.ok);
    QCOMPARE(c->status()->status(), QStringLiteral("disconnected"));
    // Zero requests show that the start was turned down in the client, before it asked the
    // service.
    QCOMPARE(negotiations(*c), 0);
    QVERIFY(!c->hub()->connection());
    // A wish recorded while signed out starts nothing.
    QVERIFY(awaitHub(c->hub()->joinChannel(m_ids.general)).ok);
    QVERIFY(!c->hub()->connection());
  }

  void concurrentStartsShareOneConnection() {
    auto ada = client("ada");
    // No event loop runs between the three calls, so the second and third come while the first is
    // still pending. Each must get a result of its own, yet together they cost one negotiation and
    // one pass from connecting to connected.
    auto first = ada->hub()->startSignalR();
    auto second = ada->hub()->startSignalR();
    auto third = ada->hub()->startSignalR();
    QVERIFY(awaitHub(first).ok);
    QVERIFY(awaitHub(second).ok);
    QVERIFY(awaitHub(third).ok);
    QCOMPARE(negotiations(*ada), 1);
    QCOMPARE(ada->statuses, (QStringList{"connecting", "connected"}));
    // The first measurement may end after the start does, so it is polled for.
    QTRY_VERIFY(ada->status()->latencyMs().has_value());
    QVERIFY(*ada->status()->latencyMs() >= 0);

    // Started again while connected: the same connection.
    auto* connection = ada->hub()->connection();
    QVERIFY(awaitHub(ada->hub()->startSignalR()).ok);
    QCOMPARE(ada->hub()->connection(), connection);
    QCOMPARE(negotiations(*ada), 1);

    // The checks after the stop do not wait: status, latency and connection must be cleared by the
    // time the call returns.
    ada->hub()->stopSignalR();
    QCOMPARE(ada->status()->status(), QStringLiteral("disconnected"));
    QVERIFY(!ada->status()->latencyMs());
    QVERIFY(!ada->hub()->connection());
  }

  void latencyIsMeasuredAgainAfterTheInterval() {
    auto ada = client("ada");
    RealtimeHub::Options options = ada->hub()->options();
    options.latencyIntervalMs = 100;
    ada->hub()->setOptions(options);
    QVERIFY(awaitHub(ada->hub()->startSignalR()).ok);
    QTRY_VERIFY(ada->status()->latencyMs().has_value());
    // Clearing the value by hand makes the next wait prove a second measurement; without it the
    // first value would satisfy the check.
    ada->status()->setLatency(std::nullopt);
    QTRY_VERIFY(ada->status()->latencyMs().has_value());
    ada->hub()->stopSignalR();
    // 250 ms covers two full intervals of 100 ms, so a timer that outlived the stop would have
    // written a value by now.
    QTest::qWait(250);
    QVERIFY(!ada->status()->latencyMs());
  }

  // Opening a channel while the hub is down starts it, and the start joins every wished-for group.
  void wishesMadeWhileDisconnectedAreJoinedByTheStart() {
    auto ada = client("ada");
    auto bruno = client("bruno");
    // This result is not awaited: the call already starts the hub, and the channel join below
    // shares that start. One negotiation for both calls shows it.
    ada->hub()->joinServer(m_ids.lounge);
    auto joined = ada->hub()->joinChannel(m_ids.general);
    QVERIFY(ada->hub()->connection());
    QVERIFY(awaitHub(joined).ok);
    QCOMPARE(ada->status()->status(), QStringLiteral("connected"));
    QCOMPARE(ada->hub()->joinedServerIds(), QSet<QString>{m_ids.lounge});
    QCOMPARE(ada->hub()->joinedChannelId(), m_ids.general);
    QCOMPARE(negotiations(*ada), 1);

    // Typing reaches only the members of the channel's group.
    QVERIFY(awaitHub(bruno->hub()->joinChannel(m_ids.general)).ok);
    bruno->hub()->sendTyping(m_ids.general);
    QTRY_COMPARE(ada->status()->typing(m_ids.general).size(), 1);
    const TypingEntry entry = ada->status()->typing(m_ids.general).first();
    QCOMPARE(entry.userId, bruno->userId());
    QCOMPARE(entry.username, QStringLiteral("bruno"));
    QCOMPARE(entry.channelId, m_ids.general);
  }

  // The road of one message: sent by one client, it reaches the other's store through the hub and
  // counts as unread there, never for its author.
  void aMessageSentByOneClientReachesTheOthersStore() {
    auto ada = client("ada");
    auto bruno = client("bruno");
    for (TestClient* c : {ada.get(), bruno.get()}) {
      c->hub()->joinServer(m_ids.lounge);
      QVERIFY(awaitHub(c->hub()->joinChannel(m_ids.general)).ok);
    }
    // The service keeps messages from other tests, so ada's count is compared with its value
    // before the send, not with zero.
    const int unreadBefore = ada->context()->readStates()->unreadCount(m_ids.general);
    OutgoingMessage message;
    message.content = QStringLiteral("through the hub");
    auto sent = bruno->context()->messageApi()->send(m_ids.general, message);
    // The first half says that the call ended in time, the second that it brought a message back.
    // Both are needed before the id is read.
    QVERIFY(await(sent) && sent.value());
    const QString id = sent.value()->id;
    QTRY_VERIFY(ada->context()->messages()->message(m_ids.general, id));
    QCOMPARE(ada->context()->messages()->message(m_ids.general, id)->content,
             QStringLiteral("through the hub"));
    // Not polled: once the message is in the store, the unread count must have been raised too.
    QCOMPARE(ada->context()->readStates()->unreadCount(m_ids.general), unreadBefore + 1);
    QTRY_VERIFY(bruno->context()->messages()->message(m_ids.general, id));
    QCOMPARE(bruno->context()->readStates()->unreadCount(m_ids.general), 0);
  }

  void typingShowsAndExpires() {
    auto ada = client("ada");
    auto bruno = client("bruno");
    QVERIFY(awaitHub(ada->hub()->joinChannel(m_ids.random)).ok);
    QVERIFY(awaitHub(bruno->hub()->joinChannel(m_ids.random)).ok);
    bruno->hub()->sendTyping(m_ids.random);
    QTRY_COMPARE(ada->status()->typing(m_ids.random).size(), 1);
    // The clock starts only once the mark has been seen, so it measures slightly less than the
    // mark's life. 3000 ms less 5 % is 2850, and the bound of 2800 leaves 50 ms more for the
    // polling.
    QElapsedTimer shown;
    shown.start();
    QTRY_COMPARE_WITH_TIMEOUT(ada->status()->typing(m_ids.random).size(), 0, 6000);
    // 3 s, give or take the coarse timer's 5 %.
    QVERIFY2(shown.elapsed() >= 2800, qPrintable(QString::number(shown.elapsed())));
    // The sender never sees its own indicator.
    QVERIFY(bruno->status()->typing(m_ids.random).isEmpty());
  }

  void aNewTypingEventRestartsTheExpiry() {
    // No sign-in is needed, because the events are handed straight to receiveTyping without a
    // connection.
    auto ada = client({});
    RealtimeHub::Options options;
    options.typingExpiryMs = 300;
    ada->hub()->setOptions(options);
    const TypingEntry bruno{"c-1", "u-bruno", "bruno", "Bruno"};
    const TypingEntry chen{"c-1", "u-chen", "chen", "Chen"};
    // With an expiry of 300 ms, bruno's first mark would end at 300. The repeat at 200 moves that
    // to 500, where chen's mark ends as well. The look at about 400 therefore finds two entries,
    // and would find only chen if the first expiry still counted.
    ada->hub()->receiveTyping("c-1", bruno);
    QTest::qWait(200);
    ada->hub()->receiveTyping("c-1", chen);
    ada->hub()->receiveTyping("c-1", bruno); // bruno moves to the end, with a fresh expiry
    QCOMPARE(ada->status()->typing("c-1"), (QVector<TypingEntry>{chen, bruno}));
    QTest::qWait(200);
    QCOMPARE(ada->status()->typing("c-1").size(), 2); // 400 ms after bruno's first event
    QTRY_COMPARE(ada->status()->typing("c-1"), QVector<TypingEntry>{});
  }

  void typingWhileDisconnectedSendsNothing() {
    auto bruno = client("bruno");
    // Unlike a join, a typing call does not start the hub: it is dropped when there is no
    // connection.
    bruno->hub()->sendTyping(m_ids.general);
    bruno->hub()->sendConversationTyping(m_ids.weekendPlans);
    QVERIFY(!bruno->hub()->connection());
    QCOMPARE(negotiations(*bruno), 0);
  }

  // A to B leaves A before joining B; the conversation group is held beside the channel.
  void switchingChannelsLeavesTheOldOne() {
    auto ada = client("ada");
    auto bruno = client("bruno");
    QVERIFY(awaitHub(ada->hub()->joinChannel(m_ids.general)).ok);
    QVERIFY(awaitHub(ada->hub()->joinChannel(m_ids.random)).ok);
    QVERIFY(awaitHub(ada->hub()->joinConversation(m_ids.weekendPlans)).ok);
    QCOMPARE(ada->hub()->joinedChannelId(), m_ids.random);
    QCOMPARE(ada->hub()->joinedConversationId(), m_ids.weekendPlans);

    // The order of the three typing events matters. The one for #general goes out first, so once
    // the two later ones have reached ada, a mark for #general would have shown as well. That is
    // why its absence can be checked below without waiting.
    QVERIFY(awaitHub(bruno->hub()->joinChannel(m_ids.general)).ok);
    bruno->hub()->sendTyping(m_ids.general);
    QVERIFY(awaitHub(bruno->hub()->joinConversation(m_ids.weekendPlans)).ok);
    bruno->hub()->sendConversationTyping(m_ids.weekendPlans);
    QVERIFY(awaitHub(bruno->hub()->joinChannel(m_ids.random)).ok);
    bruno->hub()->sendTyping(m_ids.random);
    QTRY_COMPARE(ada->status()->typing(m_ids.random).size(), 1);
    QTRY_COMPARE(ada->status()->typing(m_ids.weekendPlans).size(), 1);
    // Conversation marks share the store with channel marks: the conversation's id is both the key
    // and the entry's channelId.
    QCOMPARE(ada->status()->typing(m_ids.weekendPlans).first().channelId, m_ids.weekendPlans);
    QVERIFY(ada->status()->typing(m_ids.general).isEmpty());

    // Leaving a channel that is not the open one changes nothing.
    QVERIFY(awaitHub(ada->hub()->leaveChannel(m_ids.general)).ok);
    QCOMPARE(ada->hub()->joinedChannelId(), m_ids.random);
    QVERIFY(awaitHub(ada->hub()->leaveChannel(m_ids.random)).ok);
    QVERIFY(ada->hub()->joinedChannelId().isEmpty());
    QVERIFY(awaitHub(ada->hub()->leaveConversation(m_ids.weekendPlans)).ok);
    QVERIFY(ada->hub()->joinedConversationId().isEmpty());
  }

  void leavingAServerWhileDisconnectedForgetsIt() {
    auto ada = client("ada");
    QVERIFY(awaitHub(ada->hub()->joinServer(m_ids.lounge)).ok);
    QVERIFY(awaitHub(ada->hub()->joinServer(m_ids.gameNight)).ok);
    QCOMPARE(ada->hub()->joinedServerIds(), (QSet<QString>{m_ids.lounge, m_ids.gameNight}));
    QVERIFY(awaitHub(ada->hub()->leaveServer(m_ids.gameNight)).ok);
    QCOMPARE(ada->hub()->joinedServerIds(), QSet<QString>{m_ids.lounge});
    // The server must leave the desired set as well as the joined one, because a restart joins
    // again whatever is still desired.
    QCOMPARE(ada->hub()->desiredServerIds(), QSet<QString>{m_ids.lounge});
  }

  // The service refuses a group: the start counts as failed although the connection is open.
  void aRefusedGroupMakesTheStartAnError() {
    auto ada = client("ada");
    // A fresh UUID is well formed but belongs to no seeded server, so it is the service that
    // refuses the join.
    const QString foreign = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto joined = ada->hub()->joinServer(foreign);
    const auto result = awaitHub(joined);
    QVERIFY(!result.ok);
    // The status tells how the start went, not whether the socket is open: a refused group gives
    // error, and no latency is shown, while the connection itself stays Connected.
    QCOMPARE(ada->status()->status(), QStringLiteral("error"));
    QVERIFY(!ada->status()->latencyMs());
    QCOMPARE(ada->hub()->connection()->state(), hub::HubConnection::State::Connected);
    // The banner's restart tries again; leaving the group first lets it succeed.
    QVERIFY(awaitHub(ada->hub()->leaveServer(foreign)).ok);
    QVERIFY(awaitHub(ada->hub()->restartSignalR()).ok);
    QCOMPARE(ada->status()->status(), QStringLiteral("connected"));
  }

  void anUnauthorizedStartRefreshesTheSessionOnce() {
    auto ada = client("ada");
    // A token the service refuses but the client cannot tell from a good one (it has no exp).
    ada->credentials().write(CredentialStore::accessTokenKey, QStringLiteral("refused-token"));
    // The first negotiation is refused, one refresh brings a new token, and the second negotiation
    // succeeds with it: two negotiations and one refresh, all within a single call to
    // startSignalR.
    QVERIFY(awaitHub(ada->hub()->startSignalR()).ok);
    QCOMPARE(ada->status()->status(), QStringLiteral("connected"));
    QVERIFY(ada->accessToken() != QLatin1String("refused-token"));
    QCOMPARE(ada->network().count("POST", QStringLiteral("/auth/refresh")), 1);
    QCOMPARE(negotiations(*ada), 2);
  }

  void anUnauthorizedStartWithoutARenewalIsDisconnected() {
    auto ada = client("ada");
    ada->credentials().write(CredentialStore::accessTokenKey, QStringLiteral("refused-token"));
    ada->credentials().write(CredentialStore::refreshTokenKey, QStringLiteral("refused-refresh"));
    // Here the refresh is refused too, so no second negotiation follows. The start ends as
    // disconnected, unlike the error that a refused group gives.
    QVERIFY(!awaitHub(ada->hub()->startSignalR()).ok);
    QCOMPARE(ada->status()->status(), QStringLiteral("disconnected"));
    QCOMPARE(ada->network().count("POST", QStringLiteral("/auth/refresh")), 1);
    QCOMPARE(negotiations(*ada), 1);
  }

  void restartKeepsTheWishesAndStopForgetsThem() {
    auto ada = client("ada");
    QVERIFY(awaitHub(ada->hub()->joinServer(m_ids.lounge)).ok);
    QVERIFY(awaitHub(ada->hub()->joinChannel(m_ids.general)).ok);
    auto* before = ada->hub()->connection();
    QVERIFY(awaitHub(ada->hub()->restartSignalR()).ok);
    QVERIFY(ada->hub()->connection() != before);
    QCOMPARE(ada->hub()->joinedServerIds(), QSet<QString>{m_ids.lounge});
    QCOMPARE(ada->hub()->joinedChannelId(), m_ids.general);
    // One negotiation for the first start and one for the restart; the channel join in between
    // used the open connection.
    QCOMPARE(negotiations(*ada), 2);

    // Without a token the restart is a stop.
    ada->credentials().remove(CredentialStore::accessTokenKey);
    QVERIFY(!awaitHub(ada->hub()->restartSignalR()).ok);
    QCOMPARE(ada->status()->status(), QStringLiteral("disconnected"));
    QVERIFY(!ada->hub()->connection());
    // The wishes are gone as well, whereas the restart with a token kept them.
    QVERIFY(ada->hub()->desiredServerIds().isEmpty());
  }

  void sessionRefreshAndSignOutDriveTheHub() {
    auto ada = client("ada");
    QVERIFY(awaitHub(ada->hub()->joinChannel(m_ids.general)).ok);
    auto* before = ada->hub()->connection();
    auto refreshed = ada->context()->session()->refreshSession(true);
    QVERIFY(await(refreshed));
    // Nothing here calls the hub: it replaces its connection in answer to the refreshed session.
    // The first half of the condition is needed because a null connection also differs from the
    // old one.
    QTRY_VERIFY(ada->hub()->connection() && ada->hub()->connection() != before);
    QTRY_COMPARE(ada->status()->status(), QStringLiteral("connected"));
    QTRY_COMPARE(ada->hub()->joinedChannelId(), m_ids.general);

    QVERIFY(await(ada->context()->session()->signOut()));
    // By the time the sign-out call has ended the hub must be down already, so this is not polled.
    QVERIFY(!ada->hub()->connection());
    QCOMPARE(ada->status()->status(), QStringLiteral("disconnected"));
  }
};

// The tests need an event loop but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(RealtimeHubTest)
#include "tst_realtime_hub.moc"
