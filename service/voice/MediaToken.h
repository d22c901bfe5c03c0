#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace murmela::service {

// An access token of the media server: an HS256 JWT signed with the API secret, issued by the API key,
// naming the participant (identity = user id, name = display name) and its room grant.
struct MediaGrant {
  QString identity;
  QString name;
  QString room;
  bool canPublish = false;
  QStringList publishSources; // microphone, camera, screen_share, screen_share_audio
};

QString issueMediaToken(const QString& apiKey, const QByteArray& apiSecret, const MediaGrant& grant,
                        int lifetimeSeconds);

struct MediaClaims {
  MediaGrant grant;
  bool canSubscribe = false;
};

// Checks what our own media gateway accepts: the HS256 signature with the secret, the issuer, the time
// window and a room-join grant naming a room and an identity. Sets `reason` when it refuses.
std::optional<MediaClaims> verifyMediaToken(const QString& apiKey, const QByteArray& apiSecret,
                                            const QString& token, QString* reason);

} // namespace murmela::service
