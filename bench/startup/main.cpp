// Start-up figures, printed, never asserted. Usage: bench_startup [runs] [program] [diagnostics program]
//  - first frame: from starting the shipped program to its first drawn frame, and the peak resident size
//    then;
//  - interactive workspace, on the diagnostics build of the host (the one that reports it): from starting
//    the process, signed in through a one-time handoff link
//    against the local service with the demo data, to the workspace being usable (start loads done,
//    hub connected, the first server's channel on stage).
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

struct Sample {
  double millis = -1;
  long residentKiB = -1;
};

// Runs the program once and times the first output line that matches `marker` (which captures the
// peak resident size in KiB).
std::optional<Sample> timeUntil(const QString& program, const QStringList& arguments,
                                const char* exitVariable, const QRegularExpression& marker) {
  QTemporaryDir home;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(exitVariable, "1");
  env.insert("XDG_DATA_HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.path());
  env.insert("XDG_RUNTIME_DIR", home.path());
  if (!qEnvironmentVariableIsSet("DISPLAY"))
    env.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(env);
  QElapsedTimer timer;
  Sample sample;
  QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
    while (process.canReadLine()) {
      const auto match = marker.match(QString::fromUtf8(process.readLine()));
      if (match.hasMatch() && sample.millis < 0) {
        sample.millis = timer.nsecsElapsed() / 1e6;
        sample.residentKiB = match.captured(1).toLong();
      }
    }
  });
  timer.start();
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || sample.millis < 0) {
    std::fprintf(stderr, "no result (%s)\n", qPrintable(process.readAllStandardError()));
    return std::nullopt;
  }
  return sample;
}

void print(const char* what, QList<Sample> samples, const char* target) {
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.millis < b.millis; });
  QList<long> resident;
  for (const Sample& s : samples)
    resident << s.residentKiB;
  std::sort(resident.begin(), resident.end());
  std::printf("startup %s (%s, %d runs): median %.0f ms, min %.0f ms, max %.0f ms; peak RSS median %.1f MB "
              "(target %s)\n",
              what, qEnvironmentVariableIsSet("DISPLAY") ? "X11" : "offscreen", int(samples.size()),
              samples[samples.size() / 2].millis, samples.front().millis, samples.back().millis,
              resident[resident.size() / 2] / 1024.0, target);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int runs = args.size() > 1 ? args[1].toInt() : 7;
  const QString program = args.size() > 2 ? args[2] : QStringLiteral(MURMELA_PROGRAM);
  const QString diagnostics = args.size() > 3 ? args[3] : QStringLiteral(MURMELA_DIAGNOSTICS_PROGRAM);

  QList<Sample> frames;
  for (int run = 0; run < runs; ++run) {
    const auto sample =
        timeUntil(program, {QStringLiteral("--service-url"), QStringLiteral("http://127.0.0.1:9")},
                  "MURMELA_EXIT_AFTER_FIRST_FRAME",
                  QRegularExpression(QStringLiteral("first frame; peak RSS (\\d+) KiB")));
    if (!sample)
      return 1;
    frames << *sample;
  }
  print("to first frame", frames, "< 250 ms, < 80 MB");

  murmela::testing::ServiceProcess service({QStringLiteral("--seed"), QStringLiteral("demo")});
  if (!service.start()) {
    std::fprintf(stderr, "the local service did not start: %s\n", qPrintable(service.output()));
    return 1;
  }
  murmela::testing::ServiceClient api(service.baseUrl());
  const QString password = qEnvironmentVariable("MURMELA_DEMO_PASSWORD", QStringLiteral("murmela-demo"));
  const QString token =
      api.post("/api/auth/login", QJsonObject{{"identifier", "ada"}, {"password", password}})
          .object()
          .value("accessToken")
          .toString();
  if (token.isEmpty()) {
    std::fprintf(stderr, "the demo user could not sign in\n");
    return 1;
  }
  QList<Sample> workspaces;
  for (int run = 0; run < runs; ++run) {
    const QString code =
        api.post("/api/auth/handoff", QJsonObject{}, token).object().value("code").toString();
    const auto sample = timeUntil(
        diagnostics,
        {QStringLiteral("--service-url"), service.baseUrl().toString(), "murmela://auth?code=" + code},
        "MURMELA_EXIT_WHEN_WORKSPACE_READY",
        QRegularExpression(QStringLiteral("workspace interactive; peak RSS (\\d+) KiB")));
    if (!sample)
      return 1;
    workspaces << *sample;
  }
  print("to interactive workspace", workspaces, "< 700 ms");
  return 0;
}
