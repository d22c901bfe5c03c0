#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

} // namespace murmela::service
