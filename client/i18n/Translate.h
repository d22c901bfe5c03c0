#pragma once

#include "Language.h"

#include <QString>
#include <QVariantMap>

namespace murmela {

// The text of a key in one language, falling back to Turkish, and to the key itself when neither table
// has it. Placeholders take the named parameters; a missing or null one becomes empty text, or the
// template's default.
QString translateFor(Language language, const QString& key, const QVariantMap& params = {});

// Marks a key that code keeps in a table and translates later, so that the dictionary check finds it.
inline QString i18nKey(const char* key) {
  return QString::fromUtf8(key);
}

} // namespace murmela
