#pragma once

// Voice clients on one desktop for whole-program tests: each a real program with a PulseAudio microphone (a
// sine source) and speakers (a null sink) of its own, signed in by a handoff link, and ways to hear what
// its speakers play.
#include "DesktopDriver.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace murmela::testing {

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
  QString log;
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

// Starts clients against one local service, each with a home of its own.
class VoiceDesktop {
public:
  explicit VoiceDesktop(ServiceProcess& service) : m_service(service) {}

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

  // Clicks the voice channel's row and waits until the client lists itself in the room.
  static bool joinQuietRoom(Client& client) {
    const auto row = waitForControl(client.pid(), "push button", "^Quiet Room$");
    if (!row)
      return false;
    xdotool(
        {"search", "--all", "--pid", QString::number(client.pid()), "--name", "^Murmela$", "windowraise"});
    return click(*row) &&
           waitForControl(client.pid(), "list item", client.name == "ada" ? "^Ada Lovelace$" : "^Bruno$")
               .has_value();
  }

private:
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

  ServiceProcess& m_service;
  QTemporaryDir m_homes;
};

// A microphone of the client's own (a sine source at its pitch) and speakers (a null sink).
inline bool addDevices(Pulse& pulse, const Client& client) {
  return pulse.load({"module-sine-source", "source_name=" + client.microphone,
                     "frequency=" + QString::number(client.pitch)}) &&
         pulse.load({"module-null-sink", "sink_name=" + client.speakers});
}

// Ends the clients' programs when the test ends, passed or not.
struct StopClients {
  QList<Client*> clients;
  ~StopClients() {
    for (Client* c : clients)
      if (c->process) {
        c->process->kill();
        c->process->waitForFinished();
      }
  }
};

// Everything the client printed so far, kept: reading the process's output drains it.
inline QString drainOutput(Client& client) {
  client.log += QString::fromUtf8(client.process->readAll());
  return client.log;
}

} // namespace murmela::testing
