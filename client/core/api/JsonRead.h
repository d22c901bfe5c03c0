/*
 * Reads typed values out of JSON objects without failing, for the fromJson methods of the records.
 * Types are not converted: the number 5 read with str gives the fallback, not "5". Lists and
 * nested objects that are missing come back empty, so callers can read on without checks.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace murmela::json {

// Lenient field readers: a missing or mistyped field gives the default.
inline QString str(const QJsonObject& o, const char* key, const QString& fallback = {}) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : fallback;
}
// Null and missing both give nullopt, while an empty string stays a set value.
inline std::optional<QString> optStr(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString())
    return std::nullopt;
  return v.toString();
}
inline double num(const QJsonObject& o, const char* key, double fallback = 0) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isDouble() ? v.toDouble() : fallback;
}
inline int integer(const QJsonObject& o, const char* key, int fallback = 0) {
  const QJsonValue v = o.value(QLatin1String(key));
  // toInt also returns the fallback for a number that is not a whole int, so 2.5 gives the
  // fallback and not 2.
  return v.isDouble() ? v.toInt(fallback) : fallback;
}
inline std::optional<int> optInt(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble())
    return std::nullopt;
  return v.toInt();
}
inline bool boolean(const QJsonObject& o, const char* key, bool fallback = false) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isBool() ? v.toBool() : fallback;
}
inline QStringList strList(const QJsonObject& o, const char* key) {
  QStringList out;
  for (const QJsonValue& v : o.value(QLatin1String(key)).toArray()) {
    // Other entries are dropped and later ones move up: ["a",1,"b"] gives a and b.
    if (v.isString())
      out.append(v.toString());
  }
  return out;
}
inline QJsonObject obj(const QJsonObject& o, const char* key) {
  return o.value(QLatin1String(key)).toObject();
}
// Gives an explicit null, so the key stays in the written object instead of disappearing.
inline QJsonValue nullable(const std::optional<QString>& value) {
  return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Each object of a JSON list read as a record; entries that are not objects are skipped.
template <typename T> QList<T> listOf(const QJsonValue& value) {
  QList<T> out;
  // toArray gives an empty array for anything but a list, so a missing field yields no records.
  for (const QJsonValue& entry : value.toArray()) {
    if (entry.isObject())
      out.append(T::fromJson(entry.toObject()));
  }
  return out;
}

} // namespace murmela::json
