#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace murmela::service {

// HS256 JSON Web Tokens: {sub: user id, sid: session id, iat, exp}.
class AccessTokens {
public:
  AccessTokens(QByteArray key, int lifetimeSeconds) : m_key(std::move(key)), m_lifetime(lifetimeSeconds) {}

  struct Claims {
    QString userId;
    QString sessionId;
    qint64 expiresAt = 0;
  };

  QString issue(const QString& userId, const QString& sessionId) const;
  // Checks structure, algorithm, signature and expiry.
  std::optional<Claims> verify(const QString& token) const;

private:
  QByteArray m_key;
  int m_lifetime;
};

} // namespace murmela::service
