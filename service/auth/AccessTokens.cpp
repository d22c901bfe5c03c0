/*
 * Issues signed bearer tokens and turns a presented one back into user, session and expiry. Both
 * directions compute the same HMAC-SHA256 with m_key over the encoded header and payload, so a
 * token verifies only under the key that signed it. Nothing is stored here; the claims carry all
 * that verify() reads.
 */
#include "AccessTokens.h"

#include "Crypto.h"
#include "core/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace murmela::service {

QString AccessTokens::issue(const QString& userId, const QString& sessionId) const {
  const qint64 now = nowSeconds();
  const QByteArray header = crypto::base64Url(R"({"alg":"HS256","typ":"JWT"})");
  // The 9 random bytes become a 12-character jti, so two tokens issued for one session in the same
  // second still differ.
  const QJsonObject claims{{"sub", userId},
                           {"sid", sessionId},
                           {"iat", now},
                           {"exp", now + m_lifetime},
                           {"jti", crypto::randomToken(9)}};
  const QByteArray payload = crypto::base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
  const QByteArray signingInput = header + '.' + payload;
  return QString::fromLatin1(signingInput + '.' + crypto::base64Url(crypto::hmacSha256(m_key, signingInput)));
}

std::optional<AccessTokens::Claims> AccessTokens::verify(const QString& token) const {
  const QList<QByteArray> parts = token.toLatin1().split('.');
  if (parts.size() != 3)
    return std::nullopt;
  bool ok = false;
  const QByteArray signature = crypto::fromBase64Url(parts[2], &ok);
  // The MAC covers the received text, not re-serialized JSON, whose key order or spacing could
  // differ.
  if (!ok || !crypto::equalConstantTime(signature, crypto::hmacSha256(m_key, parts[0] + '.' + parts[1])))
    return std::nullopt;
  const QJsonObject header = QJsonDocument::fromJson(crypto::fromBase64Url(parts[0], &ok)).object();
  if (!ok || header.value("alg").toString() != QLatin1String("HS256"))
    return std::nullopt;
  const QJsonObject claims = QJsonDocument::fromJson(crypto::fromBase64Url(parts[1], &ok)).object();
  if (!ok)
    return std::nullopt;
  Claims c{claims.value("sub").toString(), claims.value("sid").toString(),
           static_cast<qint64>(claims.value("exp").toDouble())};
  // A missing claim reads as an empty string or 0 and is refused here. Expiry is exclusive: exp
  // 1000 passes at 999 and fails at 1000.
  if (c.userId.isEmpty() || c.sessionId.isEmpty() || c.expiresAt <= nowSeconds())
    return std::nullopt;
  return c;
}

} // namespace murmela::service
