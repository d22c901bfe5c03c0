// Two real client processes, ada and bruno, join the same voice channel by clicking its row, found on the
// accessibility bus as a screen reader finds it. Each has a microphone of its own (PulseAudio sine sources
// of different pitch) and speakers of its own (null sinks): each sidebar lists both, each client's
// speakers carry the other's tone and not its own, and a server mute set and lifted mid-call stops and
// restores bruno's tone at ada's.
#include "DesktopDriver.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

using namespace murmela::testing;

namespace {

// Level of one frequency in 16-bit mono samples (Goertzel), relative to full scale.
double toneLevel(const QByteArray& pcm, double frequency, int rate = 48000) {
  const auto* samples = reinterpret_cast<const int16_t*>(pcm.constData());
  const int n = int(pcm.size() / 2);
  if (n == 0)
    return 0;
  const double k = 2 * std::cos(2 * M_PI * frequency / rate);
  double s1 = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    const double s = samples[i] / 32768.0 + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
  return 2 * std::sqrt(std::max(0.0, power)) / n;
}

// What a null sink played during about a second.
QByteArray record(const QString& sink) {
  return run("timeout",
             {"1.5", "parec", "--raw", "--format=s16le", "--rate=48000", "--channels=1",
              "--device=" + sink + ".monitor"},
             5000)
      .out;
}

struct Heard {
  QByteArray pcm;
  double level = 0;
};

struct Pulse {
  QStringList modules;
  bool load(const QStringList& arguments) {
    const Output out = run("pactl", QStringList{"load-module"} + arguments);
    if (out.exitCode != 0)
      return false;
    modules.append(out.text());
    return true;
  }
  ~Pulse() {
    for (const QString& id : modules)
      run("pactl", {"unload-module", id});
  }
};

struct Client {
  QString name;
  QString microphone;
  QString speakers;
  double pitch = 0;
  std::unique_ptr<QProcess> process;
  qint64 pid() const { return process->processId(); }
};

// Records the client's speakers until the level of the pitch satisfies `enough`, for up to 20 s.
template <typename Enough> Heard listen(const Client& client, double pitch, Enough enough) {
  Heard heard;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 20000) {
    heard.pcm = record(client.speakers);
    heard.level = toneLevel(heard.pcm, pitch);
    if (enough(heard.level))
      break;
  }
  return heard;
}

} // namespace

