// The whole client voice path with two clients in one call through the local service with media:
// each a signed-in client context with the program's voice engine on its own PulseAudio microphone (a
// sine source) and speakers (a null sink), in a process of its own so that its threads' CPU is its
// own. Prints join times, CPU by thread with noise suppression off and on, and mouth-to-ear latency.
// Figures are printed, never asserted.
#include "../BenchFigures.h"
#include "DemoService.h"
#include "call/CallClient.h"
#include "call/PulseDevices.h"
#include "call/ThreadCpu.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QScopeGuard>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <utility>

using namespace murmela;
using namespace murmela::voice;
using murmela::bench::percentile;

namespace {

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
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// One client process: this program again in the client role.
class Child {
public:
  Child(const QString& user, const QStringList& arguments) : name(user) {
    logPath = QDir::temp().filePath(QStringLiteral("bench_voice_call-%1.log").arg(user));
    process.setStandardErrorFile(logPath);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { read(); });
    process.start(QCoreApplication::applicationFilePath(), QStringList{"--client", user} + arguments);
  }
  ~Child() {
    if (process.state() == QProcess::NotRunning)
      return;
    send("quit");
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished();
    }
  }
  void send(const QByteArray& line) { process.write(line + '\n'); }
  // The next answer that starts with the word; null on time-out or failure.
  QString expect(const QString& word, int timeoutMs = 30000) {
    QString found;
    waitUntil(
        [&] {
          while (!replies.empty()) {
            const QString line = replies.front();
            replies.pop_front();
            if (line.startsWith(word)) {
              found = line.mid(word.size()).trimmed();
              return true;
            }
            if (line.startsWith("failed") || line.startsWith("joinfailed")) {
              std::fprintf(stderr, "[bench] %s: %s (log %s)\n", qPrintable(name), qPrintable(line),
                           qPrintable(logPath));
              return true;
            }
          }
          return process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (found.isNull() && process.state() == QProcess::NotRunning)
      std::fprintf(stderr, "[bench] %s ended (log %s)\n", qPrintable(name), qPrintable(logPath));
    return found;
  }
  qint64 pid() const { return process.processId(); }

  QString name;
  QString logPath;
  QProcess process;
  std::deque<QString> replies;
  QList<qint64> captures, mixers; // onsets at the capture stage and at the mixer, steady-clock ns

private:
  void read() {
    while (process.canReadLine()) {
      const QString line = QString::fromUtf8(process.readLine()).trimmed();
      if (!line.startsWith('@'))
        continue;
      if (line.startsWith("@capture "))
        captures.append(line.mid(9).toLongLong());
      else if (line.startsWith("@mixer "))
        mixers.append(line.mid(7).toLongLong());
      else
        replies.push_back(line.mid(1));
    }
  }
};

// Which part of the client a thread belongs to, by the names the parts give their threads.
enum class Part { Ours, Denoise, Engine, Other };

Part partOf(const ThreadTime& t, qint64 pid) {
  if (t.tid == pid || t.name == "murmela-audio" || t.name == "threaded-ml")
    return Part::Ours;
  if (t.name == "murmela-denoise")
    return Part::Denoise;
  static const QStringList qtThreads{"QDBusConnection", "QThread",         "Qt bearer thread",
                                     "QQmlThread",      "QNetworkAccessM", "Qt HTTP thread",
                                     "QSGRenderThread", "gmain",           "gdbus",
                                     "QXcbEventQueue",  "Thread (pooled)", "QFileInfoGather"};
  return qtThreads.contains(t.name) ? Part::Other : Part::Engine;
}

struct CpuWindow {
  QList<ThreadTime> before;
  double processBefore = 0;
  qint64 startNs = 0;
  void start(qint64 pid) {
    before = threadTimes(pid);
    processBefore = processSeconds(pid);
    startNs = steadyNs();
  }
  // % of one core: by part, by thread name, and the whole process.
  void print(const QString& who, qint64 pid) const {
    const double wall = double(steadyNs() - startNs) / 1e9;
    const double whole = processSeconds(pid) - processBefore;
    QHash<qint64, double> was;
    for (const ThreadTime& t : before)
      was.insert(t.tid, t.seconds);
    std::map<Part, double> parts;
    std::map<QString, double> names;
    for (const ThreadTime& t : threadTimes(pid)) {
      const double used = t.seconds - was.value(t.tid, 0);
      parts[partOf(t, pid)] += used;
      names[t.tid == pid ? QStringLiteral("UI") : t.name] += used;
    }
    const auto pct = [&](double seconds) { return 100 * seconds / wall; };
    std::printf(
        "  %-5s whole client %.2f %% | ours (UI, murmela-audio, Qt audio) %.2f %% | denoise %.2f %% | "
        "engine %.2f %% | other Qt %.2f %%\n",
        qPrintable(who), pct(whole), pct(parts[Part::Ours]), pct(parts[Part::Denoise]),
        pct(parts[Part::Engine]), pct(parts[Part::Other]));
    std::printf("        by thread:");
    for (const auto& [name, seconds] : names)
      if (seconds > 0)
        std::printf(" %s %.2f,", qPrintable(name), pct(seconds));
    std::printf("\n");
  }
};

// The first onset in [from, to), or -1.
qint64 firstIn(const QList<qint64>& onsets, qint64 from, qint64 to) {
  for (qint64 at : onsets)
    if (at >= from && at < to)
      return at;
  return -1;
}

struct Stage {
  const char* what;
  QList<qint64> us;
  void add(qint64 from, qint64 to) {
    if (from >= 0 && to >= 0)
      us.append((to - from) / 1000);
  }
  void print(int bursts) const {
    std::printf("    %-52s median %6.1f ms, p90 %6.1f ms, min %6.1f ms (%lld of %d bursts)\n", what,
                percentile(us, 0.5) / 1000, percentile(us, 0.9) / 1000, percentile(us, 0) / 1000,
                qlonglong(us.size()), bursts);
  }
};

int runBench() {
  if (pactl({"info"}).isEmpty()) {
    std::printf("no PulseAudio: run inside a desktop session (scripts/lib/desktop-session.sh)\n");
    return 1;
  }
  PulseModules pulse;
  const QString adaMic = "bench_ada_mic", brunoMic = "bench_bruno_mic";
  const QString adaSpeakers = "bench_ada_speakers", brunoSpeakers = "bench_bruno_speakers";
  // Ada's microphone hears a null sink of its own, where the bench plays tone bursts (module-sine loaded
  // and unloaded: a sine source cannot be muted); Bruno's is a steady sine source.
  const QString adaMouth = "bench_ada_mouth";
  if (!pulse.load({"module-null-sink", "sink_name=" + adaMouth, "rate=48000"}) ||
      !pulse.load({"module-remap-source", "source_name=" + adaMic, "master=" + adaMouth + ".monitor"}) ||
      !pulse.load({"module-sine-source", "source_name=" + brunoMic, "rate=48000", "frequency=1000"}) ||
      !pulse.load({"module-null-sink", "sink_name=" + adaSpeakers, "rate=48000"}) ||
      !pulse.load({"module-null-sink", "sink_name=" + brunoSpeakers, "rate=48000"})) {
    std::printf("the bench's PulseAudio devices did not load\n");
    return 1;
  }

  // Ada speaks steadily until the call is up, so that both are heard before anything is measured.
  QString steadyTone = pactl({"load-module", "module-sine", "sink=" + adaMouth, "frequency=440"});
  const auto silence = qScopeGuard([&] {
    if (!steadyTone.isEmpty())
      pactl({"unload-module", std::exchange(steadyTone, QString())});
  });

  testing::DemoService service;
  service.process().enableMedia();
  if (!service.start()) {
    std::printf("the service did not start:\n%s\n", qPrintable(service.process().output()));
    return 1;
  }
  const QStringList common{service.baseUrl().toString(), service.ids().lounge};
  Child ada("ada", common + QStringList{adaMic, adaSpeakers});
  Child bruno("bruno", common + QStringList{brunoMic, brunoSpeakers});
  if (ada.expect("ready").isNull() || bruno.expect("ready").isNull())
    return 1;

  // Joins and leaves into the empty room; the first one also loads the engine and opens the devices.
  QList<qint64> joinsUs;
  double firstJoinMs = -1;
  for (int i = 0; i < 7; ++i) {
    ada.send("join");
    const QString ms = ada.expect("joined");
    if (ms.isNull())
      return 1;
    if (i == 0)
      firstJoinMs = ms.toDouble();
    else
      joinsUs.append(qint64(ms.toDouble() * 1000));
    wait(300);
    ada.send("leave");
    if (ada.expect("left").isNull())
      return 1;
    wait(500);
  }
  bruno.send("join");
  const QString brunoJoinMs = bruno.expect("joined");
  ada.send("join");
  const QString adaJoinMs = ada.expect("joined");
  if (brunoJoinMs.isNull() || adaJoinMs.isNull())
    return 1;
  std::printf("voice call: two client processes through the local service, Janus and the media gateway\n");
  std::printf("  join -> connected (joinVoiceChannel to VoiceStore joined, not connecting): first %.1f ms "
              "(engine load, devices opened), then median %.1f ms, max %.1f ms over %lld joins; into a room "
              "with a member %s ms (first join of that client %s ms); target < 500 ms\n",
              firstJoinMs, percentile(joinsUs, 0.5) / 1000, percentile(joinsUs, 1) / 1000,
              qlonglong(joinsUs.size()), qPrintable(adaJoinMs), qPrintable(brunoJoinMs));
  std::fflush(stdout);

  // Each hears the other before anything is measured.
  if (!waitUntil([&] { return !ada.mixers.isEmpty() && !bruno.mixers.isEmpty(); }, 20000)) {
    std::printf("the clients do not hear each other (logs %s, %s)\n", qPrintable(ada.logPath),
                qPrintable(bruno.logPath));
    return 1;
  }
  wait(2000);
  pactl({"unload-module", std::exchange(steadyTone, QString())});

  ToneRecorder adaSource(adaMic), brunoEar(brunoSpeakers + ".monitor");
  if (!adaSource.start() || !brunoEar.start()) {
    std::printf("parec did not start\n");
    return 1;
  }
  constexpr int windowMs = 30000, periodMs = 1000;
  // Echo cancellation and gain control run on the audio thread inside the engine's processor; the last
  // run goes without them to show their share of it.
  struct Run {
    bool denoise, processor;
  };
  for (const Run run : {Run{false, true}, Run{true, true}, Run{false, false}}) {
    const bool denoise = run.denoise;
    for (Child* c : {&ada, &bruno}) {
      c->send(denoise ? "ns 1" : "ns 0");
      c->send(run.processor ? "apm 1" : "apm 0");
      if (c->expect("ns").isNull() || c->expect("apm").isNull())
        return 1;
    }
    // The processor is chosen when the microphone opens: rejoin to open it again.
    if (!run.processor) {
      for (Child* c : {&ada, &bruno}) {
        c->send("leave");
        if (c->expect("left").isNull())
          return 1;
        c->send("join");
        if (c->expect("joined").isNull())
          return 1;
      }
    }
    wait(3000);

    // Ada speaks for half of every second: a tone burst that starts at a known time.
    QList<qint64> bursts;
    QString burst; // the playing module
    QTimer toggle;
    QObject::connect(&toggle, &QTimer::timeout, [&] {
      if (burst.isEmpty()) {
        bursts.append(steadyNs());
        burst = pactl({"load-module", "module-sine", "sink=" + adaMouth, "frequency=440"});
      } else {
        pactl({"unload-module", std::exchange(burst, QString())});
      }
    });
    CpuWindow adaCpu, brunoCpu;
    adaCpu.start(ada.pid());
    brunoCpu.start(bruno.pid());
    toggle.start(periodMs / 2);
    wait(windowMs);
    toggle.stop();
    if (!burst.isEmpty())
      pactl({"unload-module", std::exchange(burst, QString())});
    std::printf("\nnoise suppression %s, echo cancellation and gain control %s, %d s call, both clients "
                "sending and receiving all the time (ada's tone in bursts):\n",
                denoise ? "on" : "off", run.processor ? "on" : "off", windowMs / 1000);
    std::printf(" cpu, %% of one core (target for ours < 1 %%):\n");
    adaCpu.print("ada", ada.pid());
    brunoCpu.print("bruno", bruno.pid());
    wait(periodMs);

    Stage engine{"ada capture stage -> bruno mixer (in the clients)", {}};
    Stage device{"ada mic source -> bruno speakers monitor (parec, both)", {}};
    Stage capture{"  of it: ada mic source (parec) -> ada capture stage", {}};
    Stage playback{"  of it: bruno mixer -> bruno speakers monitor (parec)", {}};
    for (qsizetype i = 0; i < bursts.size(); ++i) {
      const qint64 from = bursts[i], to = i + 1 < bursts.size() ? bursts[i + 1] : from + 1000000000LL;
      const qint64 source = firstIn(adaSource.onsets(), from, to);
      const qint64 captured = firstIn(ada.captures, from, to);
      const qint64 mixed = firstIn(bruno.mixers, from, to);
      const qint64 heard = firstIn(brunoEar.onsets(), from, to);
      engine.add(captured, mixed);
      device.add(source, heard);
      capture.add(source, captured);
      playback.add(mixed, heard);
    }
    std::printf(" mouth-to-ear, tone bursts every %d ms (target < %d ms from capture stage to mixer):\n",
                periodMs, denoise ? 90 : 60);
    for (const Stage* s : {&engine, &device, &capture, &playback})
      s->print(int(bursts.size()));
    std::fflush(stdout);
  }
  std::printf(
      "\nwhere the times are taken: a tone's first sample above 600 of 32767 after 100 ms below it,\n"
      "  in the clients at the frame handed to the published microphone (after the whole capture stage)\n"
      "  and at the frame handed to the mixer, in parec recordings of ada's microphone source and of\n"
      "  bruno's speakers' monitor (dated by the sample, --latency-msec=10). Source -> capture stage holds\n"
      "  PulseAudio's capture buffering, Qt's source, the audio thread's processing and the denoise\n"
      "  thread; mixer -> monitor holds the mixer's stream buffer, Qt's sink and the null sink.\n");
  std::printf("  peak levels seen: ada mic %d, bruno speakers %d (of 32767)\n", adaSource.peak(),
              brunoEar.peak());
  std::printf("  RNNoise per frame: see bench_rnnoise\n");
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc >= 7 && QByteArray(argv[1]) == "--client") {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runCallClient({QString::fromUtf8(argv[3]), QString::fromUtf8(argv[2]), QString::fromUtf8(argv[4]),
                          QString::fromUtf8(argv[5]), QString::fromUtf8(argv[6])});
  }
  QCoreApplication app(argc, argv);
  return runBench();
}
