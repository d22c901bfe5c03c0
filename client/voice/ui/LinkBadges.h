#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace murmela::voice {

// One link-quality badge of the dock: how many of its four bars are lit, its look and its tooltip.
struct LinkBadge {
  int bars = 0;
  QString variant; // "online", "neutral" or "offline"
  QString tooltip;
  bool operator==(const LinkBadge&) const = default;
  QVariantMap toMap() const;
};

// The hub's link: status as the hub store reports it, latency when measured.
LinkBadge hubLinkBadge(const QString& status, std::optional<int> latencyMs);

// The voice room's link, from the voice store's fields.
LinkBadge voiceLinkBadge(const QString& scope, const QString& channelId, const QString& conversationId,
                         bool connecting, const QString& quality);

} // namespace murmela::voice
