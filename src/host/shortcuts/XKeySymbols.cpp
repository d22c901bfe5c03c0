#include "XKeySymbols.h"

#include <QStringList>

#include <array>

namespace murmela::host {

namespace {
struct NamedKey {
  const char* token;
  uint32_t keysym;
  const char* name;
};

// Values from the X protocol's keysym table.
constexpr std::array kNamedKeys{
    NamedKey{"Space", 0x0020, "space"},         NamedKey{"Up", 0xff52, "Up"},
    NamedKey{"Down", 0xff54, "Down"},           NamedKey{"Left", 0xff51, "Left"},
    NamedKey{"Right", 0xff53, "Right"},         NamedKey{"Escape", 0xff1b, "Escape"},
    NamedKey{"Enter", 0xff0d, "Return"},        NamedKey{"Tab", 0xff09, "Tab"},
    NamedKey{"Backspace", 0xff08, "BackSpace"}, NamedKey{"Delete", 0xffff, "Delete"},
    NamedKey{"Home", 0xff50, "Home"},           NamedKey{"End", 0xff57, "End"},
    NamedKey{"PageUp", 0xff55, "Prior"},        NamedKey{"PageDown", 0xff56, "Next"},
};
constexpr uint32_t kKeysymF1 = 0xffbe;
constexpr int kLastFunctionKey = 35;
} // namespace

XKeySymbol xKeySymbol(const QString& keyToken) {
  if (keyToken.size() == 1) {
    const char16_t c = keyToken.at(0).unicode();
    if (c >= u'A' && c <= u'Z')
      return {uint32_t(c - u'A' + u'a'), keyToken.toLower()};
    if (c >= u'0' && c <= u'9')
      return {uint32_t(c), keyToken};
    return {};
  }
  for (const NamedKey& key : kNamedKeys) {
    if (keyToken == QLatin1String(key.token))
      return {key.keysym, QString::fromLatin1(key.name)};
  }
  if (keyToken.startsWith(QLatin1Char('F'))) {
    bool ok = false;
    const int number = keyToken.mid(1).toInt(&ok);
    if (ok && number >= 1 && number <= kLastFunctionKey)
      return {kKeysymF1 + uint32_t(number - 1), keyToken};
  }
  return {};
}

QString portalTrigger(const Shortcut& shortcut) {
  const XKeySymbol key = xKeySymbol(shortcut.key);
  if (key.keysym == 0)
    return {};
  QStringList parts;
  if (shortcut.commandOrControl)
    parts << QStringLiteral("CTRL");
  if (shortcut.alt)
    parts << QStringLiteral("ALT");
  if (shortcut.shift)
    parts << QStringLiteral("SHIFT");
  parts << key.name;
  return parts.join(QLatin1Char('+'));
}

} // namespace murmela::host
