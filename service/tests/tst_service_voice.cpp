/*
 * Checks who may enter a voice room, what the issued media token permits, and which roster events
 * the others receive. No media server takes part: the service gets a made-up address and a signing
 * secret, and the tests verify the tokens themselves with the same secret. One server with an
 * owner and a member is set up once and shared, so each test has to leave the member able to join
 * again, and some start from the state the previous one left. The last test starts a second
 * service without media settings.
 */
#include "HubTestClient.h"
#include "Scenario.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QMessageAuthenticationCode>
#include <QTemporaryFile>
#include <QTest>

using namespace murmela::testing;

namespace {

// Used on both sides: written to the file the service reads, and as the key in verifiedClaims. If
// the two differed, every signature check would fail.
const QByteArray kMediaSecret = "media-secret-for-tests-0123456789";

// An absent event becomes an empty object, so a caller that compares a field sees an empty string
// and fails there, without touching an empty optional.
QJsonObject firstArgument(const std::optional<QJsonObject>& message) {
  return message ? message->value("arguments").toArray().at(0).toObject() : QJsonObject{};
}

// Checks the media token independently: HS256 over "header.payload" with the API secret.
QJsonObject verifiedClaims(const QString& token) {
  // A signed token has exactly three parts separated by dots: header, payload and signature. Any
  // failure in this function returns an empty object, so callers notice it when the claims they
  // expect are missing.
  const QList<QByteArray> parts = token.toLatin1().split('.');
  if (parts.size() != 3)
    return {};
  // Tokens use the URL variant of Base64, with - and _ in place of + and /, and leave out the
  // padding. The options have to say so, or such characters would be decoded wrongly.
  const auto decode = [](const QByteArray& b) {
    return QByteArray::fromBase64(b, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  };
  if (QJsonDocument::fromJson(decode(parts[0])).object().value("alg").toString() != "HS256")
    return {};
  // The signature covers the encoded text exactly as received. Decoding the JSON and encoding it
  // again could change the bytes and with them the hash, so the raw parts are joined instead.
  const QByteArray expected =
      QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], kMediaSecret, QCryptographicHash::Sha256);
  if (decode(parts[2]) != expected)
    return {};
  return QJsonDocument::fromJson(decode(parts[1])).object();
}

// Keeps order and duplicates, so comparing with a list of one id also proves that nobody else is
// present and that the user is not listed twice.
QStringList ids(const QJsonArray& participants) {
  QStringList out;
  for (const QJsonValue& p : participants)
    out << p.toObject().value("userId").toString();
  return out;
}

} // namespace

