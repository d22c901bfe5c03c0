#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

namespace murmela::service {

constexpr quint16 defaultServicePort = 47800;

struct ServiceConfig {
  QHostAddress host = QHostAddress::LocalHost;
  quint16 port = defaultServicePort; // 0 picks a free port
  QString dataDir;
  // Origin written into upload and attachment URLs; empty means http://host:port.
  QString publicUrl;
  QString seed;
  // Master secret for token and URL signatures; empty means read or create <dataDir>/secret.key.
  QByteArray secret;
  // Argon2id cost. The defaults are libsodium's interactive limits; tests lower them.
  quint64 argon2OpsLimit = 2;
  quint64 argon2MemLimitBytes = 64ull * 1024 * 1024;
  int accessTokenSeconds = 15 * 60;
  int refreshTokenDays = 30;
  int attachmentUrlSeconds = 60 * 60;
  int uploadPolicySeconds = 15 * 60;
  qint64 maxUploadBytes = 25ll * 1024 * 1024;
  int hubPingSeconds = 15;
  int hubClientTimeoutSeconds = 30;
  // Sliding windows: at most N events per window, per user (messages) or per identifier (logins).
  int messageRateLimit = 10;
  int messageRateWindowSeconds = 10;
  int loginFailureLimit = 10;
  int loginFailureWindowSeconds = 60;
};

} // namespace murmela::service
