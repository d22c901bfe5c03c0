#pragma once

#include "Language.h"

#include <QCollatorSortKey>
#include <QString>

namespace murmela {

// A key that orders texts as compareText does with its default options, for sorting many texts once
// each instead of comparing them pair by pair.
QCollatorSortKey textSortKey(const QString& text, Language language);

} // namespace murmela
