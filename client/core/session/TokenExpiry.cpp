/*
 * Finds out when a token runs out: the second dot-separated part is decoded to JSON and its
 * numeric exp is read. A step that fails gives null, which tokenExpiresWithin turns into false.
 */
#include "TokenExpiry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace murmela {

std::optional<qint64> readTokenExpiry(const QString& token) {
  const QStringList parts = token.split(QLatin1Char('.'));
  if (parts.size() < 2)
    return std::nullopt;
  QByteArray payload = parts.at(1).toLatin1();
  // Base64url is turned into plain padded base64: a payload of 10 characters gets two '=' to reach
  // 12.
  payload.replace('-', '+').replace('_', '/');
  while (payload.size() % 4 != 0)
    payload.append('=');
  const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded)
    return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return std::nullopt;
  const QJsonValue exp = document.object().value(QStringLiteral("exp"));
  if (!exp.isDouble() || !std::isfinite(exp.toDouble()))
    return std::nullopt;
  return qint64(std::floor(exp.toDouble()));
}

bool tokenExpiresWithin(const QString& token, qint64 seconds, qint64 nowSeconds) {
  const auto expiry = readTokenExpiry(token);
  // The limit is inclusive: 60 s left with a limit of 60 is true, and so is an expired token at
  // -10.
  return expiry && *expiry - nowSeconds <= seconds;
}

} // namespace murmela
