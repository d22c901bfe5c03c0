/*
 * Checks the chat hub by sending it raw records and looking at what comes back. Qt Test runs
 * initTestCase first and then the private slots in the order they are declared, calling a test
 * once per row of its _data slot. One service process with its accounts, server and channel serves
 * them all, while each test opens connections of its own. Members added by one test therefore stay
 * in the server for the later ones.
 */
#include "HubTestClient.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace murmela::testing;

// The hub's wire protocol in raw JSON records: negotiate, handshake, invocations with completions,
// pings, close, and the checks on every group join.
class HubProtocolTest : public QObject {
  Q_OBJECT
private slots:
  // If a check in here fails, Qt Test runs none of the tests. The owner creates the server and so
  // belongs to it; the outsider must not be added to it in any test, because joinsCheckMembership
  // relies on that.
  void initTestCase() {
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    ServiceClient api(m_service.baseUrl());
    m_owner = api.registerUser("owner");
    m_outsider = api.registerUser("outsider");
    const Reply server = api.post("/api/servers", QJsonObject{{"name", "Hub"}}, m_owner.accessToken);
    m_serverId = server.object().value("id").toString();
    // Takes the first channel in the list, whatever its type; the tests need only its id.
    m_channelId = api.get("/api/servers/" + m_serverId + "/channels", m_owner.accessToken)
                      .array()
                      .at(0)
                      .toObject()
                      .value("id")
                      .toString();
  }

