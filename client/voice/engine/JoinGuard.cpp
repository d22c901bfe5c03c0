/*
 * Checks the form of a media server address and access token and returns the first reason to
 * refuse the join, or nothing. The address is checked before the token, and the token's length and
 * alphabet before its payload is decoded and its claims are read. Of the signature only the
 * alphabet is checked.
 */
#include "JoinGuard.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace murmela::voice {

namespace {

constexpr qsizetype kMaxUrlLength = 2048;
constexpr qsizetype kMaxTokenLength = 16 * 1024;
// Clocks of client and media server differ a little; the server has the last word anyway.
constexpr qint64 kClockSkewSeconds = 60;

// Everything above 0x7e counts, so DEL and all non-ASCII letters are refused too; an international
// host name has to come in its ASCII form.
bool hasUnsafeCharacters(const QString& text) {
  for (const QChar c : text)
    if (c.isSpace() || c.category() == QChar::Other_Control || c.unicode() > 0x7e)
      return true;
  return false;
}

// Padding with "=" fails here, as JWT parts are written without it.
bool isBase64UrlPart(QStringView part) {
  if (part.isEmpty())
    return false;
  for (const QChar c : part)
    if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_')
      return false;
  return true;
}

} // namespace

std::optional<QString> checkJoin(const QString& url, const QString& token, qint64 nowSeconds) {
  if (url.isEmpty() || url.size() > kMaxUrlLength || hasUnsafeCharacters(url))
    return QStringLiteral("The media server address is not valid");
  const QUrl parsed(url, QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty() ||
      !(scheme == u"ws" || scheme == u"wss" || scheme == u"http" || scheme == u"https"))
    return QStringLiteral("The media server address is not valid");

  if (token.isEmpty() || token.size() > kMaxTokenLength)
    return QStringLiteral("The media access token is not valid");
  // split() keeps empty parts: "a.b." gives three parts and is refused for the empty last one.
  const QStringList parts = token.split(u'.');
  if (parts.size() != 3 || !isBase64UrlPart(parts[0]) || !isBase64UrlPart(parts[1]) ||
      !isBase64UrlPart(parts[2]))
    return QStringLiteral("The media access token is not valid");
  const auto payload = QByteArray::fromBase64Encoding(
      parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                               QByteArray::AbortOnBase64DecodingErrors);
  if (!payload)
    return QStringLiteral("The media access token is not valid");
  const QJsonDocument document = QJsonDocument::fromJson(*payload);
  if (!document.isObject())
    return QStringLiteral("The media access token is not valid");
  const QJsonObject claims = document.object();
  if (claims.value("sub").toString().isEmpty())
    return QStringLiteral("The media access token names no participant");
  const QJsonObject grant = claims.value("video").toObject();
  if (grant.value("room").toString().isEmpty() || !grant.value("roomJoin").toBool())
    return QStringLiteral("The media access token grants no room");
  // A token without "exp" passes, while one that is not a number is refused. With "exp" 1000 the
  // join still passes at 1060 (1060 < 1060 is false) and fails at 1061.
  const QJsonValue expiry = claims.value("exp");
  if (!expiry.isUndefined() &&
      (!expiry.isDouble() || qint64(expiry.toDouble()) + kClockSkewSeconds < nowSeconds))
    return QStringLiteral("The media access token has expired");
  return std::nullopt;
}

} // namespace murmela::voice
