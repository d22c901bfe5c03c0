#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace murmela::service {

// Sliding window: at most `limit` hits per key within `windowSeconds`.
class RateLimiter {
public:
  RateLimiter(int limit, int windowSeconds) : m_limit(limit), m_windowMs(qint64(windowSeconds) * 1000) {}

  // 0 when a hit is allowed now (and recorded when `record`), else the seconds to wait.
  int retryAfter(const QString& key, bool record = true) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<qint64>& hits = m_hits[key];
    while (!hits.isEmpty() && hits.first() <= now - m_windowMs)
      hits.removeFirst();
    if (m_limit > 0 && hits.size() >= m_limit)
      return int((hits.first() + m_windowMs - now + 999) / 1000);
    if (record)
      hits.append(now);
    return 0;
  }
  void hit(const QString& key) { m_hits[key].append(QDateTime::currentMSecsSinceEpoch()); }
  void clear(const QString& key) { m_hits.remove(key); }

private:
  int m_limit;
  qint64 m_windowMs;
  QHash<QString, QList<qint64>> m_hits;
};

} // namespace murmela::service
