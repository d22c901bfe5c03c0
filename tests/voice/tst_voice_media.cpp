#include "HubTestClient.h"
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

// Two engine clients in one room through the service's media gateway and Janus: each hears the
// other's tone, mute silences it, the gateway names the talker, and leaving is seen by the other.
class VoiceMediaTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    QVERIFY2(LiveKitEngine::shared()->isAvailable(), qPrintable(LiveKitEngine::shared()->loadError()));
    m_service.enableMedia();
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    m_api = std::make_unique<ServiceClient>(m_service.baseUrl());
    m_ada = m_api->registerUser("ada");
    m_bruno = m_api->registerUser("bruno");
    Scenario world(*m_api);
    m_server = world.createServer(m_ada);
    QCOMPARE(world.join(m_server, m_ada, m_bruno), 200);
  }

  void twoClientsHearEachOther() {
    ToneClient ada(440), bruno(660);
    for (auto [client, account] : {std::pair{&ada, &m_ada}, std::pair{&bruno, &m_bruno}}) {
      const Reply grant = m_api->post("/api/channels/" + m_server.voiceChannelId + "/voice/join",
                                      QJsonObject{}, account->accessToken);
      QCOMPARE(grant.status, 200);
      const QString failure = client->connectAndPublish(grant.object());
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    ClockFeeder feeder{&ada, &bruno};
    for (auto [listener, talker, account] :
         {std::tuple{&ada, &bruno, &m_bruno}, std::tuple{&bruno, &ada, &m_ada}}) {
      QTRY_VERIFY_WITH_TIMEOUT(listener->room.remoteParticipant(account->userId).has_value(), 20000);
      listener->room.startAudio(account->userId, TrackSource::Microphone);
    }

    // Each hears the other's tone, not its own.
    for (auto [listener, talker] : {std::pair{&ada, &bruno}, std::pair{&bruno, &ada}}) {
      QTRY_VERIFY_WITH_TIMEOUT(listener->heard->size() > 50 && rms(listener->recent()) > 1000, 20000);
      const std::vector<int16_t> block = listener->recent();
      QVERIFY2(power(block, talker->frequency) > 20 * power(block, listener->frequency),
               qPrintable(QString("%1 Hz vs %2 Hz")
                              .arg(power(block, talker->frequency))
                              .arg(power(block, listener->frequency))));
    }

    // The gateway names the talkers from Janus's audio levels; one starting keeps the other listed.
    QTRY_VERIFY_WITH_TIMEOUT(bruno.room.activeSpeakers().contains(m_ada.userId) &&
                                 bruno.room.activeSpeakers().contains(m_bruno.userId),
                             30000);

    // Mute: the others see it, and the tone stops reaching them.
    QSignalSpy muted(&bruno.room, &MediaRoom::trackMuted);
    ada.room.setMicrophoneMuted(true);
    QVERIFY(muted.wait(10000));
    QCOMPARE(muted.first().at(1).toString(), m_ada.userId);
    QTRY_VERIFY_WITH_TIMEOUT(rms(bruno.recent()) < 100 || bruno.heard->isEmpty(), 10000);
    const qsizetype before = bruno.heard->size();
    QTRY_VERIFY_WITH_TIMEOUT(bruno.heard->size() > before + 30, 10000);
    QVERIFY2(rms(bruno.recent()) < 100, qPrintable(QString::number(rms(bruno.recent()))));

    // Leaving: the other side sees the participant go.
    QSignalSpy gone(&bruno.room, &MediaRoom::participantDisconnected);
    ada.room.disconnect();
    QVERIFY(gone.wait(10000));
    QCOMPARE(gone.first().at(0).value<MediaParticipant>().identity, m_ada.userId);
    feeder.stop();
    bruno.room.disconnect();
  }

private:
  ServiceProcess m_service;
  std::unique_ptr<ServiceClient> m_api;
  Account m_ada;
  Account m_bruno;
  ServerSetup m_server;
};

QTEST_GUILESS_MAIN(VoiceMediaTest)
#include "tst_voice_media.moc"
