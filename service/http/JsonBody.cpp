/*
 * Reads typed fields from a JSON object body and turns a bad one into a thrown 400, which the
 * router converts into the answer. The constructor parses once and the readers then look keys up
 * in the stored object. A wrong type is reported with the caller's invalid code, a missing
 * required string with its own code.
 */
#include "JsonBody.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace murmela::service {

JsonBody::JsonBody(const HttpRequest& request, QString invalidCode) : m_invalid(std::move(invalidCode)) {
  // A blank body counts as an empty object, so a missing required field is reported by its own
  // code rather than as malformed JSON.
  if (request.body.trimmed().isEmpty())
    return;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    throw badRequest(m_invalid, QStringLiteral("The request body must be a JSON object."));
  m_object = doc.object();
}

// Does not return, which is why the readers below carry on after calling it without a return of
// their own.
void JsonBody::invalid(const QString& key) const {
  throw badRequest(m_invalid, QStringLiteral("The field '%1' is invalid.").arg(key), {{"field", key}});
}

QString JsonBody::requiredString(const QString& key, const QString& missingCode) const {
  const QJsonValue v = m_object.value(key);
  // Absent and null fall through to the missing case: the number 5 gives the invalid code, while
  // null or "  " gives missingCode.
  if (!v.isUndefined() && !v.isNull() && !v.isString())
    invalid(key);
  const QString s = v.toString().trimmed();
  if (s.isEmpty())
    throw badRequest(missingCode, QStringLiteral("The field '%1' is required.").arg(key), {{"field", key}});
  return s;
}

// Unlike requiredString this does not trim, and an empty string counts as a value.
std::optional<QString> JsonBody::optionalString(const QString& key) const {
  const QJsonValue v = m_object.value(key);
  if (v.isUndefined() || v.isNull())
    return std::nullopt;
  if (!v.isString())
    invalid(key);
  return v.toString();
}

std::optional<bool> JsonBody::optionalBool(const QString& key) const {
  const QJsonValue v = m_object.value(key);
  if (v.isUndefined() || v.isNull())
    return std::nullopt;
  if (!v.isBool())
    invalid(key);
  return v.toBool();
}

// JSON numbers arrive as doubles, so whole-number and range checks are left to the caller.
std::optional<double> JsonBody::optionalNumber(const QString& key) const {
  const QJsonValue v = m_object.value(key);
  if (v.isUndefined() || v.isNull())
    return std::nullopt;
  if (!v.isDouble())
    invalid(key);
  return v.toDouble();
}

std::optional<QJsonArray> JsonBody::optionalArray(const QString& key) const {
  const QJsonValue v = m_object.value(key);
  if (v.isUndefined() || v.isNull())
    return std::nullopt;
  if (!v.isArray())
    invalid(key);
  return v.toArray();
}

std::optional<QJsonObject> JsonBody::optionalObject(const QString& key) const {
  const QJsonValue v = m_object.value(key);
  if (v.isUndefined() || v.isNull())
    return std::nullopt;
  if (!v.isObject())
    invalid(key);
  return v.toObject();
}

QStringList JsonBody::stringList(const QString& key) const {
  QStringList out;
  // One element that is not a string rejects the whole list, and the error names the list's key,
  // not the position. value_or returns by value, so the array lives for the whole loop.
  for (const QJsonValue& v : optionalArray(key).value_or(QJsonArray())) {
    if (!v.isString())
      invalid(key);
    out.append(v.toString());
  }
  return out;
}

} // namespace murmela::service
