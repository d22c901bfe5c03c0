#pragma once

#include <QDateTime>
#include <QString>

#include <limits>

namespace murmela {

// The service's ISO 8601 times as instants for ordering; a time that does not parse sorts as the oldest.
inline qint64 instantOf(const QString& iso) {
  const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
  return time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

inline QString nowIso() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace murmela
