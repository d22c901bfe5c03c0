/*
 * Drives HubConnection against a real service process over a loopback port. A test registers a
 * user through ServiceClient, hands the access token to connection(), and turns the futures of
 * start() and invoke() into results with await(). Signals are watched with spies that are set up
 * before the step expected to emit them. One service process is shared by the whole class, so a
 * test that stops it also has to start it again.
 */
#include "core/hub/HubConnection.h"

#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace murmela::hub;
using namespace murmela::testing;

namespace {

// Runs the event loop in 10 ms steps, because the hub's network work happens on this same thread
// and a blocking wait would stall it. A timeout becomes an ordinary failed result instead of a
// hang.
HubResult await(QFuture<HubResult> future, int timeoutMs = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!future.isFinished() && timer.elapsed() < timeoutMs)
    QTest::qWait(10);
  return future.isFinished() ? future.result() : HubResult::failure(QStringLiteral("test: no answer"));
}

// Listening on port 0 makes the system pick an unused port. The probe closes when it goes out of
// scope, which frees the port for the service.
int freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// A user who owns one server with one text channel.
struct Owner {
  Account account;
  QString serverId;
  QString channelId;
};

// The order matters: the server is created with the new user's token, and the channel's path needs
// the server id returned by the call before it.
Owner makeOwner(ServiceClient& api, const QString& name) {
  Owner owner{api.registerUser(name), {}, {}};
  owner.serverId = api.post("/api/servers", QJsonObject{{"name", name + " place"}}, owner.account.accessToken)
                       .object()["id"]
                       .toString();
  owner.channelId = api.post("/api/servers/" + owner.serverId + "/channels",
                             QJsonObject{{"name", "general"}, {"type", "text"}}, owner.account.accessToken)
                        .object()["id"]
                        .toString();
  return owner;
}

} // namespace

class HubConnectionTest : public QObject {
  Q_OBJECT

  int m_port = 0;
  std::unique_ptr<ServiceProcess> m_service;
  // The hubs get this as a plain pointer, so it has to outlive them. They are locals of the test
  // functions, while this lives as long as the test object.
  QNetworkAccessManager m_network;

  QUrl hubUrl() const { return QUrl(m_service->baseUrl().toString() + "/hubs/chat"); }

  // The hub calls the token function whenever it needs a token. If tokenRequests is given, each
  // call adds one to it, so the counter must be declared before the hub and outlive it.
  std::unique_ptr<HubConnection> connection(const QString& token, HubConnection::Options options = {},
                                            int* tokenRequests = nullptr) {
    return std::make_unique<HubConnection>(
        hubUrl(), &m_network,
        [token, tokenRequests] {
          if (tokenRequests)
            ++*tokenRequests;
          return QtFuture::makeReadyFuture(token);
        },
        options);
  }

private Q_SLOTS:
  // Qt Test runs this once before the other test functions. The port is chosen here and passed
  // explicitly so that a later stop and start brings the service back at the address the hubs
  // already hold.
  void initTestCase() {
    m_port = freePort();
    m_service =
        std::make_unique<ServiceProcess>(QStringList{"--listen", QStringLiteral("127.0.0.1:%1").arg(m_port)});
    QVERIFY(m_service->start());
  }

  void invocationsCompletionsAndEvents() {
    ServiceClient api(m_service->baseUrl());
    const Owner owner = makeOwner(api, "hubowner");
    const Owner stranger = makeOwner(api, "hubstranger");
    auto hub = connection(owner.account.accessToken);
    QList<QJsonArray> messages;
    // The handler is registered before start(), so no event can arrive without a receiver.
    hub->on("NewMessage", [&](const QJsonArray& arguments) { messages << arguments; });

    QVERIFY2(await(hub->start()).ok, "start");
    QCOMPARE(hub->state(), HubConnection::State::Connected);
    QVERIFY(!hub->connectionId().isEmpty());

    QVERIFY(await(hub->invoke("Ping")).ok);
    QVERIFY(await(hub->invoke("JoinServer", {owner.serverId})).ok);
    QVERIFY(await(hub->invoke("JoinChannel", {owner.channelId})).ok);
    // The service refuses groups the user has no right to: the completion carries the error.
    const HubResult refused = await(hub->invoke("JoinServer", {stranger.serverId}));
    QVERIFY(!refused.ok);
    QVERIFY(!refused.error.isEmpty());
    QVERIFY(!await(hub->invoke("NoSuchMethod")).ok);

    // Several invocations in flight complete independently.
    QList<QFuture<HubResult>> pings;
    // All ten calls are made before the first await, so they are outstanding together and each
    // answer has to find its own future.
    for (int i = 0; i < 10; ++i)
      pings << hub->invoke("Ping");
    for (auto& ping : pings)
      QVERIFY(await(ping).ok);

    const auto sent = api.post("/api/channels/" + owner.channelId + "/messages",
                               QJsonObject{{"content", "hello hub"}}, owner.account.accessToken);
    QCOMPARE(sent.status, 201);
    // The event travels over the hub, apart from the HTTP reply, and may come after it, so the
    // count is polled.
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(0).toObject().value("id").toString(), sent.object().value("id").toString());

