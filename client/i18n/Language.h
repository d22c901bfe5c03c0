#pragma once

#include <QString>

namespace murmela {

enum class Language { En, Tr };

// "tr" and "en" choose themselves; "system" follows the platform tag: English for any tag starting with
// "en" (trimmed, any case), Turkish for every other tag and for none.
Language resolveLocale(const QString& preference, const QString& platformLanguageTag);

// "en" or "tr".
QString languageCode(Language language);
// The tag used for every formatting: "en-US" or "tr-TR".
QString localeTag(Language language);

} // namespace murmela
