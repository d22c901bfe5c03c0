/*
 * Issues and checks HMAC signatures for uploads and reads. The issuing and the checking side
 * rebuild the same message from the same values, so a change to a message layout invalidates
 * signatures already handed out. Nothing is stored: the signed values travel with the request.
 */
#include "StorageSigner.h"

#include "auth/Crypto.h"
#include "core/Clock.h"

namespace murmela::service {

namespace {

QByteArray policyMessage(const QString& key, const QString& type, qint64 maxSize, qint64 expires) {
  // The leading "upload" or "read" keeps the two kinds of signature from standing in for one
  // another.
  return "upload\n" + key.toUtf8() + '\n' + type.toUtf8() + '\n' + QByteArray::number(maxSize) + '\n' +
         QByteArray::number(expires);
}

} // namespace

QByteArray StorageSigner::sign(const QByteArray& message) const {
  return crypto::base64Url(crypto::hmacSha256(m_key, message));
}

QJsonObject StorageSigner::uploadFields(const QString& objectKey, const QString& contentType, qint64 maxSize,
                                        qint64 expiresAt) const {
  return {{"key", objectKey},
          {"Content-Type", contentType},
          {"x-murmela-max-size", QString::number(maxSize)},
          {"x-murmela-expires", QString::number(expiresAt)},
          {"x-murmela-signature",
           QString::fromLatin1(sign(policyMessage(objectKey, contentType, maxSize, expiresAt)))}};
}

StorageSigner::PolicyCheck StorageSigner::verifyUpload(const QMap<QString, QString>& fields,
                                                       Policy* policy) const {
  for (const char* name :
       {"key", "Content-Type", "x-murmela-max-size", "x-murmela-expires", "x-murmela-signature"})
    if (!fields.contains(QLatin1String(name)))
      return PolicyCheck::Missing;
  bool okSize = false, okExpiry = false;
  // The policy is filled before the signature is checked, so callers may use it only when the
  // result is Ok. The size limit is just passed on, not compared with data here.
  policy->objectKey = fields.value("key");
  policy->contentType = fields.value("Content-Type");
  policy->maxSize = fields.value("x-murmela-max-size").toLongLong(&okSize);
  policy->expiresAt = fields.value("x-murmela-expires").toLongLong(&okExpiry);
  if (!okSize || !okExpiry)
    return PolicyCheck::BadSignature;
  const QByteArray expected =
      sign(policyMessage(policy->objectKey, policy->contentType, policy->maxSize, policy->expiresAt));
  if (!crypto::equalConstantTime(expected, fields.value("x-murmela-signature").toLatin1()))
    return PolicyCheck::BadSignature;
  // Expiry is tested after the signature, so Expired implies a genuine policy. One that expires at
  // 1000 still passes at 1000 and fails at 1001.
  if (policy->expiresAt < nowSeconds())
    return PolicyCheck::Expired;
  return PolicyCheck::Ok;
}

QString StorageSigner::readQuery(const QString& objectKey, qint64 expiresAt) const {
  const QByteArray sig = sign("read\n" + objectKey.toUtf8() + '\n' + QByteArray::number(expiresAt));
  return QStringLiteral("expires=%1&signature=%2").arg(expiresAt).arg(QString::fromLatin1(sig));
}

bool StorageSigner::verifyRead(const QString& objectKey, const QString& expires,
                               const QString& signature) const {
  bool ok = false;
  const qint64 at = expires.toLongLong(&ok);
  if (!ok)
    return false;
  const QByteArray expected = sign("read\n" + objectKey.toUtf8() + '\n' + QByteArray::number(at));
  // The last valid second is included, as in verifyUpload.
  return crypto::equalConstantTime(expected, signature.toLatin1()) && at >= nowSeconds();
}

} // namespace murmela::service
