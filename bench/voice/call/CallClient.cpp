/*
 * Runs one signed-in voice client that a parent process drives with text lines on standard input
 * and that answers on standard output. Probes wrapped around the microphone sink and the mixer's
 * sink note when a tone starts, on the audio and engine threads, and pass each frame on. A timer
 * on the UI thread prints new onsets, the probes' atomics being all that crosses between the
 * threads. Join and leave commands start a clock, and the voice store's state decides when they
 * are answered. The client runs until it is told to quit or its input ends.
 */
#include "CallClient.h"

#include "TestClient.h"
#include "ToneOnsets.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ServerStore.h"
#include "core/state/VoiceStore.h"
#include "voice/audio/VoiceAudio.h"
#include "voice/engine/EngineMediaRoom.h"
#include "voice/engine/LiveKitEngine.h"
#include "voice/session/DeviceAudioPort.h"
#include "voice/session/VoiceService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace murmela::voice {

namespace {

qint64 nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The steady clock is the system's monotonic clock, so onsets compare across the two client processes.
// Written by one audio or engine thread, read by the UI thread.
struct OnsetProbe {
  // Touched only by the thread that feeds the probe. Just the latest onset is published through
  // the atomic, so a reader sees one time and not a queue.
  ToneOnsets detector;
  std::atomic<qint64> lastNs{0};
  void feed(const AudioFrame& frame) {
    const int n = int(frame.samples.size());
    // A negative result means that no tone starts in this frame. At 48 kHz, an onset at sample 120
    // of 480 is dated 360 samples, or 7.5 ms, before now.
    const int at = detector.feed(frame.samples.data(), n);
    // The frame's last sample is now; earlier ones are older by their distance from it.
    if (at >= 0)
      lastNs.store(nowNs() - qint64(n - at) * 1000000000 / AudioFrame::kSampleRate);
  }
};

// The published microphone as the capture stage (after noise suppression) hands it over.
class ProbedMicrophone : public MicrophoneSink {
public:
  ProbedMicrophone(std::shared_ptr<MicrophoneSink> inner, std::shared_ptr<OnsetProbe> probe) :
      m_inner(std::move(inner)), m_probe(std::move(probe)) {}
  // The probe comes first, so the onset's time holds none of the inner sink's work. The frame and
  // the inner sink's answer pass through unchanged.
  bool pushFrame(const AudioFrame& frame) override {
    m_probe->feed(frame);
    return m_inner->pushFrame(frame);
  }

private:
  std::shared_ptr<MicrophoneSink> m_inner;
  std::shared_ptr<OnsetProbe> m_probe;
};

// Remote audio as it reaches the mixer.
class ProbedMixer : public RemoteAudioSink {
public:
  ProbedMixer(std::shared_ptr<RemoteAudioSink> inner, std::shared_ptr<OnsetProbe> probe) :
      m_inner(std::move(inner)), m_probe(std::move(probe)) {}
  void remoteAudio(const QString& identity, TrackSource source, const AudioFrame& frame,
                   float gain) override {
    // The detector sees the samples without the gain applied, so the volume set for a participant
    // doesn't move the onset. It doesn't tell identities apart: the times belong to one speaker
    // only while one other member is heard.
    m_probe->feed(frame);
    m_inner->remoteAudio(identity, source, frame, gain);
  }

private:
  std::shared_ptr<RemoteAudioSink> m_inner;
  std::shared_ptr<OnsetProbe> m_probe;
};

class ProbedRoom : public EngineMediaRoom {
public:
  // Wraps the base class's own sink. The call names the base class because a plain
  // microphoneSink() would reach the override below, which returns the member still being
  // initialised.
  ProbedRoom(std::shared_ptr<OnsetProbe> probe, QObject* parent) :
      EngineMediaRoom(LiveKitEngine::shared(), parent),
      m_microphone(std::make_shared<ProbedMicrophone>(EngineMediaRoom::microphoneSink(), std::move(probe))) {}
  std::shared_ptr<MicrophoneSink> microphoneSink() const override { return m_microphone; }

private:
  std::shared_ptr<MicrophoneSink> m_microphone;
};

class ProbedAudioPort : public DeviceAudioPort {
public:
  explicit ProbedAudioPort(std::shared_ptr<OnsetProbe> probe) :
      DeviceAudioPort([]() -> LiveKitEngine* {
        // An engine that could not be loaded is handed on as null.
        LiveKitEngine* engine = LiveKitEngine::shared();
        return engine->isAvailable() ? engine : nullptr;
      }),
      m_probe(std::move(probe)) {}
  void attachRoom(MediaRoom* room) override {
    // The base class goes first, so that the sink set below is the one that stays. A null room
    // gets no sink.
    DeviceAudioPort::attachRoom(room);
    if (room)
      room->setRemoteAudioSink(std::make_shared<ProbedMixer>(audio()->remoteSink(), m_probe));
  }

private:
  std::shared_ptr<OnsetProbe> m_probe;
};

// The parent takes only lines that start with '@' and skips other output. Standard output to a
// pipe is buffered in blocks, so without the flush an answer could stay here while the parent
// waits for it.
void say(const QString& line) {
  std::printf("@%s\n", qPrintable(line));
  std::fflush(stdout);
}

// The first voice channel in the server's list, or an empty id, which is reported as a failure in
// place of "ready".
QString voiceChannelOf(ClientContext* context, const QString& serverId) {
  for (const Channel& c : context->servers()->channels(serverId))
    if (c.type == QLatin1String("voice"))
      return c.id;
  return {};
}

} // namespace

