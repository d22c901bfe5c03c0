/*
 * Picks a translation by the number of people typing: one or two are named, from three on only the
 * count is given.
 */
#include "TypingText.h"

#include "i18n/Localization.h"

namespace murmela {

QString typingLineText(const QVector<TypingEntry>& typing, const Localization& l10n) {
  // A display name may be empty; the username then stands in for it.
  const auto name = [](const TypingEntry& e) { return e.displayName.isEmpty() ? e.username : e.displayName; };
  switch (typing.size()) {
  case 0:
    return {};
  case 1:
    return l10n.translate(QStringLiteral("typing.one"), {{QStringLiteral("name"), name(typing[0])}});
  case 2:
    return l10n.translate(QStringLiteral("typing.two"), {{QStringLiteral("first"), name(typing[0])},
                                                         {QStringLiteral("second"), name(typing[1])}});
  default:
    return l10n.translate(QStringLiteral("typing.many"), {{QStringLiteral("count"), int(typing.size())}});
  }
}

} // namespace murmela
