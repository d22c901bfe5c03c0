#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace murmela::service {

// Stored and sent times are UTC ISO 8601 with milliseconds, so text order is time order.
inline QString isoTime(const QDateTime& t) {
  return t.toUTC().toString(Qt::ISODateWithMs);
}
inline QString nowIso() {
  return isoTime(QDateTime::currentDateTimeUtc());
}
inline QDateTime parseIso(const QString& s) {
  return QDateTime::fromString(s, Qt::ISODateWithMs);
}
inline qint64 nowSeconds() {
  return QDateTime::currentSecsSinceEpoch();
}
inline qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}
inline QString newId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace murmela::service
