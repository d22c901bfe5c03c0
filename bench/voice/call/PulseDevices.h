#pragma once

// The bench's own PulseAudio devices (loaded with pactl, unloaded when done) and recordings of them
// with parec that report where a tone starts.
#include "ToneOnsets.h"

#include <QList>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <memory>

namespace murmela::voice {

inline qint64 steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs pactl and waits; its trimmed output, or null on failure.
inline QString pactl(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("pactl"), arguments);
  if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    return {};
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class PulseModules {
public:
  ~PulseModules() {
    for (auto id = m_modules.crbegin(); id != m_modules.crend(); ++id)
      pactl({QStringLiteral("unload-module"), *id});
  }
  bool load(const QStringList& arguments) {
    const QString id = pactl(QStringList{QStringLiteral("load-module")} + arguments);
    if (id.isEmpty())
      return false;
    m_modules.append(id);
    return true;
  }

private:
  QStringList m_modules;
};

// parec on a source (or a sink's monitor). A tone's start is dated as the time its chunk was read
// less the samples after it: the stream runs at the sound's pace, so a late read does not move it.
class ToneRecorder {
public:
  explicit ToneRecorder(const QString& device) {
    m_process.setProgram(QStringLiteral("parec"));
    m_process.setArguments({QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                            QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                            QStringLiteral("--latency-msec=10"), QStringLiteral("--device=") + device});
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
  }
  ~ToneRecorder() {
    m_process.kill();
    m_process.waitForFinished(3000);
  }
  bool start() {
    m_process.start();
    return m_process.waitForStarted(5000);
  }
  const QList<qint64>& onsets() const { return m_onsets; }
  int peak() const { return m_detector.peak(); }

private:
  void read() {
    const qint64 now = steadyNs();
    m_pending.append(m_process.readAllStandardOutput());
    const int count = int(m_pending.size() / 2);
    const int at = m_detector.feed(reinterpret_cast<const int16_t*>(m_pending.constData()), count);
    if (at >= 0)
      m_onsets.append(now - qint64(count - at) * 1000000000 / 48000);
    m_pending.remove(0, qsizetype(count) * 2);
  }

  QProcess m_process;
  QByteArray m_pending;
  ToneOnsets m_detector;
  QList<qint64> m_onsets;
};

} // namespace murmela::voice
