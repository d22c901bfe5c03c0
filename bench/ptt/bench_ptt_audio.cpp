// The audio thread under load: the real VoiceAudio playing to the session's PulseAudio speakers, fed
// eight remote streams of distinct tones in 10 ms frames at the real rate from a thread of their own (as
// the engine's threads feed it), with the join and leave sounds started over and over so that two or
// more always play. Prints the CPU of the "murmela-audio" thread and of the whole process, and the
// mixer's sample count, beside a baseline of the speakers playing nothing. Figures are printed, never
// asserted.
// Usage: bench_ptt_audio [seconds]
#include "call/ThreadCpu.h"
#include "voice/audio/AudioMixer.h"
#include "voice/audio/RoomSounds.h"
#include "voice/audio/VoiceAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include "../BenchFigures.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace murmela::voice;
using murmela::bench::residentKiB;

namespace {

constexpr int kStreams = 8;
constexpr int kFrame = AudioFrame::kSamplesPer10Ms;
constexpr int kRate = AudioFrame::kSampleRate;
constexpr int kSoundPeriodMs = 500;
constexpr int kWarmUpMs = 1000;
constexpr int kSteadySamples = kRate / 5;

QString pactl(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("pactl"), arguments);
  if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    return {};
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > timeoutMs)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

qint64 threadNamed(const QString& name) {
  const QString base = QStringLiteral("/proc/self/task");
  for (const QString& tid : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(base + "/" + tid + "/comm");
    if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
      return tid.toLongLong();
  }
  return 0;
}

// A thread's CPU two ways: utime + stime from its stat (clock ticks, 10 ms each) and the scheduler's
// run time from its schedstat (nanoseconds; -1 where the kernel does not keep it).
struct ThreadCpu {
  double tickSeconds = 0;
  double runSeconds = -1;
};

ThreadCpu threadCpu(qint64 tid) {
  ThreadCpu cpu;
  const QString base = QStringLiteral("/proc/self/task/%1/").arg(tid);
  QFile stat(base + "stat");
  if (stat.open(QIODevice::ReadOnly))
    cpu.tickSeconds = statSeconds(stat.readAll());
  QFile schedstat(base + "schedstat");
  if (schedstat.open(QIODevice::ReadOnly)) {
    bool ok = false;
    const qint64 ns = schedstat.readAll().split(' ').value(0).toLongLong(&ok);
    if (ok)
      cpu.runSeconds = double(ns) / 1e9;
  }
  return cpu;
}