// Voice grants, rosters and their events for server channels and conversation calls.
class ServiceVoiceTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    // A QTemporaryFile has no file name until it is opened, so this must come before the service
    // arguments are put together.
    QVERIFY(m_secretFile.open());
    // The file ends with a newline that is not part of the key. Tokens are verified with the bare
    // secret, so the service has to leave the newline out when it reads the file.
    m_secretFile.write(kMediaSecret + "\n");
    // Without the flush the bytes could still sit in this process's buffer when the service opens
    // the file.
    m_secretFile.flush();
    // Created here and not as a plain member, because its arguments include the secret file's
    // name. A grace period of 0 seconds lets the test of a closed hub see the member leave without
    // a long wait.
    m_service = std::make_unique<ServiceProcess>(
        QStringList{"--media-url", "wss://media.example.test", "--media-api-key", "devkey",
                    "--media-api-secret-file", m_secretFile.fileName(), "--voice-grace-seconds", "0"});
    QVERIFY2(m_service->start(), qPrintable(m_service->output()));
    m_api = std::make_unique<ServiceClient>(m_service->baseUrl());
    m_owner = m_api->registerUser("owner");
    m_member = m_api->registerUser("member");
    Scenario world(*m_api);
    m_server = world.createServer(m_owner);
    QCOMPARE(world.join(m_server, m_owner, m_member), 200);
  }

  // Follows one member through join, changes of the microphone right, and leave, while the owner
  // watches. The grant, its token, the pushed event and the voice state read over HTTP must all
  // tell the same story.
  void channelJoinGrantsATokenAndAnnouncesTheRoster() {
    HubTestClient ownerHub;
    QVERIFY(ownerHub.open(m_service->baseUrl(), m_owner.accessToken));
    QVERIFY(ownerHub.handshake());
    // The owner's hub joins the server before the member enters voice, so it is already listening
    // when the roster event is sent.
    QVERIFY(!ownerHub.invoke("JoinServer", {m_server.serverId}).contains("error"));

    const QString channel = "/api/channels/" + m_server.voiceChannelId + "/voice";
    const Reply joined = m_api->post(channel + "/join", QJsonObject{}, m_member.accessToken);
    QCOMPARE(joined.status, 200);
    const QJsonObject grant = joined.object();
    QCOMPARE(grant.value("url").toString(), QString("wss://media.example.test"));
    QVERIFY(grant.value("canPublishMicrophone").toBool());
    // The list in the grant already includes the user who is joining, so the client need not add
    // itself.
    QCOMPARE(ids(grant.value("participants").toArray()), QStringList{m_member.userId});
    const QJsonObject claims = verifiedClaims(grant.value("token").toString());
    QCOMPARE(claims.value("sub").toString(), m_member.userId);
    QCOMPARE(claims.value("iss").toString(), QString("devkey"));
    QCOMPARE(claims.value("name").toString(), QString("member"));
    // Expiry is given in seconds since the epoch, the same unit as the clock it is compared with.
    // toInteger() reads it as a 64-bit value.
    QVERIFY(claims.value("exp").toInteger() > QDateTime::currentSecsSinceEpoch());
    const QJsonObject video = claims.value("video").toObject();
    // The room name is a prefix plus the channel id. Conversation calls use "conversation-"
    // instead, which keeps the two kinds of room apart.
    QCOMPARE(video.value("room").toString(), "channel-" + m_server.voiceChannelId);
    QVERIFY(video.value("roomJoin").toBool() && video.value("canPublish").toBool());
    QVERIFY(video.value("canPublishSources").toArray().contains("microphone"));

    const QJsonObject event = firstArgument(ownerHub.waitFor(1, "VoiceStateChanged"));
    QCOMPARE(event.value("action").toString(), QString("joined"));
    QCOMPARE(event.value("channelId").toString(), m_server.voiceChannelId);
    QCOMPARE(event.value("userId").toString(), m_member.userId);
    const QJsonArray state =
        m_api->get("/api/servers/" + m_server.serverId + "/voice-state", m_owner.accessToken).array();
    QCOMPARE(state.size(), 1);
    QCOMPARE(ids(state.at(0).toObject().value("participants").toArray()), QStringList{m_member.userId});

    // The microphone right of a join, as the grant states it and as its token holds it.
    const auto microphoneRight = [&] {
      // Joins again although the member is already in the channel, because the right is settled
      // when a grant is issued. Both places are returned, since a client could read false in the
      // grant and still hold a token that lets it publish.
      const QJsonObject g = m_api->post(channel + "/join", QJsonObject{}, m_member.accessToken).object();
      const bool inToken = verifiedClaims(g.value("token").toString())
                               .value("video")
                               .toObject()
                               .value("canPublishSources")
                               .toArray()
                               .contains("microphone");
      return QPair<bool, bool>{g.value("canPublishMicrophone").toBool(), inToken};
    };
    const QPair<bool, bool> withheld{false, false};
    // Without the Speak permission a member may listen but not speak.
    const QString perms =
        "/api/servers/" + m_server.serverId + "/channels/" + m_server.voiceChannelId + "/permissions";
    const QJsonArray denySpeak{QJsonObject{{"targetType", "Everyone"},
                                           {"allowPermissions", QJsonArray{}},
                                           {"denyPermissions", QJsonArray{"Speak"}}}};
    QCOMPARE(m_api->request("PUT", perms, QJsonObject{{"overrides", denySpeak}}, m_owner.accessToken).status,
             204);
    QCOMPARE(microphoneRight(), withheld);
    // An empty list replaces the previous overrides and so removes the denial. It has to go before
    // the mute is tested, or the right would be withheld for the wrong reason.
    m_api->request("PUT", perms, QJsonObject{{"overrides", QJsonArray{}}}, m_owner.accessToken);
    // An external media server cannot be told of a server mute mid-call: there the mute withholds the
    // right at join (our gateway keeps it and holds the microphone back itself).
    const QString mute = "/api/servers/" + m_server.serverId + "/members/" + m_member.userId + "/mute";
    QCOMPARE(m_api->request("PUT", mute, QJsonObject{{"isMuted", true}}, m_owner.accessToken).status, 204);
    QCOMPARE(microphoneRight(), withheld);
    QCOMPARE(m_api->request("PUT", mute, QJsonObject{{"isMuted", false}}, m_owner.accessToken).status, 204);
    // With the denial cleared and the mute lifted, both values return to true. This also confirms
    // that the removal of the overrides took effect.
    QCOMPARE(microphoneRight(), (QPair<bool, bool>{true, true}));

    QCOMPARE(m_api->post(channel + "/leave", QJsonObject{}, m_member.accessToken).status, 204);
    // The next event must be the leave, although microphoneRight has joined three more times since
    // the first one: joining a channel one is already in is not announced again.
    QCOMPARE(firstArgument(ownerHub.waitFor(1, "VoiceStateChanged")).value("action").toString(),
             QString("left"));
    QVERIFY(m_api->get("/api/servers/" + m_server.serverId + "/voice-state", m_owner.accessToken)
                .array()
                .isEmpty());
    QCOMPARE(m_api->post(channel + "/leave", QJsonObject{}, m_member.accessToken).status, 204); // idempotent
  }

  // The marker {text} is replaced in refusals() with the id of the shared server's text channel.
  // Rows without the marker pass through unchanged, so one test body serves all three.
  void refusals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("text channel") << "/api/channels/{text}/voice/join" << 400 << "voice.channel_type_invalid";
    QTest::newRow("unknown channel") << "/api/channels/00000000-0000-0000-0000-000000000000/voice/join" << 404
                                     << "voice.channel_not_found";
    QTest::newRow("unknown conversation")
        << "/api/conversations/00000000-0000-0000-0000-000000000000/voice/join" << 404
        << "voice.conversation_not_found";
  }
  void refusals() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, code);
    const Reply r =
        m_api->post(path.replace("{text}", m_server.textChannelId), QJsonObject{}, m_member.accessToken);
    QCOMPARE(r.status, status);
    QCOMPARE(r.code(), code);
  }

  // A timeout works in two steps: it removes a member who is in voice at that moment, and it
  // refuses new joins while it lasts.
  void timeoutTakesTheMemberOutAndKeepsThemOut() {
    HubTestClient ownerHub;
    QVERIFY(ownerHub.open(m_service->baseUrl(), m_owner.accessToken));
    QVERIFY(ownerHub.handshake());
    ownerHub.invoke("JoinServer", {m_server.serverId});
    QCOMPARE(m_api
                 ->post("/api/channels/" + m_server.voiceChannelId + "/voice/join", QJsonObject{},
                        m_member.accessToken)
                 .status,
             200);
    // Takes the event of the join, so that the next one read is the one caused by the timeout.
    QVERIFY(ownerHub.waitFor(1, "VoiceStateChanged"));
    const QString timeout = "/api/servers/" + m_server.serverId + "/members/" + m_member.userId + "/timeout";
    QCOMPARE(m_api->request("PUT", timeout, QJsonObject{{"durationMinutes", 10}}, m_owner.accessToken).status,
             204);
    QCOMPARE(firstArgument(ownerHub.waitFor(1, "VoiceStateChanged")).value("action").toString(),
             QString("left"));
    const Reply refused = m_api->post("/api/channels/" + m_server.voiceChannelId + "/voice/join",
                                      QJsonObject{}, m_member.accessToken);
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.code(), QString("voice.join_blocked_by_timeout"));
    // Lifted again because the member is shared: the tests that follow need the same account to
    // join voice.
    m_api->request("DELETE", timeout, QJsonValue::Undefined, m_owner.accessToken);
  }

  // Starts with the member outside voice, which the timeout test before it ensures; the first move
  // must fail for exactly that reason.
  void moveAsksTheMemberToRejoin() {
    const QString other = m_api
                              ->post("/api/servers/" + m_server.serverId + "/channels",
                                     QJsonObject{{"name", "Stage"}, {"type", "voice"}}, m_owner.accessToken)
                              .object()
                              .value("id")
                              .toString();
    const QString move =
        "/api/servers/" + m_server.serverId + "/members/" + m_member.userId + "/voice-channel";
    QCOMPARE(m_api->request("PUT", move, QJsonObject{{"channelId", other}}, m_owner.accessToken).code(),
             QString("moderation.move_target_member_not_in_voice"));
    HubTestClient memberHub;
    QVERIFY(memberHub.open(m_service->baseUrl(), m_member.accessToken));
    QVERIFY(memberHub.handshake());
    // Now that the member is in voice, the refusals that follow can no longer come from absence:
    // first the target is a text channel, then the caller is the member and not the owner.
    m_api->post("/api/channels/" + m_server.voiceChannelId + "/voice/join", QJsonObject{},
                m_member.accessToken);
    QCOMPARE(
        m_api->request("PUT", move, QJsonObject{{"channelId", m_server.textChannelId}}, m_owner.accessToken)
            .code(),
        QString("moderation.move_target_channel_invalid"));
    QCOMPARE(m_api->request("PUT", move, QJsonObject{{"channelId", other}}, m_member.accessToken).status,
             403);
    QCOMPARE(m_api->request("PUT", move, QJsonObject{{"channelId", other}}, m_owner.accessToken).status, 204);
    // The service does not move anyone by itself. It sends the member both channel ids, and the
    // member stays in the old room until their client joins the new one.
    const QJsonObject request = firstArgument(memberHub.waitFor(1, "VoiceChannelMoveRequested"));
    QCOMPARE(request.value("fromChannelId").toString(), m_server.voiceChannelId);
    QCOMPARE(request.value("toChannelId").toString(), other);

    // Rejoining elsewhere leaves the old room; a closed hub takes the member out after the grace period.
    HubTestClient ownerHub;
    // Opened only after the member's first join, so that join is not among its events and the
    // first one it reads belongs to the change of rooms.
    QVERIFY(ownerHub.open(m_service->baseUrl(), m_owner.accessToken));
    QVERIFY(ownerHub.handshake());
    ownerHub.invoke("JoinServer", {m_server.serverId});
    m_api->post("/api/channels/" + other + "/voice/join", QJsonObject{}, m_member.accessToken);
    // One join in another channel produces two events in a fixed order: first the leave from the
    // old room, then the join in the new one. A user is thus never shown in both.
    const QJsonObject left = firstArgument(ownerHub.waitFor(1, "VoiceStateChanged"));
    QCOMPARE(left.value("action").toString(), QString("left"));
    QCOMPARE(left.value("channelId").toString(), m_server.voiceChannelId);
    QCOMPARE(firstArgument(ownerHub.waitFor(1, "VoiceStateChanged")).value("channelId").toString(), other);
    // The member never calls leave here. Closing their hub is enough, and with a grace period of 0
    // the service announces the departure soon afterwards.
    memberHub.socket().close();
    const QJsonObject gone = firstArgument(ownerHub.waitFor(1, "VoiceStateChanged"));
    QCOMPARE(gone.value("action").toString(), QString("left"));
    QCOMPARE(gone.value("userId").toString(), m_member.userId);
  }

  // Runs a call in a direct conversation, from the owner's join and ping to a block that is set
  // while the owner is still in the call.
  void conversationCallsPingAndRespectBlocks() {
    Scenario(*m_api).befriend(m_owner, m_member);
    const QString id =
        m_api->post("/api/conversations/direct/" + m_member.userId, QJsonObject{}, m_owner.accessToken)
            .object()
            .value("id")
            .toString();
    const QString base = "/api/conversations/" + id + "/voice";
    HubTestClient memberHub;
    QVERIFY(memberHub.open(m_service->baseUrl(), m_member.accessToken));
    QVERIFY(memberHub.handshake());

    const QJsonObject grant = m_api->post(base + "/join", QJsonObject{}, m_owner.accessToken).object();
    QCOMPARE(
        verifiedClaims(grant.value("token").toString()).value("video").toObject().value("room").toString(),
        "conversation-" + id);
    QCOMPARE(firstArgument(memberHub.waitFor(1, "ConversationVoiceStateChanged")).value("action").toString(),
             QString("joined"));
    QCOMPARE(ids(m_api->get(base + "/participants", m_member.accessToken).array()),
             QStringList{m_owner.userId});

    QCOMPARE(m_api->post(base + "/ping", QJsonObject{}, m_owner.accessToken).status, 204);
    const QJsonObject ping = firstArgument(memberHub.waitFor(1, "ConversationVoicePingReceived"));
    QCOMPARE(ping.value("actorUserId").toString(), m_owner.userId);
    // A direct conversation has no name of its own here, so the member is shown the other person's
    // name, which is "owner".
    QCOMPARE(ping.value("conversationName").toString(), QString("owner"));
    // The ping arrives twice in different forms: as a live event for ringing, and as an entry in
    // the notification centre.
    QCOMPARE(firstArgument(memberHub.waitFor(1, "NotificationCreated")).value("type").toString(),
             QString("conversation_voice_ping"));

    // The member sets the block and is then refused as well, so a block closes the call to both
    // sides and not only to the blocked user.
    m_api->post("/api/friends/blocks", QJsonObject{{"targetUserId", m_owner.userId}}, m_member.accessToken);
    const Reply blocked = m_api->post(base + "/join", QJsonObject{}, m_member.accessToken);
    QCOMPARE(blocked.status, 403);
    QCOMPARE(blocked.code(), QString("voice.conversation_call_blocked"));
    // Leaving has to remain possible despite the block, or the owner would be stuck in the roster.
    QCOMPARE(m_api->post(base + "/leave", QJsonObject{}, m_owner.accessToken).status, 204);
    QVERIFY(m_api->get(base + "/participants", m_owner.accessToken).array().isEmpty());
  }

  // Without media settings the rest of the service must still work: registering and creating a
  // server succeed, and only the join answers 503.
  void withoutAMediaServerJoinsAnswerAClearCode() {
    ServiceProcess bare;
    QVERIFY2(bare.start(), qPrintable(bare.output()));
    ServiceClient api(bare.baseUrl());
    const Account user = api.registerUser("lonely");
    const ServerSetup server = Scenario(api).createServer(user);
    const Reply r =
        api.post("/api/channels/" + server.voiceChannelId + "/voice/join", QJsonObject{}, user.accessToken);
    QCOMPARE(r.status, 503);
    QCOMPARE(r.code(), QString("voice.media_unavailable"));
    // The refused join must not leave a trace, or the member would appear in a room they never
    // entered.
    QVERIFY(api.get("/api/servers/" + server.serverId + "/voice-state", user.accessToken).array().isEmpty());
  }

private:
  // Declared first so that it is destroyed last: a QTemporaryFile deletes its file when it goes,
  // and the service was given that file's name.
  QTemporaryFile m_secretFile;
  std::unique_ptr<ServiceProcess> m_service;
  std::unique_ptr<ServiceClient> m_api;
  Account m_owner, m_member;
  ServerSetup m_server;
};

QTEST_GUILESS_MAIN(ServiceVoiceTest)
#include "tst_service_voice.moc"
