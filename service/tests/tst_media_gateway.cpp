/*
 * Starts a real service process with media enabled, then drives its media gateway from outside as
 * a voice client would, over REST, the hub and the signalling socket. A REST voice join yields a
 * grant whose URL and token open the signalling connection, on which the tests send and expect
 * numbered protobuf messages. What the gateway did behind that socket is checked by a probe
 * speaking to Janus directly. One service, one server and two accounts serve all tests, so cleanup
 * has to end both voice presences and wait until Janus has no room before the next test or data
 * row starts.
 */
#include "HubTestClient.h"
#include "RtcTestClient.h"
#include "Scenario.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocketHandshakeOptions>

using namespace murmela::testing;

namespace {

// Field numbers of the signalling protocol, as the voice engine reads and writes them.
namespace req {
constexpr int offer = 1, addTrack = 4, leave = 8, ping = 14, pingReq = 16;
}
namespace res {
// Requests and responses number their fields independently, hence the two namespaces: 1 is an
// offer going out but a join coming in, while leave happens to be 8 both ways.
constexpr int join = 1, answer = 2, update = 5, trackPublished = 6, leave = 8, pong = 18, pongResp = 20;
}
// Values of the state field (3) of a participant in an update message.
constexpr int stateActive = 2, stateDisconnected = 3;
constexpr int sourceMicrophone = 2;
constexpr int reasonParticipantRemoved = 4;

// JWT parts use the URL alphabet without padding: the 32-byte signature becomes 43 characters, not
// 44 with a trailing "=".
QByteArray base64Url(const QByteArray& data) {
  return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Builds header.payload.signature. The HMAC covers the already encoded text of the first two
// parts, not the JSON, so nothing may be re-encoded after signing. The key is a parameter so that
// a test can also sign with a wrong one.
QString signToken(const QByteArray& key, const QJsonObject& claims) {
  const QByteArray input = base64Url(R"({"alg":"HS256","typ":"JWT"})") + '.' +
                           base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
  return QString::fromLatin1(
      input + '.' + base64Url(QMessageAuthenticationCode::hash(input, key, QCryptographicHash::Sha256)));
}

// A negative expiresIn makes a token whose only defect is its age: with -5 it became valid at now
// - 10 and ran out at now - 5. The start lies 10 seconds back so that a fresh token is not refused
// as not yet valid.
QJsonObject claimsFor(const QString& identity, const QString& room, qint64 expiresIn) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  return {{"iss", "murmela-gateway"},
          {"sub", identity},
          {"name", identity},
          {"nbf", now - 10},
          {"exp", now + expiresIn},
          {"video", QJsonObject{{"room", room}, {"roomJoin", true}, {"canPublish", true}}}};
}

// Asks Janus itself, over its API with the secret, how many VideoRoom rooms exist and who sits in them;
// sitting in a room as a silent participant, it also hears what Janus announces there.
class JanusProbe {
public:
  // Connects, creates a session and attaches a VideoRoom handle, blocking until done. The order is
  // fixed, as attaching names the session. It cannot report failure itself: the ids then stay or
  // become 0, and callers have to ask ok().
  JanusProbe(quint16 port, QByteArray secret) : m_secret(std::move(secret)) {
    // The handler only stores messages, replies and announcements alike; call() and
    // waitForModeration() pick out what they need. It is connected before the socket opens, so no
    // message can precede it.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
      m_inbox.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({"janus-protocol"});
    // The spy has to exist before open(), or a quick connection could be missed.
    QSignalSpy connected(&m_socket, &QWebSocket::connected);
    m_socket.open(QNetworkRequest(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port))), options);
    if (!connected.wait(10000))
      return;
    // Janus ids can exceed 32 bits, so they are read as 64-bit numbers; toInt() would not hold
    // them. A reply without an id gives 0.
    m_session = call({{"janus", "create"}}).value("data").toObject().value("id").toVariant().toLongLong();
    m_handle = call({{"janus", "attach"}, {"session_id", m_session}, {"plugin", "janus.plugin.videoroom"}})
                   .value("data")
                   .toObject()
                   .value("id")
                   .toVariant()
                   .toLongLong();
  }
  bool ok() const { return m_handle != 0; }

  // Number of participants in each room.
  QList<int> rooms() {
    QList<int> out;
    // One request for the list, then one per room. A room that exists but is empty contributes a
    // 0, so {0} and {} differ: only {} means that Janus has no room left.
    for (const QJsonValue& room : roomIds())
      out.append(int(participants(room).size()));
    return out;
  }

  // Joins the only room there is, without publishing; false when there is not exactly one.
  bool sitIn() {
    const QJsonArray ids = roomIds();
    // With several rooms there would be no telling which one belongs to the test, so the probe
    // refuses to choose.
    if (ids.size() != 1)
      return false;
    m_room = ids.at(0);
    // Joining as a publisher but never sending an offer makes the probe a participant, which Janus
    // notifies of events in the room, while it carries no media. From here on rooms() counts the
    // probe too.
    return videoroom({{"request", "join"}, {"ptype", "publisher"}, {"room", m_room}, {"display", "probe"}})
               .value("videoroom")
               .toString() == "joined";
  }
  // The Janus id of the participant the gateway joined under that display name (its sid).
  qint64 feedOf(const QString& display) {
    // Needs sitIn() first, which sets the room. 0 stands for "nobody by that name".
    for (const QJsonValue& p : participants(m_room))
      if (p.toObject().value("display").toString() == display)
        return p.toObject().value("id").toVariant().toLongLong();
    return 0;
  }
  // Waits for Janus to announce the moderation of that feed's stream ("muted" or "unmuted"), passing
  // over other announcements.
  bool waitForModeration(qint64 feed, const QString& mid, const QString& state, int timeoutMs = 10000) {
    // The deadline covers the whole search, so unrelated announcements cannot prolong it. The
    // first moderation of this feed and mid decides: waiting for "muted" and meeting "unmuted"
    // returns false at once instead of reading on.
    QDeadlineTimer deadline(timeoutMs);
    QSignalSpy arrived(&m_socket, &QWebSocket::textMessageReceived);
    while (true) {
      // The inbox is drained before waiting because the announcement may already have come in
      // while call() was waiting for some reply. What is taken here is gone, matching or not.
      while (!m_inbox.isEmpty()) {
        const QJsonObject data = m_inbox.takeFirst().value("plugindata").toObject().value("data").toObject();
        if (data.contains("moderation") && data.value("id").toVariant().toLongLong() == feed &&
            data.value("mid").toString() == mid)
          return data.value("moderation").toString() == state;
      }
      // The remaining time may have reached 0 since the check before it, so at least 1 ms is
      // passed to wait().
      if (deadline.hasExpired() || !arrived.wait(int(std::max<qint64>(1, deadline.remainingTime()))))
        return false;
    }
  }

