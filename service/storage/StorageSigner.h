#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace murmela::service {

// Signs upload policies (object key, content type, size limit, expiry) and read URLs with HMAC.
class StorageSigner {
public:
  explicit StorageSigner(QByteArray key) : m_key(std::move(key)) {}

  QJsonObject uploadFields(const QString& objectKey, const QString& contentType, qint64 maxSize,
                           qint64 expiresAt) const;

  enum class PolicyCheck { Ok, Missing, BadSignature, Expired };
  struct Policy {
    QString objectKey;
    QString contentType;
    qint64 maxSize = 0;
    qint64 expiresAt = 0;
  };
  PolicyCheck verifyUpload(const QMap<QString, QString>& fields, Policy* policy) const;

  // Query string "expires=...&signature=..." for reading the object.
  QString readQuery(const QString& objectKey, qint64 expiresAt) const;
  bool verifyRead(const QString& objectKey, const QString& expires, const QString& signature) const;

private:
  QByteArray sign(const QByteArray& message) const;
  QByteArray m_key;
};

} // namespace murmela::service
