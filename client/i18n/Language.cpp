/*
 * Maps a preference and a platform tag to one of two languages, and a language to its code and
 * tag.
 */
#include "Language.h"

namespace murmela {

Language resolveLocale(const QString& preference, const QString& platformLanguageTag) {
  // Matched exactly, so "system", "EN" or an empty preference goes on to the platform tag.
  if (preference == QLatin1String("en"))
    return Language::En;
  if (preference == QLatin1String("tr"))
    return Language::Tr;
  return platformLanguageTag.trimmed().toLower().startsWith(QLatin1String("en")) ? Language::En
                                                                                 : Language::Tr;
}

QString languageCode(Language language) {
  return language == Language::En ? QStringLiteral("en") : QStringLiteral("tr");
}

QString localeTag(Language language) {
  return language == Language::En ? QStringLiteral("en-US") : QStringLiteral("tr-TR");
}

} // namespace murmela