class VoiceClients : public QObject {
  Q_OBJECT

  ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};
  QTemporaryDir m_homes;

  QString handoff(const QString& username) {
    ServiceClient api(m_service.baseUrl());
    const QString password = qEnvironmentVariable("MURMELA_DEMO_PASSWORD", QStringLiteral("murmela-demo"));
    const QString token =
        api.post("/api/auth/login", QJsonObject{{"identifier", username}, {"password", password}})
            .object()
            .value("accessToken")
            .toString();
    return api.post("/api/auth/handoff", QJsonObject{}, token).object().value("code").toString();
  }

  // The client's own devices, chosen in its stored settings before it starts. Noise suppression is off:
  // it would take a steady tone for noise.
  bool start(Client& client) {
    const QString home = m_homes.filePath(client.name);
    QDir(home).mkpath("runtime");
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(home).mkpath("data/Murmela");
    const QJsonObject settings{{"version", 0},
                               {"state", QJsonObject{{"micDeviceId", client.microphone},
                                                     {"outputDeviceId", client.speakers},
                                                     {"noiseSuppressionEnabled", false}}}};
    QFile storage(home + "/data/Murmela/local-storage.json");
    if (!storage.open(QIODevice::WriteOnly))
      return false;
    storage.write(
        QJsonDocument(QJsonObject{{"murmela-settings", QString::fromUtf8(QJsonDocument(settings).toJson(
                                                           QJsonDocument::Compact))}})
            .toJson());
    storage.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("LANG", "en_US.UTF-8");
    // The desktop session's PulseAudio, not one under the private runtime folder.
    if (!env.contains("PULSE_SERVER") && qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
      env.insert("PULSE_SERVER", "unix:" + qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native");
    client.process = std::make_unique<QProcess>();
    client.process->setProcessEnvironment(env);
    client.process->setProcessChannelMode(QProcess::MergedChannels);
    client.process->start(QStringLiteral(MURMELA_PROGRAM), {"--service-url", m_service.baseUrl().toString(),
                                                            "murmela://auth?code=" + handoff(client.name)});
    return client.process->waitForStarted() &&
           waitForControl(client.pid(), "text", "^Send a message to #general$", 60000).has_value();
  }

  QString output(const Client& client) const {
    return client.name + ": " + QString::fromUtf8(client.process->readAll());
  }

private Q_SLOTS:
  void initTestCase() {
    m_service.enableMedia();
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    QVERIFY2(run("pactl", {"info"}).exitCode == 0, "no PulseAudio: run through scripts/test");
  }

  void twoClientsJoinByClickingAndHearEachOther() {
    Pulse pulse;
    Client ada{"ada", "e2e_ada_mic", "e2e_ada_speakers", 440, nullptr};
    Client bruno{"bruno", "e2e_bruno_mic", "e2e_bruno_speakers", 1000, nullptr};
    for (const Client* c : {&ada, &bruno}) {
      QVERIFY(pulse.load(
          {"module-sine-source", "source_name=" + c->microphone, "frequency=" + QString::number(c->pitch)}));
      QVERIFY(pulse.load({"module-null-sink", "sink_name=" + c->speakers}));
    }
    const auto stop = qScopeGuard([&] {
      for (Client* c : {&ada, &bruno})
        if (c->process) {
          c->process->kill();
          c->process->waitForFinished();
        }
    });
    QVERIFY2(start(ada), qPrintable(output(ada)));
    QVERIFY2(start(bruno), qPrintable(output(bruno)));

    for (Client* c : {&ada, &bruno}) {
      const auto row = waitForControl(c->pid(), "push button", "^Quiet Room$");
      QVERIFY2(row, qPrintable(c->name + " has no voice channel row"));
      xdotool({"search", "--all", "--pid", QString::number(c->pid()), "--name", "^Murmela$", "windowraise"});
      QVERIFY(click(*row));
      // Joined: the own entry is listed under the channel.
      QVERIFY2(waitForControl(c->pid(), "list item", c->name == "ada" ? "^Ada Lovelace$" : "^Bruno$"),
               qPrintable(output(*c)));
    }
    // Both sidebars list both.
    for (Client* c : {&ada, &bruno}) {
      QVERIFY2(waitForControl(c->pid(), "list item", "^Ada Lovelace$"), qPrintable(output(*c)));
      QVERIFY2(waitForControl(c->pid(), "list item", "^Bruno$"), qPrintable(output(*c)));
    }

    // Each hears the other's tone, and not its own.
    for (Client* c : {&ada, &bruno}) {
      const Client& other = c == &ada ? bruno : ada;
      const Heard heard = listen(*c, other.pitch, [](double level) { return level > 0.02; });
      std::printf("[e2e] %s hears %.0f Hz at %.3f, its own %.0f Hz at %.3f\n", qPrintable(c->name),
                  other.pitch, heard.level, c->pitch, toneLevel(heard.pcm, c->pitch));
      QVERIFY2(heard.level > 0.02, qPrintable(output(*c)));
      QVERIFY(toneLevel(heard.pcm, c->pitch) < heard.level / 10);
    }

    // The owner server-mutes bruno mid-call: ada stops hearing him; lifted, he is heard again.
    ServiceClient api(m_service.baseUrl());
    const QString password = qEnvironmentVariable("MURMELA_DEMO_PASSWORD", QStringLiteral("murmela-demo"));
    const QString owner =
        api.post("/api/auth/login", QJsonObject{{"identifier", "ada"}, {"password", password}})
            .object()
            .value("accessToken")
            .toString();
    const QString lounge = m_service.sql("SELECT id FROM servers WHERE name = 'Murmela Lounge'").toString();
    const QString brunoId = m_service.sql("SELECT id FROM users WHERE username = 'bruno'").toString();
    const QString mutePath = "/api/servers/" + lounge + "/members/" + brunoId + "/mute";
    QCOMPARE(api.request("PUT", mutePath, QJsonObject{{"isMuted", true}}, owner).status, 204);
    const Heard muted = listen(ada, bruno.pitch, [](double level) { return level < 0.002; });
    std::printf("[e2e] bruno server-muted: ada hears %.0f Hz at %.4f\n", bruno.pitch, muted.level);
    QVERIFY2(muted.level < 0.002, qPrintable(output(bruno)));
    QCOMPARE(api.request("PUT", mutePath, QJsonObject{{"isMuted", false}}, owner).status, 204);
    const Heard lifted = listen(ada, bruno.pitch, [](double level) { return level > 0.02; });
    std::printf("[e2e] mute lifted: ada hears %.0f Hz at %.3f\n", bruno.pitch, lifted.level);
    QVERIFY2(lifted.level > 0.02, qPrintable(output(bruno)));
    QCOMPARE(ada.process->state(), QProcess::Running);
    QCOMPARE(bruno.process->state(), QProcess::Running);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::puts("needs a desktop session with a display (run through scripts/test)");
    return 77;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  VoiceClients test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_voice.moc"
