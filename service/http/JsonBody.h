#pragma once

#include "ApiError.h"
#include "HttpTypes.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace murmela::service {

// Typed reading of a JSON object body. Wrong types answer 400 with the caller's code; absent and null
// are the same for optional fields.
class JsonBody {
public:
  JsonBody(const HttpRequest& request, QString invalidCode);
  explicit JsonBody(QJsonObject object, QString invalidCode) :
      m_object(std::move(object)), m_invalid(std::move(invalidCode)) {}

  const QJsonObject& object() const { return m_object; }
  bool has(const QString& key) const { return m_object.contains(key); }
  bool isNull(const QString& key) const { return !has(key) || m_object.value(key).isNull(); }

  // Present, a string and not blank after trimming, else 400 `missingCode`.
  QString requiredString(const QString& key, const QString& missingCode) const;
  std::optional<QString> optionalString(const QString& key) const;
  std::optional<bool> optionalBool(const QString& key) const;
  std::optional<double> optionalNumber(const QString& key) const;
  std::optional<QJsonArray> optionalArray(const QString& key) const;
  std::optional<QJsonObject> optionalObject(const QString& key) const;
  QStringList stringList(const QString& key) const; // absent → empty

  [[noreturn]] void invalid(const QString& key) const;

private:
  QJsonObject m_object;
  QString m_invalid;
};

} // namespace murmela::service
