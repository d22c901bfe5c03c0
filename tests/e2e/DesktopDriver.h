#pragma once

// Driving whole-program tests as a user does: helper programs run while the test keeps serving its
// events, controls found on the accessibility bus (ui_probe.py, UI_PROBE) and clicked with xdotool.
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <optional>

namespace murmela::testing {

struct Output {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
  QString text() const { return QString::fromUtf8(out + err).trimmed(); }
};

// The program ends within the time or is killed (exit code -1).
inline Output run(const QString& program, const QStringList& arguments, int timeoutMs = 20000) {
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  process.start(program, arguments);
  if (process.state() != QProcess::NotRunning)
    loop.exec();
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput(), process.readAllStandardError()};
}

inline Output xdotool(const QStringList& arguments) {
  return run(QStringLiteral("xdotool"), arguments);
}

// The first showing control of the process with that role and a name matching the pattern.
inline std::optional<QRect> probe(qint64 pid, const QString& role, const QString& pattern) {
  const Output out = run(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral(UI_PROBE), QString::number(pid), role, pattern});
  if (out.exitCode == 2)
    qWarning().noquote() << "[e2e] accessibility probe:" << out.text();
  const QStringList parts = out.text().split(' ');
  if (out.exitCode != 0 || parts.size() != 4)
    return std::nullopt;
  return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

inline std::optional<QRect> waitForControl(qint64 pid, const QString& role, const QString& pattern,
                                           int timeoutMs = 30000) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < timeoutMs) {
    if (auto found = probe(pid, role, pattern))
      return found;
    QTest::qWait(250);
  }
  return std::nullopt;
}

// Looks for a control in the background from its start on, so that one showing only briefly (a toast)
// is not missed between two probes.
class ControlWatch {
public:
  ControlWatch(qint64 pid, const QString& role, const QString& pattern, int seconds = 30) :
      m_seconds(seconds) {
    m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(UI_PROBE), QString::number(pid), role,
                                                         pattern, QString::number(seconds)});
  }
  ~ControlWatch() {
    m_process.kill();
    m_process.waitForFinished();
  }
  bool seen() {
    const bool ended = QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; },
                                       (m_seconds + 15) * 1000);
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
  }

private:
  QProcess m_process;
  int m_seconds;
};

// At the control's centre, or dx pixels from its left edge.
inline bool click(const QRect& rect, int dx = -1) {
  const QPoint at(dx < 0 ? rect.center().x() : rect.x() + dx, rect.center().y());
  return xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"})
             .exitCode == 0;
}

inline bool typeText(const QString& text) {
  return xdotool({"type", "--delay", "40", "--", text}).exitCode == 0;
}

inline bool pressKey(const QString& key) {
  return xdotool({"key", key}).exitCode == 0;
}

// The main window of the process: the largest of its top-level windows called "Murmela".
inline QString mainWindowOf(qint64 pid) {
  const Output ids =
      xdotool({"search", "--all", "--pid", QString::number(pid), "--name", QStringLiteral("^Murmela$")});
  QString best;
  int bestArea = 0;
  for (const QString& id : ids.text().split('\n', Qt::SkipEmptyParts)) {
    const Output geometry = xdotool({"getwindowgeometry", id});
    const auto match = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry.text());
    const int area = match.hasMatch() ? match.captured(1).toInt() * match.captured(2).toInt() : 0;
    if (area > bestArea) {
      best = id;
      bestArea = area;
    }
  }
  return bestArea > 100 * 100 ? best : QString();
}

// Raises the window and gives it the keyboard.
inline bool bringToFront(const QString& window) {
  return xdotool({"windowraise", window}).exitCode == 0 &&
         xdotool({"windowfocus", "--sync", window}).exitCode == 0;
}

// The main of a whole-program test: skipped (77) without a display; the application runs on the display
// itself (its clipboard and windows), not offscreen.
template <typename Test> int runOnDesktop(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::puts("needs a desktop session with a display (run through scripts/test)");
    return 77;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  Test test;
  return QTest::qExec(&test, argc, argv);
}

} // namespace murmela::testing
