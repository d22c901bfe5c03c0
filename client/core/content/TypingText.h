#pragma once

#include "core/state/HubStatusStore.h"

#include <QString>

namespace murmela {

class Localization;

// "… is typing" for a scope's typing list, empty when nobody types; shared by channels and conversations.
QString typingLineText(const QVector<TypingEntry>& typing, const Localization& l10n);

} // namespace murmela