private:
  QJsonArray roomIds() {
    QJsonArray out;
    // Ids stay JSON values, so they go back to Janus in the form in which it gave them.
    for (const QJsonValue& room : videoroom({{"request", "list"}}).value("list").toArray())
      out.append(room.toObject().value("room"));
    return out;
  }
  QJsonArray participants(const QJsonValue& room) {
    return videoroom({{"request", "listparticipants"}, {"room", room}}).value("participants").toArray();
  }
  QJsonObject videoroom(const QJsonObject& body) {
    // The plugin's own answer sits inside plugindata.data of the Janus envelope. After an error or
    // a timeout each step yields an empty object, so callers see missing values rather than a
    // failure.
    return call({{"janus", "message"}, {"session_id", m_session}, {"handle_id", m_handle}, {"body", body}})
        .value("plugindata")
        .toObject()
        .value("data")
        .toObject();
  }
  // Sends one request and waits for its reply, matched by transaction number. Janus may first
  // acknowledge a request with an "ack" bearing the same number. For a sitIn() right after
  // construction, create, attach and list use 1 to 3 and the join uses 4: the ack for 4 is skipped
  // and the "joined" event for 4 returned. Other messages stay in the inbox for
  // waitForModeration().
  QJsonObject call(QJsonObject message) {
    const QString transaction = QString::number(++m_next);
    message.insert("transaction", transaction);
    message.insert("apisecret", QString::fromLatin1(m_secret));
    QSignalSpy arrived(&m_socket, &QWebSocket::textMessageReceived);
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // Each new message leads to another scan and restarts the 10 seconds, so the limit is on
    // silence, not on the whole call. After it an empty object is returned.
    do {
      for (qsizetype i = 0; i < m_inbox.size(); ++i)
        if (m_inbox[i].value("transaction").toString() == transaction && m_inbox[i].value("janus") != "ack")
          return m_inbox.takeAt(i);
    } while (arrived.wait(10000));
    return {};
  }

  QWebSocket m_socket;
  QByteArray m_secret;
  // Messages in order of arrival that no one has taken yet, including acks and announcements.
  QList<QJsonObject> m_inbox;
  qint64 m_session = 0;
  qint64 m_handle = 0;
  // Set by sitIn() and used by feedOf().
  QJsonValue m_room;
  int m_next = 0;
};

