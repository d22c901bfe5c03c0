// Push-to-talk latency: from the moment the X server's key press reaches the process to the moment the
// voice session asks the media room to open the microphone, through the host's global-shortcut service,
// the bridge, the push-to-talk service and the session's microphone sync. The keys are pressed with
// xdotool on the desktop session's display, the room is the engine's fake, the rest is the program's own.
// Figures are printed: p50/p99 over the presses, in milliseconds.
#include "../BenchFigures.h"
#include "DemoService.h"
#include "FakeAudioPort.h"
#include "TestClient.h"
#include "app/VoiceSetup.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ServerStore.h"
#include "core/state/VoiceStore.h"
#include "desktop/PushToTalkService.h"
#include "host/shortcuts/GlobalShortcutService.h"
#include "host/shortcuts/ShortcutBackendFactory.h"
#include "voice/engine/testing/FakeMediaRoom.h"
#include "voice/session/VoiceService.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdio>

using namespace murmela;
using namespace murmela::testing;
using murmela::voice::MediaRoom;
using murmela::voice::testing::FakeAudioPort;
using murmela::voice::testing::FakeMediaRoom;

namespace {

QElapsedTimer clock_;

// The host's bridge, reduced to the global-shortcut service and its events.
class ShortcutBridge : public HostBridge {
public:
  explicit ShortcutBridge(host::GlobalShortcutService& service) : m_service(service) {
    m_service.setEventSink([this](const QString& event, const QJsonValue& payload) {
      for (const auto& [name, handler] : m_listeners.values())
        if (name == event)
          handler(payload);
    });
  }
  QFuture<HostResult> invoke(const QString&, const QJsonObject&) override {
    return readyHostResult(HostResult::failure(QStringLiteral("not here")));
  }
  QFuture<HostResult> call(const QString& service, const QString& operation,
                           const QJsonObject& args) override {
    if (service != m_service.name())
      return readyHostResult(HostResult::failure(QStringLiteral("not here")));
    return m_service.call(operation, args);
  }
  ListenerId listen(const QString& event, Listener handler) override {
    m_listeners.insert(++m_next, {event, std::move(handler)});
    return m_next;
  }
  void unlisten(ListenerId id) override { m_listeners.remove(id); }

private:
  host::GlobalShortcutService& m_service;
  QMap<ListenerId, std::pair<QString, Listener>> m_listeners;
  ListenerId m_next = 0;
};

// Notes when a key press from the X server reaches the process; installed after the service's filter, so
// it sees the event first.
class PressClock : public QAbstractNativeEventFilter {
public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type == "xcb_generic_event_t" &&
        (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_PRESS && pressedAt < 0)
      pressedAt = clock_.nsecsElapsed();
    return false;
  }
  qint64 pressedAt = -1;
};

// The fake room, noting when the session opens the microphone.
class TimedRoom : public FakeMediaRoom {
public:
  using FakeMediaRoom::FakeMediaRoom;
  void publishMicrophone() override {
    opened();
    FakeMediaRoom::publishMicrophone();
  }
  void setMicrophoneMuted(bool muted) override {
    if (!muted)
      opened();
    FakeMediaRoom::setMicrophoneMuted(muted);
  }
  qint64 openedAt = -1;

private:
  void opened() {
    if (openedAt < 0)
      openedAt = clock_.nsecsElapsed();
  }
};

bool xdotool(const QStringList& arguments) {
  return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::puts(
        "bench_ptt: needs an X display with xdotool (run inside scripts/lib/desktop-session.sh's session)");
    return 0;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  clock_.start();
  const int presses = argc > 1 ? std::max(5, QString::fromLocal8Bit(argv[1]).toInt()) : 50;

  const auto demo = DemoService::withUnreachableMedia("bench-ptt");
  DemoService& service = *demo;
  if (!service.start()) {
    std::puts("bench_ptt: the local service did not start");
    return 1;
  }
  host::GlobalShortcutService shortcuts(host::createShortcutBackend());
  ShortcutBridge bridge(shortcuts);
  TestClient client(service.baseUrl(), nullptr, &bridge);
  if (!client.signIn("ada") || !client.connectHub() || !client.openServer(service.ids().lounge)) {
    std::puts("bench_ptt: ada could not sign in");
    return 1;
  }
  ClientContext* context = client.context();
  const QString self = client.userId();
  TimedRoom* room = nullptr;
  installVoice(context, new FakeAudioPort, [self, &room](QObject* parent) -> MediaRoom* {
    room = new TimedRoom(parent);
    room->joinAs = FakeMediaRoom::participant(self, "Ada");
    return room;
  });
  QString voiceChannel;
  for (const Channel& c : context->servers()->channels(service.ids().lounge))
    if (c.type == QLatin1String("voice") && voiceChannel.isEmpty())
      voiceChannel = c.id;

  context->settings()->setVoiceActivationMode(QStringLiteral("push-to-talk"));
  context->settings()->setPushToTalkShortcut(QStringLiteral("Alt+Shift+V"));
  PushToTalkService* pushToTalk = PushToTalkService::of(context);
  pushToTalk->start();
  voice::VoiceService::of(context)->joinVoiceChannel(voiceChannel);
  if (!QTest::qWaitFor(
          [&] {
            return !pushToTalk->isSyncing() && room && room->state() == MediaRoom::State::Connected &&
                   !context->voice()->connecting();
          },
          20000) ||
      context->settings()->pushToTalkRegistrationStatus() != QLatin1String("registered")) {
    std::printf("bench_ptt: not ready (registration %s)\n",
                qPrintable(context->settings()->pushToTalkRegistrationStatus()));
    return 1;
  }
  QTest::qWait(300); // the join's own microphone step settles

  PressClock pressClock;
  app.installNativeEventFilter(&pressClock);
  QList<qint64> latencies;
  int missed = 0;
  int stuck = 0; // releases that never arrived
  for (int i = 0; i < presses; ++i) {
    pressClock.pressedAt = -1;
    room->openedAt = -1;
    xdotool({"keydown", "alt+shift+v"});
    const bool opened =
        QTest::qWaitFor([&] { return room->openedAt >= 0 && pressClock.pressedAt >= 0; }, 2000);
    xdotool({"keyup", "alt+shift+v"});
    if (!QTest::qWaitFor([&] { return !context->voice()->pushToTalkPressed(); }, 2000))
      ++stuck;
    if (opened)
      latencies << (room->openedAt - pressClock.pressedAt);
    else
      ++missed;
  }
  const auto ms = [](double ns) { return ns / 1e6; };
  std::printf("bench_ptt: %lld presses (%d missed, %d releases lost), key press -> microphone open p50 %.2f "
              "ms, p99 %.2f ms, "
              "max %.2f ms (target < 10 ms)\n",
              static_cast<long long>(latencies.size()), missed, stuck, ms(bench::percentile(latencies, 0.5)),
              ms(bench::percentile(latencies, 0.99)), ms(bench::percentile(latencies, 1.0)));
  pushToTalk->stop();
  return 0;
}
