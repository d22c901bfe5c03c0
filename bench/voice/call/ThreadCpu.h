#pragma once

// CPU time of another process's threads, from /proc/<pid>/task: each client runs in a process of its
// own, so its threads are told apart from the other client's and from the service's.
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

namespace murmela::voice {

struct ThreadTime {
  qint64 tid = 0;
  QString name;
  double seconds = 0; // user + system
};

// utime + stime in seconds of a /proc stat line; name filled from between the parentheses.
inline double statSeconds(const QByteArray& stat, QString* name = nullptr) {
  const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
  if (open < 0 || close < 0)
    return 0;
  if (name)
    *name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
  // After the name: field 3 (state) first; utime and stime are fields 14 and 15.
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  if (fields.size() < 13)
    return 0;
  return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

inline QList<ThreadTime> threadTimes(qint64 pid) {
  QList<ThreadTime> out;
  const QString base = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString& tid : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile file(base + "/" + tid + "/stat");
    if (!file.open(QIODevice::ReadOnly))
      continue; // the thread ended meanwhile
    ThreadTime t;
    t.tid = tid.toLongLong();
    t.seconds = statSeconds(file.readAll(), &t.name);
    out.append(t);
  }
  return out;
}

// The whole process, threads that ended included.
inline double processSeconds(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  return file.open(QIODevice::ReadOnly) ? statSeconds(file.readAll()) : 0;
}

} // namespace murmela::voice