// The cid is the client's own name for the track. The gateway returns it in field 1 of the
// trackPublished answer, and the later offer has to carry the same cid in its msid line.
PbWriter addTrack(const QString& cid) {
  return PbWriter().message(
      req::addTrack,
      PbWriter().string(1, cid).string(2, "microphone").varint(3, 0 /* audio */).varint(8, sourceMicrophone));
}

// Waits for the hub's voice event of that user and action, passing over others.
bool waitForVoiceEvent(HubTestClient& hub, const QString& action, const QString& userId) {
  // Ends with false once waitFor() yields no further event. Both action and user have to match,
  // since a server's events concern all its members.
  while (const auto event = hub.waitFor(1, "VoiceStateChanged")) {
    const QJsonObject payload = event->value("arguments").toArray().at(0).toObject();
    if (payload.value("action").toString() == action && payload.value("userId").toString() == userId)
      return true;
  }
  return false;
}

// A publisher offer with one Opus section whose track is the given cid, as the voice engine makes it.
// Nothing will answer Janus's connectivity checks: Janus takes the stream, no media ever flows.
PbWriter microphoneOffer(const QString& cid) {
  // The connection values are made up but well formed, as a malformed offer could be rejected: the
  // fingerprint has the 32 bytes of a SHA-256, and the ICE name and password have 4 and 24
  // characters, where at least 4 and 22 are required. The mid "0" is the one by which the mute
  // test later finds this stream in Janus's announcements.
  const QString sdp =
      "v=0\r\n"
      "o=- 4611731400430051336 2 IN IP4 127.0.0.1\r\n"
      "s=-\r\n"
      "t=0 0\r\n"
      "a=group:BUNDLE 0\r\n"
      "a=msid-semantic: WMS stream\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
      "c=IN IP4 0.0.0.0\r\n"
      "a=rtcp:9 IN IP4 0.0.0.0\r\n"
      "a=ice-ufrag:abcd\r\n"
      "a=ice-pwd:abcdefghijklmnopqrstuvwx\r\n"
      "a=ice-options:trickle\r\n"
      "a=fingerprint:sha-256 "
      "12:34:56:78:9A:BC:DE:F0:12:34:56:78:9A:BC:DE:F0:12:34:56:78:9A:BC:DE:F0:12:34:56:78:9A:BC:DE:F0\r\n"
      "a=setup:actpass\r\n"
      "a=mid:0\r\n"
      "a=extmap:1 urn:ietf:params:rtp-hdrext:ssrc-audio-level\r\n"
      "a=sendonly\r\n"
      "a=msid:stream " +
      cid +
      "\r\n"
      "a=rtcp-mux\r\n"
      "a=rtpmap:111 opus/48000/2\r\n"
      "a=fmtp:111 minptime=10;useinbandfec=1\r\n"
      "a=ssrc:1001 cname:probe\r\n";
  return PbWriter().message(req::offer, PbWriter().string(1, "offer").string(2, sdp).varint(3, 1));
}

// The timestamp is an arbitrary number to recognise the answer by, as the gateway echoes it.
PbWriter pingRequest(qint64 timestamp) {
  return PbWriter().message(req::pingReq, PbWriter().varint(1, quint64(timestamp)));
}

} // namespace

