/*
 * Issues and checks the signed tokens that admit a participant to a media room. Issuing builds a
 * JSON claim set with a nested room grant, encodes it and appends an HMAC over the encoded text.
 * Checking recomputes that HMAC over the text as received and reads the claims only after it
 * matches, then tests issuer, time window and grant in turn.
 */
#include "MediaToken.h"

#include "auth/Crypto.h"
#include "core/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace murmela::service {

QString issueMediaToken(const QString& apiKey, const QByteArray& apiSecret, const MediaGrant& grant,
                        int lifetimeSeconds) {
  const qint64 now = nowSeconds();
  const QJsonObject video{
      {"room", grant.room},     {"roomJoin", true},
      {"canSubscribe", true},   {"canPublish", grant.canPublish},
      {"canPublishData", true}, {"canPublishSources", QJsonArray::fromStringList(grant.publishSources)}};
  // With now = 1000 and a lifetime of 60, the token holds from 990 up to, but not including, 1060.
  // The 10 seconds before now let a verifier with a slightly slow clock accept a fresh token.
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

std::optional<MediaClaims> verifyMediaToken(const QString& apiKey, const QByteArray& apiSecret,
                                            const QString& token, QString* reason) {
  // Writes through `reason` without a null test, so callers must pass a valid pointer.
  const auto refuse = [reason](const char* why) {
    *reason = QString::fromLatin1(why);
    return std::nullopt;
  };
  const QList<QByteArray> parts = token.toLatin1().split('.');
  if (parts.size() != 3)
    return refuse("malformed token");
  bool ok = false;
  const QJsonObject header = QJsonDocument::fromJson(crypto::fromBase64Url(parts[0], &ok)).object();
  // The algorithm is pinned, so the token's own header cannot choose how it is checked.
  if (!ok || header.value("alg").toString() != QLatin1String("HS256"))
    return refuse("unsupported token");
  const QByteArray signature = crypto::fromBase64Url(parts[2], &ok);
  if (!ok || !crypto::equalConstantTime(signature, crypto::hmacSha256(apiSecret, parts[0] + '.' + parts[1])))
    return refuse("bad signature");
  const QJsonObject claims = QJsonDocument::fromJson(crypto::fromBase64Url(parts[1], &ok)).object();
  if (!ok || claims.isEmpty())
    return refuse("malformed token");
  if (claims.value("iss").toString() != apiKey)
    return refuse("unknown issuer");
  const qint64 now = nowSeconds();
  // An expiry is mandatory: a missing or non-numeric one is refused like a past one. "nbf" below
  // may be absent.
  if (!claims.value("exp").isDouble() || qint64(claims.value("exp").toDouble()) <= now)
    return refuse("token expired");
  if (claims.value("nbf").isDouble() && qint64(claims.value("nbf").toDouble()) > now)
    return refuse("token not yet valid");
  const QJsonObject video = claims.value("video").toObject();
  MediaClaims out;
  out.grant.identity = claims.value("sub").toString();
  out.grant.name = claims.value("name").toString();
  out.grant.room = video.value("room").toString();
  if (!video.value("roomJoin").toBool() || out.grant.room.isEmpty() || out.grant.identity.isEmpty())
    return refuse("no room grant");
  // An absent publish or subscribe flag counts as granted, whereas an absent roomJoin was refused
  // above.
  out.grant.canPublish = video.value("canPublish").toBool(true);
  out.canSubscribe = video.value("canSubscribe").toBool(true);
  for (const QJsonValue& s : video.value("canPublishSources").toArray())
    out.grant.publishSources << s.toString();
  return out;
}

} // namespace murmela::service
