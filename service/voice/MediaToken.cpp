#include "MediaToken.h"

#include "auth/Crypto.h"
#include "core/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace murmela::service {

QString issueMediaToken(const QString& apiKey, const QByteArray& apiSecret, const MediaGrant& grant,
                        int lifetimeSeconds) {
  const qint64 now = nowSeconds();
  const QJsonObject video{
      {"room", grant.room},     {"roomJoin", true},
      {"canSubscribe", true},   {"canPublish", grant.canPublish},
      {"canPublishData", true}, {"canPublishSources", QJsonArray::fromStringList(grant.publishSources)}};
  const QJsonObject claims{{"iss", apiKey},
                           {"sub", grant.identity},
                           {"name", grant.name},
                           {"nbf", now - 10},
                           {"iat", now},
                           {"exp", now + lifetimeSeconds},
                           {"jti", grant.identity + QLatin1Char('-') + crypto::randomToken(6)},
                           {"video", video}};
  const QByteArray header = crypto::base64Url(R"({"alg":"HS256","typ":"JWT"})");
  const QByteArray payload = crypto::base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
  const QByteArray signingInput = header + '.' + payload;
  return QString::fromLatin1(signingInput + '.' +
                             crypto::base64Url(crypto::hmacSha256(apiSecret, signingInput)));
}

} // namespace murmela::service