int runCallClient(const CallClientOptions& options) {
  testing::TestClient client{QUrl(options.serviceUrl)};
  if (!client.signIn(options.user) || !client.connectHub() || !client.openServer(options.serverId)) {
    say("failed sign-in");
    return 1;
  }
  ClientContext* context = client.context();
  const QString channel = voiceChannelOf(context, options.serverId);
  SettingsStore* settings = context->settings();
  settings->setMicDeviceId(options.microphone);
  settings->setOutputDeviceId(options.speakers);
  settings->setNoiseSuppressionEnabled(false);

  // Shared with the port and the room factory, so each room the factory makes feeds the same probe
  // and the timer below keeps reading the right one.
  auto captured = std::make_shared<OnsetProbe>();
  auto mixed = std::make_shared<OnsetProbe>();
  VoiceService* voice =
      VoiceService::install(context, new ProbedAudioPort(mixed),
                            [captured](QObject* parent) { return new ProbedRoom(captured, parent); });
  VoiceStore* store = context->voice();

  // Onsets go out as they are seen; the times are the taps' own.
  qint64 sentCapture = 0, sentMixer = 0;
  QTimer onsets;
  QObject::connect(&onsets, &QTimer::timeout, [&] {
    // Sent only when the time differs from the last one sent; 0 stands for no onset yet. The
    // assignment inside the call remembers it.
    if (const qint64 at = captured->lastNs.load(); at != sentCapture)
      say(QStringLiteral("capture %1").arg(sentCapture = at));
    if (const qint64 at = mixed->lastNs.load(); at != sentMixer)
      say(QStringLiteral("mixer %1").arg(sentMixer = at));
  });
  // The interval delays the report and not the time in it. The parent's bursts start a second
  // apart, so none is overwritten between two looks.
  onsets.start(20);

  // A join ends when the store says the room is joined and no longer connecting.
  QElapsedTimer joining;
  enum class Waiting { Nothing, Join, Leave } waiting = Waiting::Nothing;
  // Answers the one command that is waiting, once the store shows its result. Clearing the wait
  // first keeps later changes of the store from answering again. 123456789 ns goes out as "joined
  // 123.5", in milliseconds.
  const auto check = [&] {
    if (waiting == Waiting::Join && store->activeChannelId() == channel && !store->connecting()) {
      waiting = Waiting::Nothing;
      say(QStringLiteral("joined %1").arg(double(joining.nsecsElapsed()) / 1e6, 0, 'f', 1));
    } else if (waiting == Waiting::Leave && store->activeScope().isEmpty()) {
      waiting = Waiting::Nothing;
      say(QStringLiteral("left %1").arg(double(joining.nsecsElapsed()) / 1e6, 0, 'f', 1));
    }
  };
  QObject::connect(store, &VoiceStore::changed, check);
  // Success is left to the store's state. A failure is told at once, so that the parent doesn't
  // sit out its time limit.
  QObject::connect(voice, &VoiceService::joinFinished, [&](bool connected) {
    if (!connected && waiting == Waiting::Join) {
      waiting = Waiting::Nothing;
      say("joinfailed");
    }
  });

  // Whole lines from the parent; a read of 0 means it went away.
  QByteArray pending;
  // Commands arrive through the event loop, on the same thread as the store's signals, so the
  // waiting state needs no lock.
  QSocketNotifier commands(0, QSocketNotifier::Read);
  const auto run = [&](const QByteArray& line) {
    if (line == "join") {
      // Set before the call, with the clock, since the store may change while the call is still
      // running.
      waiting = Waiting::Join;
      joining.start();
      voice->joinVoiceChannel(channel);
      // Covers a store that is already in the wanted state and sends no further change.
      check();
    } else if (line == "leave") {
      waiting = Waiting::Leave;
      joining.start();
      voice->leaveActiveVoiceSession(false);
      check();
    } else if (line.startsWith("ns ")) {
      // Answered as soon as the setting is written; the parent allows time for it to take effect.
      settings->setNoiseSuppressionEnabled(line.endsWith('1'));
      say("ns");
    } else if (line.startsWith("apm ")) {
      settings->setEchoCancellationEnabled(line.endsWith('1'));
      settings->setAutoGainControlEnabled(line.endsWith('1'));
      say("apm");
    } else if (line == "quit") {
      QCoreApplication::quit();
    }
  };
  QObject::connect(&commands, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t got = ::read(0, buffer, sizeof buffer);
    if (got <= 0) {
      // A closed input stays readable, so the notifier would keep firing until the loop ends.
      commands.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    // A read may end within a line or hold several: "jo" waits here for "in\n", while "ns 0\napm
    // 1\n" runs two commands in order.
    pending.append(buffer, got);
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      const QByteArray line = pending.left(end).trimmed();
      pending.remove(0, end + 1);
      run(line);
    }
  });
  // Comes after the signals and the command reader are connected, as the parent sends its first
  // command on "ready".
  say(channel.isEmpty() ? QStringLiteral("failed no voice channel") : QStringLiteral("ready"));
  const int code = QCoreApplication::exec();
  // Leaves a call that is still open when the parent quits or goes away.
  voice->leaveActiveVoiceSession(false);
  return code;
}

} // namespace murmela::voice
