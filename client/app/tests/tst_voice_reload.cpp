// What a reload of the client layer keeps of voice: the window's session storage names the room to rejoin,
// and the local storage the leaves the service has not heard yet. Two client layers in a row against the
// local service, the second built as a reload builds it.
#include "DemoService.h"
#include "FakeAudioPort.h"
#include "app/VoiceSetup.h"
#include "core/state/ServerStore.h"
#include "core/state/VoiceStore.h"
#include "core/storage/LocalStorage.h"
#include "core/storage/SessionStorage.h"
#include "core/storage/VoiceResume.h"
#include "shell/Navigation.h"
#include "voice/engine/testing/FakeMediaRoom.h"
#include "voice/session/VoiceService.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::testing;
using namespace murmela::voice;
using murmela::voice::testing::FakeAudioPort;
using murmela::voice::testing::FakeMediaRoom;

namespace {

// A client layer as the app builds it, on fake devices and rooms that join at once.
std::unique_ptr<TestClient> layer(const DemoService& service, SessionStorage* window, QString* quiet) {
  auto client = std::make_unique<TestClient>(service.baseUrl(), window);
  if (!client->signIn("ada") || !client->connectHub() || !client->openServer(service.ids().lounge))
    return nullptr;
  const QString self = client->userId();
  installVoice(client->context(), new FakeAudioPort, [self](QObject* parent) -> MediaRoom* {
    auto* room = new FakeMediaRoom(parent);
    room->joinAs = FakeMediaRoom::participant(self, "Ada");
    return room;
  });
  for (const Channel& c : client->context()->servers()->channels(service.ids().lounge))
    if (c.type == QLatin1String("voice"))
      *quiet = c.id;
  return client;
}

} // namespace

class VoiceReloadTest : public QObject {
  Q_OBJECT

  std::unique_ptr<DemoService> m_service;

private Q_SLOTS:
  void initTestCase() {
    m_service = DemoService::withUnreachableMedia("voice-reload-test");
    QVERIFY(m_service->start());
  }

  void aReloadRejoinsTheRoomItWasIn() {
    SessionStorage window;
    QString quiet;
    auto first = layer(*m_service, &window, &quiet);
    QVERIFY(first && !quiet.isEmpty());
    VoiceService::of(first->context())->joinVoiceChannel(quiet);
    QTRY_VERIFY(first->context()->voice()->activeChannelId() == quiet &&
                !first->context()->voice()->connecting());
    first.reset(); // the layer goes, the window stays

    auto second = layer(*m_service, &window, &quiet);
    QVERIFY(second);
    const ApiCall<bool> resumed =
        Navigation::of(second->context())->resumeVoiceSession(second->context()->servers()->servers(), {});
    QVERIFY(await(resumed) && resumed.value().value_or(false));
    QTRY_VERIFY(second->context()->voice()->activeChannelId() == quiet &&
                !second->context()->voice()->connecting());
    QCOMPARE(second->network().count("POST", "/api/channels/" + quiet + "/voice/join"), 1);

    // Leaving ends the record: the next reload rejoins nothing.
    VoiceService::of(second->context())->leaveVoiceChannel();
    QVERIFY(!readVoiceResume(&window));
  }

  void aLeaveTheServiceMissedGoesOutWhenTheNextLayerStarts() {
    SessionStorage window;
    QString quiet;
    auto first = layer(*m_service, &window, &quiet);
    QVERIFY(first);
    const QString leavePath = "/api/channels/" + quiet + "/voice/leave";
    VoiceService::of(first->context())->joinVoiceChannel(quiet);
    QTRY_VERIFY(first->context()->voice()->activeChannelId() == quiet &&
                !first->context()->voice()->connecting());
    first->network().failingPath = leavePath;
    first->network().failing = true;
    VoiceService::of(first->context())->leaveVoiceChannel();
    QTRY_COMPARE(VoiceService::of(first->context())->pendingLeaves()->entries().size(), 1);
    // The client's folder goes with it: keep its local storage as the disk would.
    QTemporaryDir disk;
    const QString storage = disk.filePath("local-storage.json");
    QVERIFY(QFile::copy(first->context()->localStorage()->filePath(), storage));
    first.reset();

    // The next layer of this user reads the same local storage.
    ClientContext::Options options;
    options.storagePath = storage;
    MemoryCredentialStore credentials;
    options.credentials = &credentials;
    options.serviceBaseUrl = m_service->baseUrl();
    TestNetwork network;
    options.network = &network;
    ClientContext next(options, nullptr);
    QVERIFY(signIn(&next, "ada"));
    installVoice(&next, new FakeAudioPort,
                 [](QObject* parent) -> MediaRoom* { return new FakeMediaRoom(parent); });
    QTRY_COMPARE(network.count("POST", leavePath), 1);
    QTRY_VERIFY(VoiceService::of(&next)->pendingLeaves()->entries().isEmpty());
  }
};

QTEST_MAIN(VoiceReloadTest)
#include "tst_voice_reload.moc"
