// One engine client's CPU while publishing and receiving for 30 s, and a tone's mouth-to-ear latency
// through the service's media gateway and Janus on loopback. Figures are printed, never asserted.
#include "Scenario.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"
#include "voice/engine/EngineMediaRoom.h"
#include "voice/engine/LiveKitEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace murmela::testing;
using namespace murmela::voice;

namespace {

// User and system time of this whole process, every thread included but no child process. The
// counter only grows, so callers subtract two readings.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds per thread name (threads of the same name added up), from /proc: where the time goes.
std::map<std::string, double> cpuByThread() {
  std::map<std::string, double> out;
  // The kernel counts the times in stat in clock ticks, so they are divided by ticks per second
  // below.
  const double tick = double(sysconf(_SC_CLK_TCK));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream statFile(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // A thread name may itself hold spaces or parentheses, so it runs from the first opening one
    // to the last closing one. Splitting the whole line at spaces would shift the fields for such
    // a name.
    const size_t open = stat.find('('), close = stat.rfind(')');
    // A thread can end between the directory listing and the read. Its text is then empty, and the
    // thread is skipped.
    if (open == std::string::npos || close == std::string::npos)
      continue;
    std::string name = stat.substr(open + 1, close - open - 1);
    // Numbered threads of one pool are added up under one name: "worker3" and "worker12" both
    // count as "worker".
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
      name.pop_back();
    // Skipping the closing parenthesis and the space makes values[0] field 3, so field n is
    // values[n - 3]: utime at 11 and stime at 12.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    std::vector<std::string> values;
    while (fields >> field)
      values.push_back(field);
    // After the name: state is field 3 of stat, utime 14 and stime 15.
    if (values.size() > 12)
      out[name] += (std::stod(values[11]) + std::stod(values[12])) / tick;
  }
  return out;
}

// An empty frame gives 0 instead of a division by zero, so it never counts as a heard burst.
double rms(const AudioFrame& frame) {
  double sum = 0;
  for (int16_t x : frame.samples)
    sum += double(x) * x;
  return frame.samples.empty() ? 0 : std::sqrt(sum / double(frame.samples.size()));
}

// Asks the service for a grant, connects the room with it and publishes the microphone; true only
// once the track is published. Each spy is made before the call that leads to its signal, so a
// signal sent at once is not missed. The two waits run the event loop, for up to 20 s each.
bool join(ServiceClient& api, const QString& channelId, const Account& who, MediaRoom& room) {
  const Reply grant = api.post("/api/channels/" + channelId + "/voice/join", QJsonObject{}, who.accessToken);
  if (grant.status != 200)
    return false;
  QSignalSpy connected(&room, &MediaRoom::connected);
  room.connect(grant.object().value("url").toString(), grant.object().value("token").toString());
  if (!connected.wait(20000))
    return false;
  QSignalSpy published(&room, &MediaRoom::localTrackPublished);
  room.publishMicrophone();
  return published.wait(20000);
}

// Remote audio handed to a function, on the engine's threads.
struct FunctionSink : RemoteAudioSink {
  explicit FunctionSink(std::function<void(const AudioFrame&)> f) : onFrame(std::move(f)) {}
  void remoteAudio(const QString&, TrackSource, const AudioFrame& frame, float) override { onFrame(frame); }
  std::function<void(const AudioFrame&)> onFrame;
};

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!LiveKitEngine::shared()->isAvailable()) {
    std::printf("voice engine unavailable: %s\n", qPrintable(LiveKitEngine::shared()->loadError()));
    return 1;
  }
  ServiceProcess service;
  service.enableMedia();
  if (!service.start()) {
    std::printf("the service did not start\n");
    return 1;
  }
  ServiceClient api(service.baseUrl());
  const Account ada = api.registerUser("ada");
  const Account bruno = api.registerUser("bruno");
  Scenario world(api);
  const ServerSetup server = world.createServer(ada);
  world.join(server, ada, bruno);

  EngineMediaRoom talker(LiveKitEngine::shared());
  EngineMediaRoom listener(LiveKitEngine::shared());
  if (!join(api, server.voiceChannelId, ada, talker) || !join(api, server.voiceChannelId, bruno, listener)) {
    std::printf("the clients did not join\n");
    return 1;
  }
  // Audio is started for a participant by user id, so both sides first get up to 20 s to see each
  // other.
  QElapsedTimer waited;
  waited.start();
  while (!(listener.remoteParticipant(ada.userId) && talker.remoteParticipant(bruno.userId)) &&
         waited.elapsed() < 20000)
    QTest::qWait(50);
  listener.startAudio(ada.userId, TrackSource::Microphone);
  talker.startAudio(bruno.userId, TrackSource::Microphone);

  // The talker sends a 50 ms burst of 440 Hz every second and silence between; the listener sends a
  // steady low tone so that both clients publish and receive all the time.
  QElapsedTimer clock;
  clock.start();
  // The feeder runs here, the listener's frames arrive on the engine's threads.
  std::mutex burstMutex;
  // The burst being timed: -1 until the first one is sent. Starting with burstHeard true lets the
  // first tick set a start time. The mutex guards both fields and the list of latencies.
  qint64 burstStartedMs = -1;
  bool burstHeard = true;
  std::vector<double> latencies;
  int tick = 0;
  double phaseA = 0, phaseB = 0;
  QTimer feeder;
  // Qt's default coarse timer may be some percent off its interval, and here every timeout has to
  // deliver 10 ms of sound.
  feeder.setTimerType(Qt::PreciseTimer);
  feeder.setInterval(10);
  QObject::connect(&feeder, &QTimer::timeout, [&] {
    AudioFrame a, b;
    a.samples.resize(AudioFrame::kSamplesPer10Ms);
    b.samples.resize(AudioFrame::kSamplesPer10Ms);
    // 100 ticks of 10 ms make the one-second period; ticks 0 to 4 of it are the 50 ms burst.
    const bool inBurst = tick % 100 < 5;
    std::unique_lock lock(burstMutex);
    // A new start is taken only after the last burst was heard. A burst sent at 5000 ms and heard
    // at 6200 ms thus counts as 1200 ms, not as 200 ms from the burst sent in between.
    if (tick % 100 == 0 && burstHeard) {
      burstStartedMs = clock.elapsed();
      burstHeard = false;
    }
    // Released before the samples are made and pushed, so that the engine's threads don't wait for
    // that work in the sink.
    lock.unlock();
    for (int i = 0; i < AudioFrame::kSamplesPer10Ms; ++i) {
      a.samples[i] = inBurst ? int16_t(12000 * std::sin(phaseA)) : 0;
      b.samples[i] = int16_t(3000 * std::sin(phaseB));
      // Both phases run on from frame to frame, through the silence too, so the tones have no jump
      // at frame edges.
      phaseA += 2 * std::numbers::pi * 440 / AudioFrame::kSampleRate;
      phaseB += 2 * std::numbers::pi * 220 / AudioFrame::kSampleRate;
    }
    talker.pushMicrophoneFrame(a);
    listener.pushMicrophoneFrame(b);
    ++tick;
  });
  listener.setRemoteAudioSink(std::make_shared<FunctionSink>([&](const AudioFrame& f) {
    std::lock_guard lock(burstMutex);
    // Only the first loud frame after a start is timed; the rest of that burst finds burstHeard
    // set. As sent, a full frame of the tone has an RMS of about 12000 / 1.414 = 8485, far above
    // the 2000 asked for here, while silence stays far below it.
    if (!burstHeard && burstStartedMs >= 0 && rms(f) > 2000) {
      latencies.push_back(double(clock.elapsed() - burstStartedMs));
      burstHeard = true;
    }
  }));
  feeder.start();
  // Let the connections settle before measuring.
  QTest::qWait(3000);
  {
    // Drops the latencies from the settling time only. A burst still on its way keeps its start
    // and is counted when it arrives.
    std::lock_guard lock(burstMutex);
    latencies.clear();
  }
  const double cpuBefore = cpuSeconds();
  const auto threadsBefore = cpuByThread();
  const qint64 wallBefore = clock.elapsed();
  QTest::qWait(30000);
  const double cpu = cpuSeconds() - cpuBefore;
  auto threads = cpuByThread();
  // Turns the totals into the use within the window. A name that first appeared during the window
  // counts from 0; a thread that ended before the second reading is not in it, so the names need
  // not add up to the process total.
  for (auto& [name, seconds] : threads)
    seconds -= threadsBefore.count(name) ? threadsBefore.at(name) : 0;
  const double wall = double(clock.elapsed() - wallBefore) / 1000;
  feeder.stop();
  // The sink's function refers to locals declared after the listener, which are destroyed before
  // it, so the sink is taken off while they still exist.
  listener.setRemoteAudioSink(nullptr);

  std::lock_guard lock(burstMutex);
  std::sort(latencies.begin(), latencies.end());
  // The value at a rank rounded down, from the sorted list: with 30 latencies, 0.95 * 29 = 27.55
  // picks index 27. Without any latency it gives -1.
  const auto at = [&](double q) {
    return latencies.empty() ? -1.0 : latencies[size_t(q * (latencies.size() - 1))];
  };
  std::printf("voice: two engine clients in one process, publishing and receiving for %.1f s\n", wall);
  // Both clients live in this process, so one client is taken as half: 1.5 s of CPU over 30 s is 5
  // % in total and 2.5 % per client.
  std::printf("  cpu per client: %.2f %% of one core (process total %.2f %%)\n", 100 * cpu / wall / 2,
              100 * cpu / wall);
  std::printf("  mouth-to-ear latency over %zu bursts: median %.0f ms, p95 %.0f ms, max %.0f ms\n",
              latencies.size(), at(0.5), at(0.95), at(1.0));
  // The main thread is ours (frames in and out); the rest belong to the engine.
  std::vector<std::pair<double, std::string>> busiest;
  for (const auto& [name, seconds] : threads)
    busiest.emplace_back(seconds, name);
  // Pairs compare by seconds first, so the reversed sort puts the busiest first and the loop below
  // can stop at the first thread without any use.
  std::sort(busiest.rbegin(), busiest.rend());
  std::printf("  cpu by thread, both clients (%% of one core):");
  for (size_t i = 0; i < busiest.size() && i < 10 && busiest[i].first > 0; ++i)
    std::printf("%s %s %.2f", i ? "," : "", busiest[i].second.c_str(), 100 * busiest[i].first / wall);
  std::printf("\n");
  talker.disconnect();
  listener.disconnect();
  return 0;
}