    QSignalSpy closed(hub.get(), &HubConnection::closed);
    hub->stop();
    // Checked without running the event loop, so stop() has to emit closed before it returns, and
    // only once.
    QCOMPARE(closed.size(), 1);
    QCOMPARE(hub->state(), HubConnection::State::Disconnected);
    QVERIFY(!await(hub->invoke("Ping")).ok);
  }

  void refusedTokensAreAuthorizationFailures_data() {
    QTest::addColumn<QString>("token");
    QTest::newRow("none") << QString();
    QTest::newRow("garbage") << "not-a-token";
  }
  // A refused token must be recognisable as such, not just as a failed start, and must leave the
  // hub disconnected rather than retrying.
  void refusedTokensAreAuthorizationFailures() {
    QFETCH(QString, token);
    auto hub = connection(token);
    const HubResult result = await(hub->start());
    QVERIFY(!result.ok);
    QVERIFY2(result.isAuthorizationFailure(), qPrintable(result.error));
    QCOMPARE(hub->state(), HubConnection::State::Disconnected);
  }

  void stopDuringStartFailsTheStart() {
    ServiceClient api(m_service->baseUrl());
    auto hub = connection(api.registerUser("hubearly").accessToken);
    auto start = hub->start();
    // No event loop runs between start() and stop(), so the start is still pending here. Its
    // future has to resolve as failed instead of staying open.
    hub->stop();
    QVERIFY(!await(start).ok);
    QCOMPARE(hub->state(), HubConnection::State::Disconnected);
    QVERIFY(await(hub->start()).ok); // and it can start again
  }

  void serverSilenceEndsTheTransportAndReconnects() {
    ServiceClient api(m_service->baseUrl());
    HubConnection::Options options;
    // With 300 ms allowed and 15 s between service pings, an idle connection must time out. The
    // client's own pings every 100 ms do not prevent that.
    options.serverTimeoutMs = 300; // the service pings only every 15 s
    options.keepAliveIntervalMs = 100;
    int tokenRequests = 0;
    auto hub = connection(api.registerUser("hubquiet").accessToken, options, &tokenRequests);
    QSignalSpy reconnecting(hub.get(), &HubConnection::reconnecting);
    QSignalSpy reconnected(hub.get(), &HubConnection::reconnected);
    QVERIFY(await(hub->start()).ok);
    QVERIFY(reconnecting.wait(5000));
    QVERIFY(reconnecting.first().at(0).toString().contains("Server timeout"));
    QVERIFY(reconnected.wait(5000));
    QVERIFY(tokenRequests >= 2); // a fresh token for every attempt
    hub->stop();
  }

  void reconnectsAfterTheServiceComesBack() {
    ServiceClient api(m_service->baseUrl());
    const Owner owner = makeOwner(api, "hubreturn");
    auto hub = connection(owner.account.accessToken);
    QSignalSpy reconnecting(hub.get(), &HubConnection::reconnecting);
    QSignalSpy reconnected(hub.get(), &HubConnection::reconnected);
    QSignalSpy closed(hub.get(), &HubConnection::closed);
    QVERIFY(await(hub->start()).ok);
    QVERIFY(await(hub->invoke("JoinServer", {owner.serverId})).ok);

    m_service->stop();
    QVERIFY(reconnecting.wait(10000));
    QCOMPARE(hub->state(), HubConnection::State::Reconnecting);
    // While reconnecting, a call fails instead of being queued for the next connection.
    QVERIFY(!await(hub->invoke("Ping")).ok);
    QVERIFY(m_service->start()); // same port, same data
    QVERIFY(reconnected.wait(15000));
    QCOMPARE(hub->state(), HubConnection::State::Connected);
    // An outage that ends in a successful retry is reported through reconnecting and reconnected,
    // never through closed.
    QVERIFY(closed.isEmpty());
    QVERIFY(await(hub->invoke("JoinServer", {owner.serverId})).ok);
    hub->stop();
  }

  void closesAfterTheLastRetry() {
    ServiceClient api(m_service->baseUrl());
    HubConnection::Options options;
    // One entry per retry: the first at once, the next two after 50 ms each. With the service gone
    // all three fail, which gives 1 + 3 = 4 token requests.
    options.reconnectDelaysMs = {0, 50, 50};
    int tokenRequests = 0;
    auto hub = connection(api.registerUser("hubgone").accessToken, options, &tokenRequests);
    QSignalSpy closed(hub.get(), &HubConnection::closed);
    QSignalSpy reconnected(hub.get(), &HubConnection::reconnected);
    QVERIFY(await(hub->start()).ok);

    m_service->stop();
    QVERIFY(closed.wait(15000));
    QCOMPARE(hub->state(), HubConnection::State::Disconnected);
    QVERIFY(reconnected.isEmpty());
    QCOMPARE(tokenRequests, 1 + 3); // the start and one per retry
    QVERIFY(!closed.first().at(0).toString().isEmpty());
    // Leaves the shared service running, as the other test functions expect to find it.
    QVERIFY(m_service->start());
  }
};

QTEST_GUILESS_MAIN(HubConnectionTest)
#include "tst_hub_connection.moc"