// The media gateway on /rtc: who gets in, what a joined client is told, and how leaving or vanishing
// ends the voice presence. Media itself is carried by Janus and shown by the voice integration test.
class MediaGatewayTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    // The grace between a lost connection and the end of the voice presence is set to one second,
    // so the test that drops its connection need not wait long.
    m_service = std::make_unique<ServiceProcess>(QStringList{"--media-drop-grace-seconds", "1"});
    m_service->enableMedia();
    QVERIFY2(m_service->start(), qPrintable(m_service->output()));
    m_api = std::make_unique<ServiceClient>(m_service->baseUrl());
    m_owner = m_api->registerUser("owner");
    m_member = m_api->registerUser("member");
    Scenario world(*m_api);
    m_server = world.createServer(m_owner);
    QCOMPARE(world.join(m_server, m_owner, m_member), 200);

    // Derives the key the gateway checks tokens with, so that tests can sign their own. hash()
    // takes the message first and the key second: the label is the message, the master secret the
    // key. This has to match the service's derivation; otherwise the rows expecting 403 would fail
    // with 401, as their tokens would not get past the signature check.
    QFile secretFile(m_service->dataDir() + "/secret.key");
    QVERIFY(secretFile.open(QIODevice::ReadOnly));
    const QByteArray master = QByteArray::fromBase64(
        secretFile.readAll().trimmed(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    m_gatewayKey =
        QMessageAuthenticationCode::hash("murmela media gateway tokens", master, QCryptographicHash::Sha256);
  }

  // Runs after each test and each data row, also after a failed one. The mute is lifted directly
  // in the database so that a mute test that stopped halfway does not leave the member muted for
  // the next.
  void cleanup() {
    m_service->sql("UPDATE members SET is_muted = 0");
    // Either account may not be in voice at all, so the status of these calls is not looked at.
    for (const Account* a : {&m_owner, &m_member})
      m_api->post(voicePath() + "/leave", QJsonObject{}, a->accessToken);
    // Every media session is gone once its room is gone from Janus.
    JanusProbe janus(m_service->janusPort(), m_service->janusApiSecret());
    // A probe that failed to connect also reports no rooms, so without this check the comparison
    // below would pass for the wrong reason.
    QVERIFY(janus.ok());
    // The session is torn down asynchronously, so Janus is asked again until the list is empty.
    QTRY_COMPARE_WITH_TIMEOUT(janus.rooms(), QList<int>{}, 10000);
  }

  void grantPointsAtTheGateway() {
    const QJsonObject grant = joinVoice(m_owner);
    // The client is sent to the service's own host and port, not to the port of Janus.
    QCOMPARE(grant.value("url").toString(), "ws://" + m_service->baseUrl().authority());
  }

  void refusedUpgradesSetUpNoMedia_data() {
    // The statuses tell the reasons apart: 404 for an unknown path, 401 for a token that does not
    // authenticate, 403 for a genuine token used for the wrong room or by someone absent from it,
    // and 409 for a session that cannot be resumed. The token column holds a key into the table
    // built by the test.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("status");
    // Filled in by the test from the live grant: "grant" is the owner's real token.
    QTest::newRow("newer signalling path") << "/rtc/v1"
                                           << "grant" << 404;
    QTest::newRow("no token") << "/rtc"
                              << "" << 401;
    QTest::newRow("not a token") << "/rtc"
                                 << "garbage" << 401;
    QTest::newRow("signed with another key") << "/rtc"
                                             << "other-key" << 401;
    QTest::newRow("expired") << "/rtc"
                             << "expired" << 401;
    QTest::newRow("another room") << "/rtc"
                                  << "other-room" << 403;
    // The member belongs to the server but has not joined the voice channel. Signature, room and
    // expiry are all right, so absence from the channel is the only ground for refusal.
    QTest::newRow("someone not in the room") << "/rtc"
                                             << "other-identity" << 403;
    QTest::newRow("resume of an unknown session") << "/rtc?reconnect=1&sid=PA_x"
                                                  << "grant" << 409;
  }
  void refusedUpgradesSetUpNoMedia() {
    QFETCH(QString, path);
    QFETCH(QString, token);
    QFETCH(int, status);
    const QString room = "channel-" + m_server.voiceChannelId;
    // The owner joins in every row, even where the grant goes unused, so a refusal cannot stem
    // from the owner being absent from the channel.
    const QString grantToken = joinVoice(m_owner).value("token").toString();
    const QHash<QString, QString> tokens{
        {"grant", grantToken},
        {"", ""},
        {"garbage", "a.b.c"},
        {"other-key", signToken("not the gateway key", claimsFor(m_owner.userId, room, 600))},
        {"expired", signToken(m_gatewayKey, claimsFor(m_owner.userId, room, -5))},
        {"other-room",
         signToken(m_gatewayKey, claimsFor(m_owner.userId, "channel-" + m_server.textChannelId, 600))},
        {"other-identity", signToken(m_gatewayKey, claimsFor(m_member.userId, room, 600))}};
    QCOMPARE(upgradeStatus(m_service->baseUrl(), path, tokens.value(token)), status);

    JanusProbe janus(m_service->janusPort(), m_service->janusApiSecret());
    QVERIFY(janus.ok());
    // The owner has already joined over REST at this point, so the empty list also shows that a
    // grant alone creates no Janus room; one appears only with the signalling connection.
    QCOMPARE(janus.rooms(), QList<int>{});
    // The same token is let in on the plain path (the refusal was about the token, not the route).
    if (token == "grant" && status == 404)
      QCOMPARE(upgradeStatus(m_service->baseUrl(), "/rtc", grantToken), 101);
  }

  void joinResponseAndPings() {
    RtcTestClient owner;
    const QJsonObject grant = joinVoice(m_owner);
    QVERIFY(owner.open(QUrl(grant.value("url").toString()), grant.value("token").toString()));
    const std::optional<Pb> join = owner.waitFor(res::join);
    QVERIFY(join);
    // Field 1 describes the room, field 2 the joining participant and field 3 the others present,
    // of whom there are none here.
    QCOMPARE(join->message(1).string(2), "channel-" + m_server.voiceChannelId);
    QVERIFY(join->message(1).string(1).startsWith("RM_"));
    const Pb self = join->message(2);
    QVERIFY(self.string(1).startsWith("PA_"));
    QCOMPARE(self.string(2), m_owner.userId);
    QCOMPARE(self.string(9), QString("owner"));
    QVERIFY(join->messages(3).isEmpty());
    QCOMPARE(join->varint(6), 0u); // publisher first
    QVERIFY(join->varint(10) > 0); // ping_timeout
    QVERIFY(join->varint(11) > 0); // ping_interval

    JanusProbe janus(m_service->janusPort(), m_service->janusApiSecret());
    // One room with one participant: the probe has not sat in, so it does not count itself.
    QCOMPARE(janus.rooms(), QList<int>{1});

    owner.send(pingRequest(1234));
    const std::optional<Pb> pong = owner.waitFor(res::pongResp);
    QVERIFY(pong);
    QCOMPARE(pong->varint(1), 1234u);
    QVERIFY(pong->varint(2) > 0);
    // The older ping is a bare number in the request, not a nested message. It is answered by a
    // different field than the newer one, and both have to work.
    owner.send(PbWriter().varint(req::ping, 99));
    const std::optional<Pb> legacy = owner.waitFor(res::pong);
    QVERIFY(legacy);
    QCOMPARE(legacy->varint(1), 99u);
  }

  void participantsSeeEachOtherComeAndGo() {
    HubTestClient hub;
    // The hub is connected and subscribed to the server before anyone leaves, so the "left" event
    // cannot pass unseen.
    QVERIFY(hub.open(m_service->baseUrl(), m_owner.accessToken));
    QVERIFY(hub.handshake());
    QVERIFY(!hub.invoke("JoinServer", {m_server.serverId}).contains("error"));

    RtcTestClient owner;
    QJsonObject grant = joinVoice(m_owner);
    QVERIFY(owner.open(QUrl(grant.value("url").toString()), grant.value("token").toString()));
    const QString ownerSid = owner.waitFor(res::join)->message(2).string(1);

    RtcTestClient member;
    grant = joinVoice(m_member);
    QVERIFY(member.open(QUrl(grant.value("url").toString()), grant.value("token").toString()));
    const std::optional<Pb> join = member.waitFor(res::join);
    QVERIFY(join);
    // The two sides learn of each other differently: the later one finds the owner in its join
    // response, while the owner, already connected, gets an update.
    QCOMPARE(join->messages(3).size(), 1);
    QCOMPARE(join->messages(3).at(0).string(1), ownerSid);
    QCOMPARE(join->messages(3).at(0).string(2), m_owner.userId);
    const QString memberSid = join->message(2).string(1);

    const std::optional<Pb> arrived = owner.waitFor(res::update);
    QVERIFY(arrived);
    QCOMPARE(arrived->message(1).string(1), memberSid);
    QCOMPARE(arrived->message(1).string(2), m_member.userId);
    QCOMPARE(arrived->message(1).varint(3), quint64(stateActive));

    // No offer has been sent, so the track is announced and gets its id before any media is
    // negotiated.
    member.send(addTrack("local-mic"));
    const std::optional<Pb> published = member.waitFor(res::trackPublished);
    QVERIFY(published);
    QCOMPARE(published->string(1), QString("local-mic"));
    const Pb track = published->message(2);
    QVERIFY(track.string(1).startsWith("TR_"));
    QCOMPARE(track.varint(2), 0u); // audio
    QCOMPARE(track.varint(9), quint64(sourceMicrophone));

    member.send(PbWriter().message(req::leave, PbWriter().varint(2, 1 /* client initiated */)));
    const std::optional<Pb> left = owner.waitFor(res::update);
    QVERIFY(left);
    QCOMPARE(left->message(1).string(1), memberSid);
    QCOMPARE(left->message(1).varint(3), quint64(stateDisconnected));
    // Leaving the media room without a REST leave still ends the voice presence.
    QVERIFY(waitForVoiceEvent(hub, "left", m_member.userId));
    // The owner is still connected and remains, so only the member's presence was ended.
    QCOMPARE(roster(), QStringList{m_owner.userId});
  }

  void droppedConnectionEndsPresenceAfterTheGrace() {
    HubTestClient hub;
    QVERIFY(hub.open(m_service->baseUrl(), m_owner.accessToken));
    QVERIFY(hub.handshake());
    QVERIFY(!hub.invoke("JoinServer", {m_server.serverId}).contains("error"));

    RtcTestClient member;
    const QJsonObject grant = joinVoice(m_member);
    QVERIFY(member.open(QUrl(grant.value("url").toString()), grant.value("token").toString()));
    QVERIFY(member.waitFor(res::join));
    // Shows that the presence existed, without which the empty roster at the end would prove
    // nothing.
    QCOMPARE(roster(), QStringList{m_member.userId});
    // abort() drops the connection with neither a leave message nor a closing handshake, as a
    // crash or a lost network would.
    member.socket().abort();

    QVERIFY(waitForVoiceEvent(hub, "left", m_member.userId));
    QCOMPARE(roster(), QStringList{});
  }

  void restLeaveEndsTheMediaSession() {
    RtcTestClient member;
    const QJsonObject grant = joinVoice(m_member);
    QVERIFY(member.open(QUrl(grant.value("url").toString()), grant.value("token").toString()));
    QVERIFY(member.waitFor(res::join));
    QCOMPARE(m_api->post(voicePath() + "/leave", QJsonObject{}, m_member.accessToken).status, 204);
    // The client is told the reason before the gateway closes the connection, so both are expected
    // in this order.
    const std::optional<Pb> leave = member.waitFor(res::leave);
    QVERIFY(leave);
    QCOMPARE(leave->varint(2), quint64(reasonParticipantRemoved));
    QVERIFY(member.waitForDisconnect());
  }

  void withoutThePublishRightNoTrackIsPublished() {
    // The denial holds only while the grant is issued and is lifted before the client connects.
    // That no track is published afterwards shows that the gateway goes by the rights in the
    // grant, not by the channel's current overrides.
    setSpeakDenied(true);
    RtcTestClient member;
    const QJsonObject grant = joinVoice(m_member);
    setSpeakDenied(false);
    // The default is true so that a missing field fails the comparison instead of passing for a
    // refusal.
    QCOMPARE(grant.value("canPublishMicrophone").toBool(true), false);
    QVERIFY(member.open(QUrl(grant.value("url").toString()), grant.value("token").toString()));
    QVERIFY(member.waitFor(res::join));
    member.send(addTrack("local-mic"));
    // Requests are answered in order: once the pong is back, a track answer would have come.
    member.send(pingRequest(1));
    QVERIFY(member.waitFor(res::pongResp));
    QVERIFY(!member.received(res::trackPublished));
  }

  // A server mute is held by Janus, not by the member's client: the microphone stream is moderated
  // (Janus forwards none of it to anyone) from its publication on when the member was muted before
  // joining, at once when muted mid-call, and it flows again when the mute is lifted, without a rejoin.
  void serverMuteHoldsTheMicrophoneBackInJanus() {
    QCOMPARE(setServerMuted(m_member, true), 204);
    RtcTestClient member;
    const QJsonObject grant = joinVoice(m_member);
    // A server mute does not take away the right to publish; it only holds the stream back.
    QVERIFY(grant.value("canPublishMicrophone").toBool());
    QVERIFY(member.open(QUrl(grant.value("url").toString()), grant.value("token").toString()));
    const std::optional<Pb> join = member.waitFor(res::join);
    QVERIFY(join);
    const QString memberSid = join->message(2).string(1);

    JanusProbe janus(m_service->janusPort(), m_service->janusApiSecret());
    QVERIFY(janus.ok());
    // The probe has to be in the room before the offer is sent, since the first "muted"
    // announcement follows publication and would otherwise go unheard. The member has to have
    // joined before that, as the room must exist.
    QVERIFY(janus.sitIn());
    const qint64 feed = janus.feedOf(memberSid);
    QVERIFY(feed != 0);

    member.send(addTrack("local-mic"));
    QVERIFY(member.waitFor(res::trackPublished)); // the right to publish is kept
    member.send(microphoneOffer("local-mic"));
    QVERIFY(member.waitFor(res::answer));
    QVERIFY(janus.waitForModeration(feed, "0", "muted"));

    // Each change is awaited before the next is made, so every announcement is matched with the
    // request that caused it. The last one leaves the member unmuted.
    QCOMPARE(setServerMuted(m_member, false), 204);
    QVERIFY(janus.waitForModeration(feed, "0", "unmuted"));
    QCOMPARE(setServerMuted(m_member, true), 204);
    QVERIFY(janus.waitForModeration(feed, "0", "muted"));
    QCOMPARE(setServerMuted(m_member, false), 204);
    QVERIFY(janus.waitForModeration(feed, "0", "unmuted"));
  }

private:
  QString voicePath() const { return "/api/channels/" + m_server.voiceChannelId + "/voice"; }

  int setServerMuted(const Account& who, bool muted) {
    return m_api
        ->request("PUT", "/api/servers/" + m_server.serverId + "/members/" + who.userId + "/mute",
                  QJsonObject{{"isMuted", muted}}, m_owner.accessToken)
        .status;
  }

  void setSpeakDenied(bool denied) {
    // The request replaces the channel's whole list of overrides, so sending an empty one lifts
    // the denial.
    const QJsonArray overrides{QJsonObject{{"targetType", "Everyone"},
                                           {"allowPermissions", QJsonArray{}},
                                           {"denyPermissions", QJsonArray{"Speak"}}}};
    m_api->request(
        "PUT", "/api/servers/" + m_server.serverId + "/channels/" + m_server.voiceChannelId + "/permissions",
        QJsonObject{{"overrides", denied ? overrides : QJsonArray{}}}, m_owner.accessToken);
  }

  QJsonObject joinVoice(const Account& who) {
    const Reply reply = m_api->post(voicePath() + "/join", QJsonObject{}, who.accessToken);
    // A failed join is only logged; the test then fails on the missing url or token, with the
    // reason in its output.
    if (reply.status != 200)
      qWarning() << "voice join failed" << reply.status << reply.body;
    return reply.object();
  }

  QStringList roster() {
    // User ids from all voice rooms of the server in one flat list, as the owner sees them.
    QStringList out;
    for (const QJsonValue& room :
         m_api->get("/api/servers/" + m_server.serverId + "/voice-state", m_owner.accessToken).array())
      for (const QJsonValue& p : room.toObject().value("participants").toArray())
        out << p.toObject().value("userId").toString();
    return out;
  }

  // Declared before the client so that it is destroyed after it.
  std::unique_ptr<ServiceProcess> m_service;
  std::unique_ptr<ServiceClient> m_api;
  Account m_owner;
  Account m_member;
  ServerSetup m_server;
  QByteArray m_gatewayKey;
};

// The tests need an event loop for their sockets but no display. The .moc include below is
// required because the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(MediaGatewayTest)
#include "tst_media_gateway.moc"