  void negotiateAnswersVersionOneWithWebSockets() {
    ServiceClient api(m_service.baseUrl());
    // The version is asked for in the query, and the reply must then name version 1 and carry a
    // connectionToken. WebSockets has to be the first transport listed.
    const Reply r =
        api.request("POST", "/hubs/chat/negotiate?negotiateVersion=1", QJsonObject{}, m_owner.accessToken);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.object().value("negotiateVersion").toInt(), 1);
    QVERIFY(!r.object().value("connectionToken").toString().isEmpty());
    QCOMPARE(r.object().value("availableTransports").toArray().at(0).toObject().value("transport").toString(),
             QString("WebSockets"));
    // Without a token the client must see a 401 to start its refresh.
    QCOMPARE(api.request("POST", "/hubs/chat/negotiate?negotiateVersion=1", QJsonObject{}).status, 401);
  }

  void handshakeInvocationPingClose() {
    HubTestClient hub;
    QVERIFY(hub.open(m_service.baseUrl(), m_owner.accessToken));
    QVERIFY(hub.handshake());
    const QJsonObject pong = hub.invoke("Ping");
    // The types used in these tests are 1 for an invocation, 3 for a completion, 6 for a ping and
    // 7 for a close.
    QCOMPARE(pong.value("type").toInt(), 3);
    QVERIFY(!pong.contains("error"));
    // contains() also holds for a null value, so this asks for the key and not for any particular
    // result.
    QVERIFY(pong.contains("result"));
    // Pings from the client are accepted silently; the service pings on its own schedule.
    hub.sendRecord({{"type", 6}});
    // The service's own ping has to come within waitFor's default ten seconds, so a longer ping
    // interval would fail here.
    QVERIFY(hub.waitFor(6).has_value());
    // An unknown method is answered with an error on that one invocation. The calls that follow on
    // the same connection show that it stays open.
    const QJsonObject unknown = hub.invoke("NoSuchMethod");
    QVERIFY(unknown.value("error").toString().contains("NoSuchMethod"));
    // A non-blocking invocation (no id) gets no completion; the next blocking one still does.
    hub.sendRecord({{"type", 1}, {"target", "JoinServer"}, {"arguments", QJsonArray{m_serverId}}});
    // Its completion comes after the unanswered JoinServer was sent, which shows that the call
    // without an id neither blocked nor closed the connection.
    QVERIFY(!hub.invoke("LeaveServer", {m_serverId}).contains("error"));
    // Two records in one frame are both handled.
    hub.sendRaw(
        QStringLiteral("{\"type\":1,\"invocationId\":\"a\",\"target\":\"Ping\",\"arguments\":[]}\x1e"
                       "{\"type\":1,\"invocationId\":\"b\",\"target\":\"Ping\",\"arguments\":[]}\x1e"));
    // Only the second record is looked for: a service that stopped at the first \x1e would answer
    // "a" and leave "b" at zero. Requiring exactly one also catches a record handled twice.
    QTRY_VERIFY(std::count_if(hub.received.begin(), hub.received.end(), [](const QJsonObject& m) {
                  return m.value("invocationId").toString() == "b";
                }) == 1);
    // A close record from the client must make the service end the connection.
    hub.sendRecord({{"type", 7}});
    QVERIFY(hub.waitForDisconnect());
  }

  void badHandshakeIsRefused_data() {
    QTest::addColumn<QString>("handshake");
    QTest::newRow("other protocol") << QStringLiteral("{\"protocol\":\"messagepack\",\"version\":1}\x1e");
    // An empty record is a client fault too, not something to skip.
    QTest::newRow("empty record") << QStringLiteral("\x1e{\"protocol\":\"json\",\"version\":1}\x1e");
  }
  void badHandshakeIsRefused() {
    QFETCH(QString, handshake);
    HubTestClient hub;
    QVERIFY(hub.open(m_service.baseUrl(), m_owner.accessToken));
    // Sent raw in place of handshake(), so this text is the first thing the service reads.
    hub.sendRaw(handshake);
    QVERIFY(hub.waitForDisconnect());
    QVERIFY(!hub.received.isEmpty());
    // The refusal must be the first record received, so the client learns the reason before the
    // socket closes.
    QVERIFY(hub.received.first().contains("error"));
  }

  void connectionsWithoutValidTokenAreClosed_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("negotiate");
    // Both rows skip negotiation, which would already refuse them, so that the token check of the
    // WebSocket connection itself is tested.
    QTest::newRow("no token") << QString() << false;
    QTest::newRow("garbage") << QString("a.b.c") << false;
  }
  void connectionsWithoutValidTokenAreClosed() {
    QFETCH(QString, token);
    QFETCH(bool, negotiate);
    HubTestClient hub;
    // The result of open() is ignored, since the refusal may come during the upgrade or just after
    // it. What counts is that the connection ends.
    hub.open(m_service.baseUrl(), token, negotiate);
    QVERIFY(hub.waitForDisconnect());
  }

  // A client that can set headers sends the token as a bearer header on the upgrade, after negotiating
  // with the same header.
  void theUpgradeTakesABearerHeader_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("accepted");
    // The token can be used in a _data slot because initTestCase has already run by then.
    QTest::newRow("valid") << m_owner.accessToken << true;
    QTest::newRow("garbage") << QString("a.b.c") << false;
  }
  void theUpgradeTakesABearerHeader() {
    QFETCH(QString, token);
    QFETCH(bool, accepted);
    HubTestClient hub;
    // `accepted` also serves as the negotiate flag: the valid row negotiates first, while the
    // garbage row goes straight to the upgrade, so the bad header is judged there. The last
    // argument moves the token from the query to the header.
    hub.open(m_service.baseUrl(), token, accepted, true);
    if (accepted)
      QVERIFY(hub.handshake());
    else
      QVERIFY(hub.waitForDisconnect());
  }

  // Both tokens are good by themselves; only the pair is wrong, with the owner's connection token
  // next to the outsider's access token. HubTestClient::open takes a single access token, so the
  // URL is put together by hand.
  void negotiatedTokenBelongsToItsUser() {
    ServiceClient api(m_service.baseUrl());
    const QString connectionToken =
        api.request("POST", "/hubs/chat/negotiate", QJsonObject{}, m_owner.accessToken)
            .object()
            .value("connectionToken")
            .toString();
    QWebSocket socket;
    // Set up before open(), so a quick disconnect is counted too.
    QSignalSpy closed(&socket, &QWebSocket::disconnected);
    QUrl url = m_service.baseUrl();
    url.setScheme("ws");
    url.setPath("/hubs/chat");
    url.setQuery("id=" + connectionToken + "&access_token=" + m_outsider.accessToken);
    socket.open(url);
    QVERIFY(closed.wait(10000));
  }

  void joinsCheckMembership() {
    HubTestClient hub;
    QVERIFY(hub.open(m_service.baseUrl(), m_outsider.accessToken));
    QVERIFY(hub.handshake());
    // All five calls share one connection, so each refusal must also leave it usable for the next
    // call.
    QVERIFY(hub.invoke("JoinServer", {m_serverId}).contains("error"));
    QVERIFY(hub.invoke("JoinChannel", {m_channelId}).contains("error"));
    QVERIFY(hub.invoke("JoinConversation", {"00000000-0000-0000-0000-000000000000"}).contains("error"));
    QVERIFY(hub.invoke("StartTyping", {m_channelId}).contains("error"));
    // This one is about the missing argument and not membership: it must give an error completion
    // and not go unanswered.
    QVERIFY(hub.invoke("JoinServer", {}).contains("error"));
  }

  void typingReachesOthersInTheChannel() {
    ServiceClient api(m_service.baseUrl());
    const Account guest = api.registerUser("guest");
    const QString code =
        api.post("/api/servers/" + m_serverId + "/invites", QJsonObject{}, m_owner.accessToken)
            .object()
            .value("code")
            .toString();
    QCOMPARE(api.post("/api/invites/" + code + "/join", QJsonObject{}, guest.accessToken).status, 200);
    HubTestClient typer, watcher;
    QVERIFY(typer.open(m_service.baseUrl(), m_owner.accessToken) && typer.handshake());
    QVERIFY(watcher.open(m_service.baseUrl(), guest.accessToken) && watcher.handshake());
    // invoke() waits for the completion, so both clients are in the channel before StartTyping is
    // sent. Without that the event could go out before the watcher has joined.
    QVERIFY(!typer.invoke("JoinChannel", {m_channelId}).contains("error"));
    QVERIFY(!watcher.invoke("JoinChannel", {m_channelId}).contains("error"));
    QVERIFY(!typer.invoke("StartTyping", {m_channelId}).contains("error"));
    const auto typing = watcher.waitFor(1, "TypingStarted");
    QVERIFY(typing.has_value());
    QCOMPARE(typing->value("arguments").toArray().at(0).toObject().value("userId").toString(),
             m_owner.userId);
    // The sender must not get its own event. A passing run spends the whole timeout here, hence
    // 300 ms in place of the default.
    QVERIFY(!typer.waitFor(1, "TypingStarted", 300).has_value());
  }

  void presenceFollowsConnections() {
    ServiceClient api(m_service.baseUrl());
    HubTestClient watcher;
    // The watcher connects before the other user exists, so its presence events have to cover
    // members who join the server later.
    QVERIFY(watcher.open(m_service.baseUrl(), m_owner.accessToken) && watcher.handshake());
    const Account friendly = api.registerUser("friendly");
    const QString code =
        api.post("/api/servers/" + m_serverId + "/invites", QJsonObject{}, m_owner.accessToken)
            .object()
            .value("code")
            .toString();
    api.post("/api/invites/" + code + "/join", QJsonObject{}, friendly.accessToken);
    auto other = std::make_unique<HubTestClient>();
    QVERIFY(other->open(m_service.baseUrl(), friendly.accessToken) && other->handshake());
    // Consumes the online event, so the call after close() can only find a later one.
    QCOMPARE(nextStatusOf(watcher, friendly.userId), QString("online"));
    other->socket().close();
    QCOMPARE(nextStatusOf(watcher, friendly.userId), QString("offline"));
  }

  // QtHttpServer only upgrades when a handler accepts the request and writes nothing: the hub path
  // upgrades, any other path answers plain HTTP.
  void onlyTheHubPathUpgrades() {
    QWebSocket socket;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    // QWebSocket::error can name both a getter and a signal; qOverload picks the signal.
    QSignalSpy error(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
    QUrl url = m_service.baseUrl();
    url.setScheme("ws");
    url.setPath("/api/servers");
    socket.open(url);
    // The plain HTTP answer shows up as a socket error. The empty connected spy then confirms that
    // no upgrade came before it.
    QVERIFY(error.wait(10000));
    QVERIFY(connected.isEmpty());
  }

private:
  // Events about other users are read and thrown away, so they cannot be waited for afterwards.
  // The loop ends when waitFor times out, and the empty string returned then makes the caller's
  // comparison fail.
  static QString nextStatusOf(HubTestClient& hub, const QString& userId) {
    while (const auto event = hub.waitFor(1, "PresenceChanged")) {
      const QJsonObject payload = event->value("arguments").toArray().at(0).toObject();
      if (payload.value("userId").toString() == userId)
        return payload.value("status").toString();
    }
    return {};
  }

  // Lives as long as the test object, and its destructor stops the service, so no cleanup slot is
  // needed.
  ServiceProcess m_service;
  Account m_owner, m_outsider;
  QString m_serverId, m_channelId;
};

// The guiless main creates a QCoreApplication: sockets and spies get their event loop, and no
// display is needed.
QTEST_GUILESS_MAIN(HubProtocolTest)
#include "tst_hub_protocol.moc"
