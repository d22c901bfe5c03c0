#include "RtcTestClient.h"
#include "Scenario.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"
#include "ToneClients.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

using namespace murmela::testing;
using namespace murmela::voice;
using namespace murmela::voice::testing;

namespace {

constexpr int requestPingReq = 16, responseUpdate = 5, sourceMicrophone = 2;

// The muted flag of that participant's microphone in the next participant update that carries it, as the
// gateway sends it to everyone in the room.
std::optional<bool> nextMicrophoneMute(RtcTestClient& client, const QString& identity) {
  // Any request keeps the client from being taken for gone.
  client.send(PbWriter().message(requestPingReq, PbWriter().varint(1, 1)));
  while (const std::optional<Pb> update = client.waitFor(responseUpdate))
    for (const Pb& participant : update->messages(1))
      if (participant.string(2) == identity)
        for (const Pb& track : participant.messages(4))
          if (track.varint(9) == sourceMicrophone)
            return track.varint(4) != 0;
  return std::nullopt;
}

} // namespace

// A server voice mute as the others hear it: two engine clients through the service's media gateway and
// Janus, the muted one's client never told to mute itself, and a third participant reading the gateway's
// updates as they are sent. The gateway alone keeps the tone from the other, from the start when muted
// before joining and at once when muted mid-call, reports the microphone muted to everyone, and lets
// it through again when the mute is lifted, without a rejoin.
class MediaServerMuteTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    QVERIFY2(LiveKitEngine::shared()->isAvailable(), qPrintable(LiveKitEngine::shared()->loadError()));
    m_service.enableMedia();
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    m_api = std::make_unique<ServiceClient>(m_service.baseUrl());
    m_owner = m_api->registerUser("owner");
    m_member = m_api->registerUser("member");
    m_observer = m_api->registerUser("observer");
    Scenario world(*m_api);
    m_server = world.createServer(m_owner);
    QCOMPARE(world.join(m_server, m_owner, m_member), 200);
    QCOMPARE(world.join(m_server, m_owner, m_observer), 200);
  }

  void theGatewayHoldsAServerMutedMicrophoneBack() {
    QCOMPARE(setServerMuted(true), 204); // before joining
    RtcTestClient observer;
    const QJsonObject observerGrant = joinVoice(m_observer).object();
    QVERIFY(
        observer.open(QUrl(observerGrant.value("url").toString()), observerGrant.value("token").toString()));

    ToneClient owner(440), member(660);
    for (auto [client, account] : {std::pair{&owner, &m_owner}, std::pair{&member, &m_member}}) {
      const Reply grant = joinVoice(*account);
      QCOMPARE(grant.status, 200);
      QVERIFY(grant.object().value("canPublishMicrophone").toBool());
      const QString failure = client->connectAndPublish(grant.object());
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    ClockFeeder feeder{&owner, &member};
    for (auto [listener, talker] : {std::pair{&owner, &m_member}, std::pair{&member, &m_owner}}) {
      QTRY_VERIFY_WITH_TIMEOUT(listener->microphoneOf(talker->userId).has_value(), 20000);
      listener->room.startAudio(talker->userId, TrackSource::Microphone);
    }

    // Muted before joining: the microphone is reported muted from the first (on the wire and in the owner's
    // roster), and the owner hears none of it while the member, whose client keeps sending, hears the
    // owner over the same path for a second.
    QCOMPARE(nextMicrophoneMute(observer, m_member.userId), std::optional<bool>(true));
    QVERIFY(owner.microphoneOf(m_member.userId)->muted);
    QTRY_VERIFY_WITH_TIMEOUT(member.hearsTone(owner.frequency), 20000);
    const qsizetype heardByMember = member.heard->size();
    QTRY_VERIFY_WITH_TIMEOUT(member.heard->size() > heardByMember + 100, 10000);
    QVERIFY2(rms(owner.heardSince(0)) < 100, qPrintable(QString::number(rms(owner.heardSince(0)))));

    // Lifted: reported, and the tone reaches the owner without a rejoin.
    QCOMPARE(setServerMuted(false), 204);
    QCOMPARE(nextMicrophoneMute(observer, m_member.userId), std::optional<bool>(false));
    QTRY_VERIFY_WITH_TIMEOUT(owner.hearsTone(member.frequency), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!owner.microphoneOf(m_member.userId)->muted, 10000);

    // Muted mid-call: reported, and the tone stops and stays away; lifted again, it comes back.
    QCOMPARE(setServerMuted(true), 204);
    QCOMPARE(nextMicrophoneMute(observer, m_member.userId), std::optional<bool>(true));
    QTRY_VERIFY_WITH_TIMEOUT(rms(owner.heardSince()) < 100, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(owner.microphoneOf(m_member.userId)->muted, 10000);
    const qsizetype silentFrom = owner.heard->size();
    QTRY_VERIFY_WITH_TIMEOUT(owner.heard->size() > silentFrom + 50, 10000);
    QVERIFY2(rms(owner.heardSince(silentFrom)) < 100,
             qPrintable(QString::number(rms(owner.heardSince(silentFrom)))));
    QCOMPARE(setServerMuted(false), 204);
    QCOMPARE(nextMicrophoneMute(observer, m_member.userId), std::optional<bool>(false));
    QTRY_VERIFY_WITH_TIMEOUT(owner.hearsTone(member.frequency), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!owner.microphoneOf(m_member.userId)->muted, 10000);

    feeder.stop();
    owner.room.disconnect();
    member.room.disconnect();
  }

private:
  Reply joinVoice(const Account& who) {
    return m_api->post("/api/channels/" + m_server.voiceChannelId + "/voice/join", QJsonObject{},
                       who.accessToken);
  }

  int setServerMuted(bool muted) {
    return m_api
        ->request("PUT", "/api/servers/" + m_server.serverId + "/members/" + m_member.userId + "/mute",
                  QJsonObject{{"isMuted", muted}}, m_owner.accessToken)
        .status;
  }

  ServiceProcess m_service;
  std::unique_ptr<ServiceClient> m_api;
  Account m_owner;
  Account m_member;
  Account m_observer;
  ServerSetup m_server;
};

QTEST_GUILESS_MAIN(MediaServerMuteTest)
#include "tst_media_server_mute.moc"
