/*
 * Maps connection state to the badges the dock draws: a number of lit bars, a look and a Turkish
 * tooltip. Both builders work from their arguments alone and return at the first case that
 * matches, so a state that makes the later inputs meaningless has to be tested ahead of them.
 * toMap then flattens the result into a map whose keys are the field names.
 */
#include "LinkBadges.h"

namespace murmela::voice {

namespace {
// The dock's badges speak Turkish whatever the language.
const QString kOnline = QStringLiteral("online");
const QString kNeutral = QStringLiteral("neutral");
const QString kOffline = QStringLiteral("offline");
} // namespace

QVariantMap LinkBadge::toMap() const {
  return {{QStringLiteral("bars"), bars},
          {QStringLiteral("variant"), variant},
          {QStringLiteral("tooltip"), tooltip}};
}

LinkBadge hubLinkBadge(const QString& status, std::optional<int> latencyMs) {
  // A link that is down wins over a latency passed along with it: "disconnected" with 20 ms still
  // gives the offline badge.
  if (status == QLatin1String("disconnected") || status == QLatin1String("error"))
    return {4, kOffline, QStringLiteral("Ping • bağlantı yok")};
  if (status == QLatin1String("connecting"))
    return {0, kNeutral, QStringLiteral("Ping • bağlanıyor")};
  // Any status not handled above counts as online from here on; without a measurement it gets 3
  // bars and a tooltip with no number.
  if (!latencyMs)
    return {3, kOnline, QStringLiteral("Ping")};
  const int latency = *latencyMs;
  const QString tooltip = QStringLiteral("Ping • %1 ms").arg(latency);
  // Upper bounds are inclusive: 80 ms gives 4 bars, 81 gives 3, 220 gives 2 and 221 gives 1.
  if (latency <= 80)
    return {4, kOnline, tooltip};
  if (latency <= 140)
    return {3, kOnline, tooltip};
  if (latency <= 220)
    return {2, kOnline, tooltip};
  return {1, kOnline, tooltip};
}

LinkBadge voiceLinkBadge(const QString& scope, const QString& channelId, const QString& conversationId,
                         bool connecting, const QString& quality) {
  // Comes before the connecting test, so a connecting flag with no room or call still reads as not
  // connected.
  if (channelId.isEmpty() && conversationId.isEmpty())
    return {0, kNeutral, QStringLiteral("Ses sunucusu • bağlı değil")};
  if (connecting)
    return {0, kNeutral, QStringLiteral("Ses sunucusu • bağlanıyor")};
  const QString label = scope == QLatin1String("conversation") ? QStringLiteral("Sesli sohbet")
                                                               : QStringLiteral("Ses sunucusu");
  if (quality == QLatin1String("excellent"))
    return {4, kOnline, label + QStringLiteral(" • çok iyi")};
  if (quality == QLatin1String("good"))
    return {3, kOnline, label + QStringLiteral(" • iyi")};
  if (quality == QLatin1String("poor"))
    return {2, kOnline, label + QStringLiteral(" • zayıf")};
  if (quality == QLatin1String("lost"))
    return {4, kOffline, label + QStringLiteral(" • bağlantı koptu")};
  // An empty or unrecognised quality ends here as still being measured.
  return {1, kNeutral, label + QStringLiteral(" • ölçülüyor")};
}

} // namespace murmela::voice
