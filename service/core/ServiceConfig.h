#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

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
  // Media server for voice rooms; without a URL, key and secret voice joins answer
  // "voice.media_unavailable".
  QString mediaUrl;
  QString mediaApiKey;
  QByteArray mediaApiSecret;
  int mediaTokenSeconds = 6 * 60 * 60;
  // Our own media gateway on /rtc, carried by a local Janus listening on 127.0.0.1:<janusPort>
  // (0: no gateway). Voice grants point at it unless a media server URL is configured above.
  quint16 janusPort = 0;
  QByteArray janusApiSecret; // empty: read or create <dataDir>/janus-api.secret
  // A media connection that drops without a leave ends the voice presence after this long, unless
  // the user is back in the room by then.
  int mediaDropGraceSeconds = 15;
  // A user whose last hub connection closed leaves voice after this long unless back.
  int voiceGraceSeconds = 60;
  // Folder holding latest.json and the release packages; empty serves none.
  QString updatesDir;
  // Link previews: fetch limits, and origins trusted besides public addresses (development only).
  int linkPreviewTimeoutMs = 5000;
  qint64 linkPreviewMaxBytes = 512 * 1024;
  QStringList linkPreviewTrustedOrigins;
};

} // namespace murmela::service
