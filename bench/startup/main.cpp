// Start-up figure: time from starting the process to its first drawn frame, and the peak resident size
// at that empty frame. Printed, never asserted. Usage: bench_startup [runs] [program]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int runs = args.size() > 1 ? args[1].toInt() : 7;
  const QString program = args.size() > 2 ? args[2] : QStringLiteral(MURMELA_PROGRAM);
  const bool onDisplay = qEnvironmentVariableIsSet("DISPLAY");

  QList<double> millis;
  QList<long> residentKiB;
  for (int run = 0; run < runs; ++run) {
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MURMELA_EXIT_AFTER_FIRST_FRAME", "1");
    env.insert("XDG_DATA_HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path());
    if (!onDisplay)
      env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    double firstFrame = -1;
    long rss = -1;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
      while (process.canReadLine()) {
        const QString line = QString::fromUtf8(process.readLine());
        const auto match = QRegularExpression(QStringLiteral("first frame; peak RSS (\\d+) KiB")).match(line);
        if (match.hasMatch() && firstFrame < 0) {
          firstFrame = timer.nsecsElapsed() / 1e6;
          rss = match.captured(1).toLong();
        }
      }
    });
    timer.start();
    process.start(program, {QStringLiteral("--service-url"), QStringLiteral("http://127.0.0.1:9")});
    if (!process.waitForFinished(30000) || firstFrame < 0) {
      std::fprintf(stderr, "run %d: no first frame (%s)\n", run, qPrintable(process.readAllStandardError()));
      return 1;
    }
    millis << firstFrame;
    residentKiB << rss;
  }
  std::sort(millis.begin(), millis.end());
  std::sort(residentKiB.begin(), residentKiB.end());
  std::printf("startup (%s, %d runs): first frame median %.0f ms, min %.0f ms, max %.0f ms; "
              "peak RSS median %.1f MB (target < 250 ms, < 80 MB)\n",
              onDisplay ? "X11" : "offscreen", runs, millis[millis.size() / 2], millis.front(), millis.back(),
              residentKiB[residentKiB.size() / 2] / 1024.0);
  return 0;
}
