/*
 * Stateless rules for the presence words: which strings count, what users see of themselves, and
 * each word's label key and colour. Matching is exact and case-sensitive, so "Online" is unknown.
 * In the label and colour functions the last return serves "offline" and every unknown string
 * alike.
 */
#include "Presence.h"

#include "i18n/Translate.h"

namespace murmela::presence {

bool isKnown(const QString& status) {
  return status == QLatin1String("online") || status == QLatin1String("idle") ||
         status == QLatin1String("dnd") || status == QLatin1String("offline");
}

QString normalize(const QString& status) {
  return isKnown(status) ? status : QStringLiteral("offline");
}

QString ownDisplayedStatus(const QString& hubStatus, const QString& preference) {
  // Only these two hub words hide the preference; with "connecting" a "dnd" is still shown as
  // "dnd".
  if (hubStatus == QLatin1String("disconnected") || hubStatus == QLatin1String("error"))
    return QStringLiteral("offline");
  return preference;
}

QString labelKey(const QString& status) {
  if (status == QLatin1String("online"))
    return i18nKey("presence.online");
  if (status == QLatin1String("idle"))
    return i18nKey("presence.idle");
  if (status == QLatin1String("dnd"))
    return i18nKey("presence.dnd");
  return i18nKey("presence.offline");
}

QColor color(const QString& status) {
  if (status == QLatin1String("online"))
    return QColor(0x7b, 0xd3, 0xff);
  if (status == QLatin1String("idle"))
    return QColor(0xf6, 0xc7, 0x60);
  if (status == QLatin1String("dnd"))
    return QColor(0xff, 0x8f, 0x8f);
  return QColor(0x8e, 0x97, 0xab);
}

} // namespace murmela::presence