// Every thread of the process, dead ones included, to the microsecond.
double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Eight remote microphones, each a tone of its own (whole hertz, so one second of it loops without a
// click), pushed into the sink one 10 ms frame each on a steady 10 ms clock.
class Feeder {
public:
  explicit Feeder(std::shared_ptr<RemoteAudioSink> sink) : m_sink(std::move(sink)) {
    for (int s = 0; s < kStreams; ++s) {
      const double hz = 220.0 + 110.0 * s;
      std::vector<int16_t>& tone = m_tones[size_t(s)];
      tone.resize(kRate);
      for (int i = 0; i < kRate; ++i)
        tone[size_t(i)] = int16_t(std::lround(2000.0 * std::sin(2 * std::numbers::pi * hz * i / kRate)));
      m_frames[size_t(s)].samples.resize(kFrame);
      m_identities[size_t(s)] = QStringLiteral("remote-%1").arg(s + 1);
    }
    m_thread = std::thread([this] { run(); });
  }
  ~Feeder() {
    m_stop = true;
    m_thread.join();
  }
  qint64 framesSent() const { return m_sent.load(); }
  qint64 tid() const { return m_tid.load(); }

private:
  void run() {
    pthread_setname_np(pthread_self(), "bench-feeder");
    m_tid = gettid();
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    int at = 0;
    while (!m_stop) {
      for (int s = 0; s < kStreams; ++s) {
        AudioFrame& frame = m_frames[size_t(s)];
        std::copy_n(m_tones[size_t(s)].begin() + at, kFrame, frame.samples.begin());
        m_sink->remoteAudio(m_identities[size_t(s)], TrackSource::Microphone, frame, 1.0f);
      }
      m_sent += kStreams;
      at = (at + kFrame) % kRate;
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  }

  const std::shared_ptr<RemoteAudioSink> m_sink;
  std::array<std::vector<int16_t>, kStreams> m_tones;
  std::array<AudioFrame, kStreams> m_frames;
  std::array<QString, kStreams> m_identities;
  std::atomic<bool> m_stop{false};
  std::atomic<qint64> m_sent{0};
  std::atomic<qint64> m_tid{0};
  std::thread m_thread;
};

struct Load {
  const char* what;
  bool streams;
  bool sounds;
};

// One run on a VoiceAudio of its own: speakers started, the load started, a warm-up, then the window.
bool run(const Load& load, int windowMs, const RoomSounds& sounds) {
  VoiceAudio audio;
  const auto mixer = std::static_pointer_cast<AudioMixer>(audio.remoteSink());
  QString failure;
  QObject::connect(&audio, &VoiceAudio::playbackFailed, [&](const QString& error) { failure = error; });
  QElapsedTimer sinceStart;
  sinceStart.start();
  audio.startPlayback();
  // The first pulls fill the device's buffer at once, and on a null sink the next may come a second or
  // two later: the warm-up starts once well over a buffer's worth has been mixed.
  qint64 firstPullMs = -1;
  int64_t firstPull = 0;
  const bool pulling = waitUntil(
      [&] {
        const int64_t mixed = mixer->mixedSamples();
        if (firstPullMs < 0 && mixed > 0) {
          firstPullMs = sinceStart.elapsed();
          firstPull = mixed;
        }
        return mixed >= kSteadySamples || !failure.isEmpty();
      },
      10000);
  const qint64 steadyMs = sinceStart.elapsed();
  if (!pulling || !failure.isEmpty()) {
    std::printf("the speakers did not start: %s\n",
                failure.isEmpty() ? "they did not pull 200 ms of sound within 10 s" : qPrintable(failure));
    return false;
  }
  const qint64 audioTid = threadNamed(QStringLiteral("murmela-audio"));
  if (audioTid == 0) {
    std::printf("no thread named murmela-audio\n");
    return false;
  }

  std::unique_ptr<Feeder> feeder;
  if (load.streams)
    feeder = std::make_unique<Feeder>(audio.remoteSink());
  // Join and leave each every half second, a quarter period apart: each lasts about as long as its
  // period, so two (now and then three) voices play all the time.
  QTimer joins, leaves;
  int started = 0;
  QObject::connect(&joins, &QTimer::timeout, [&] {
    audio.playSound(sounds.samples(RoomSound::Join));
    ++started;
  });
  QObject::connect(&leaves, &QTimer::timeout, [&] {
    audio.playSound(sounds.samples(RoomSound::Leave));
    ++started;
  });
  if (load.sounds) {
    joins.setTimerType(Qt::PreciseTimer);
    leaves.setTimerType(Qt::PreciseTimer);
    joins.start(kSoundPeriodMs);
    QTimer::singleShot(kSoundPeriodMs / 4, &leaves, [&] { leaves.start(kSoundPeriodMs); });
  }
  wait(kWarmUpMs);

  // The voices playing, sampled through the window.
  int fewestVoices = AudioMixer::kMaxVoices, mostVoices = 0;
  QTimer voices;
  // How evenly the speakers pull: the largest step of the sample count between two looks, and the
  // longest time it stood still.
  int64_t lastMixed = mixer->mixedSamples(), largestStep = 0;
  QElapsedTimer still;
  still.start();
  qint64 longestStillMs = 0;
  QObject::connect(&voices, &QTimer::timeout, [&] {
    const int count = mixer->voiceCount();
    fewestVoices = std::min(fewestVoices, count);
    mostVoices = std::max(mostVoices, count);
    const int64_t now = mixer->mixedSamples();
    if (now != lastMixed) {
      largestStep = std::max(largestStep, now - lastMixed);
      lastMixed = now;
      still.start();
    }
    longestStillMs = std::max(longestStillMs, still.elapsed());
  });
  voices.start(20);

  const ThreadCpu audioBefore = threadCpu(audioTid);
  const ThreadCpu feederBefore = feeder ? threadCpu(feeder->tid()) : ThreadCpu{};
  const double processBefore = processCpuSeconds();
  const QList<ThreadTime> threadsBefore = threadTimes(getpid());
  const int64_t mixedBefore = mixer->mixedSamples();
  const qint64 framesBefore = feeder ? feeder->framesSent() : 0;
  const int startedBefore = started;
  QElapsedTimer wall;
  wall.start();
  wait(windowMs);
  const double seconds = double(wall.nsecsElapsed()) / 1e9;
  const ThreadCpu audioAfter = threadCpu(audioTid);
  const ThreadCpu feederAfter = feeder ? threadCpu(feeder->tid()) : ThreadCpu{};
  const double processAfter = processCpuSeconds();
  const QList<ThreadTime> threadsAfter = threadTimes(getpid());
  const int64_t mixed = mixer->mixedSamples() - mixedBefore;
  const qint64 frames = feeder ? feeder->framesSent() - framesBefore : 0;
  const int streams = mixer->streamCount();
  voices.stop();
  joins.stop();
  leaves.stop();
  feeder.reset();

  const auto pct = [&](double used) { return 100.0 * used / seconds; };
  std::printf("\n%s, %.2f s after a %d ms warm-up:\n", load.what, seconds, kWarmUpMs);
  std::printf("  speakers started: first pull (%lld samples) after %lld ms, %d samples mixed after %lld ms\n",
              qlonglong(firstPull), firstPullMs, kSteadySamples, steadyMs);
  std::printf("  murmela-audio thread: %.2f %% of one core (utime+stime, 10 ms ticks)", //
              pct(audioAfter.tickSeconds - audioBefore.tickSeconds));
  if (audioBefore.runSeconds >= 0 && audioAfter.runSeconds >= 0)
    std::printf(", %.3f %% (scheduler run time, ns)", pct(audioAfter.runSeconds - audioBefore.runSeconds));
  std::printf("\n  whole process:        %.2f %% of one core (every thread: the feeder, Qt's and "
              "PulseAudio's included)\n",
              pct(processAfter - processBefore));
  if (feederBefore.runSeconds >= 0 && feederAfter.runSeconds >= 0)
    std::printf("    of it the feeder thread: %.3f %%\n",
                pct(feederAfter.runSeconds - feederBefore.runSeconds));
  std::map<QString, double> byName;
  for (const ThreadTime& t : threadsAfter) {
    const auto was = std::find_if(threadsBefore.begin(), threadsBefore.end(),
                                  [&](const ThreadTime& b) { return b.tid == t.tid; });
    byName[t.tid == getpid() ? QStringLiteral("main") : t.name] +=
        t.seconds - (was == threadsBefore.end() ? 0 : was->seconds);
  }
  std::printf("    by thread (ticks):");
  for (const auto& [name, used] : byName)
    if (used > 0)
      std::printf(" %s %.2f,", qPrintable(name), pct(used));
  std::printf("\n");
  std::printf("  mixed %lld samples = %.2f s of sound in %.2f s; %d remote streams in the mix at the end, "
              "%lld frames pushed (%.1f per stream per s)\n",
              qlonglong(mixed), double(mixed) / kRate, seconds, streams, qlonglong(frames),
              double(frames) / kStreams / seconds);
  std::printf(
      "  the speakers' pulls: at most %lld samples between looks every 20 ms, still for up to %lld ms\n",
      qlonglong(largestStep), longestStillMs);
  std::printf("  room sounds: %d started, %d to %d voices playing (sampled every 20 ms)\n",
              started - startedBefore, mostVoices == 0 ? 0 : fewestVoices, mostVoices);
  std::fflush(stdout);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int windowMs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) * 1000 : 10000;
  std::printf("ptt audio: the audio thread mixing to the session's speakers (build type %s)\n",
              MURMELA_BENCH_BUILD_TYPE);
  if (pactl({QStringLiteral("info")}).isEmpty()) {
    std::printf("  no PulseAudio to play to: run it inside a desktop session "
                "(scripts/lib/desktop-session.sh start_desktop_session); nothing measured\n");
    return 0;
  }
  std::printf("  speakers: the default sink %s\n", qPrintable(pactl({QStringLiteral("get-default-sink")})));

  RoomSounds sounds;
  sounds.load(&RoomSounds::readBuiltIn);
  const auto join = sounds.samples(RoomSound::Join), leave = sounds.samples(RoomSound::Leave);
  if (!join || !leave) {
    std::printf("  the room sounds did not load\n");
    return 1;
  }
  std::printf("  room sounds: join %.3f s, leave %.3f s\n", double(join->size()) / kRate,
              double(leave->size()) / kRate);

  for (const Load& load : {Load{"baseline: speakers on, no remote stream, no sound", false, false},
                           Load{"8 remote streams of tones in 10 ms frames, join and leave sounds "
                                "each every 500 ms",
                                true, true}})
    if (!run(load, windowMs, sounds))
      return 1;
  std::printf("\n  resident: %ld KiB\n", residentKiB());
  return 0;
}
