#pragma once

// Small figures the benchmarks print: the process's resident size and percentiles of samples.
#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>

namespace murmela::bench {

// VmRSS of this process in KiB, or -1 where /proc cannot be read.
inline long residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

// The sample at fraction p (0.5 median, 1.0 the largest), in the samples' own unit; 0 for none.
inline double percentile(QList<qint64> samples, double p) {
  if (samples.isEmpty())
    return 0;
  std::sort(samples.begin(), samples.end());
  const qsizetype at = std::min<qsizetype>(samples.size() - 1, qsizetype(p * double(samples.size())));
  return double(samples[at]);
}

} // namespace murmela::bench
