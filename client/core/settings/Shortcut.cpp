/*
 * Turns a pressed key and its modifiers into an accelerator text, checks such a text, and spells
 * it for display. Capture maps the key name to a token with normalizeShortcutKey and writes the
 * text with Shortcut::toString, while parseShortcut reads the same form back strictly. Both
 * directions rest on isShortcutKeyToken, so a key that capture accepts is also one that parsing
 * accepts. The functions keep no state beyond two constant lists.
 */
#include "Shortcut.h"

#include <QStringList>

namespace murmela {

namespace {
const QStringList& namedKeys() {
  static const QStringList keys = {
      QStringLiteral("Space"),     QStringLiteral("Up"),      QStringLiteral("Down"),  QStringLiteral("Left"),
      QStringLiteral("Right"),     QStringLiteral("Escape"),  QStringLiteral("Enter"), QStringLiteral("Tab"),
      QStringLiteral("Backspace"), QStringLiteral("Delete"),  QStringLiteral("Home"),  QStringLiteral("End"),
      QStringLiteral("PageUp"),    QStringLiteral("PageDown")};
  return keys;
}

// Takes F1 to F99 without a leading zero, so "F0" and "F05" are refused. isDigit also accepts
// digits of other scripts, which the comparison with '9' keeps out.
bool isFunctionKey(const QString& token) {
  if (token.size() < 2 || token.size() > 3 || token.at(0) != QLatin1Char('F'))
    return false;
  for (int i = 1; i < token.size(); ++i) {
    if (!token.at(i).isDigit() || token.at(i).unicode() > '9')
      return false;
  }
  const int number = token.mid(1).toInt();
  return number >= 1 && number <= 99 && token.at(1) != QLatin1Char('0');
}
} // namespace

// Writes the modifiers in the order parseShortcut demands; changing the order here alone would
// make captured shortcuts fail to parse.
QString Shortcut::toString() const {
  QStringList parts;
  if (commandOrControl)
    parts << QStringLiteral("CommandOrControl");
  if (alt)
    parts << QStringLiteral("Alt");
  if (shift)
    parts << QStringLiteral("Shift");
  parts << key;
  return parts.join(QLatin1Char('+'));
}

bool isShortcutKeyToken(const QString& token) {
  if (token.size() == 1) {
    const char16_t c = token.at(0).unicode();
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
  }
  return isFunctionKey(token) || namedKeys().contains(token);
}

std::optional<Shortcut> parseShortcut(const QString& text) {
  // Splitting keeps empty parts, so there is at least one token and last() below is valid. An
  // empty text gives one empty key, which is refused.
  const QStringList tokens = text.split(QLatin1Char('+'));
  Shortcut shortcut;
  // Each modifier may appear once and only after the ones that precede it in the fixed order.
  int nextModifier = 0;
  for (int i = 0; i < tokens.size() - 1; ++i) {
    const QString& token = tokens.at(i);
    int rank = -1;
    if (token == QLatin1String("CommandOrControl"))
      rank = 0;
    else if (token == QLatin1String("Alt"))
      rank = 1;
    else if (token == QLatin1String("Shift"))
      rank = 2;
    // An unknown token keeps rank -1 and fails here too. In "Shift+Alt+V", Shift sets nextModifier
    // to 3, so Alt with rank 1 is refused.
    if (rank < nextModifier)
      return std::nullopt;
    nextModifier = rank + 1;
    shortcut.commandOrControl |= rank == 0;
    shortcut.alt |= rank == 1;
    shortcut.shift |= rank == 2;
  }
  shortcut.key = tokens.last();
  if (!isShortcutKeyToken(shortcut.key))
    return std::nullopt;
  return shortcut;
}

bool isValidShortcut(const QString& text) {
  return parseShortcut(text).has_value();
}

QString normalizeShortcutKey(const QString& keyName) {
  // Has to come before trimming, which would leave nothing of a space.
  if (keyName == QLatin1String(" "))
    return QStringLiteral("Space");
  const QString name = keyName.trimmed();
  if (name.isEmpty())
    return {};
  QString token;
  if (name.size() == 1 && name.at(0).isLetter())
    token = name.toUpper();
  else if (name.size() <= 3 && name.at(0).toUpper() == QLatin1Char('F'))
    token = name.toUpper();
  else if (name == QLatin1String("ArrowUp") || name == QLatin1String("ArrowDown") ||
           name == QLatin1String("ArrowLeft") || name == QLatin1String("ArrowRight"))
    token = name.mid(5);
  else
    token = name;
  // Letters beyond A-Z (an "ü" key) and names outside the accepted set are not global shortcuts.
  return isShortcutKeyToken(token) ? token : QString();
}

ShortcutCapture captureShortcut(const QString& keyName, bool ctrl, bool alt, bool shift, bool meta) {
  // Bare Escape cancels, but Escape with a modifier goes on and can become
  // "CommandOrControl+Escape".
  if (keyName == QLatin1String("Escape") && !ctrl && !alt && !shift && !meta)
    return {std::nullopt, QStringLiteral("pushToTalk.captureCancelled")};
  static const QStringList modifierKeys = {QStringLiteral("Control"), QStringLiteral("Shift"),
                                           QStringLiteral("Alt"), QStringLiteral("Meta")};
  if (modifierKeys.contains(keyName))
    return {std::nullopt, QStringLiteral("pushToTalk.primaryKeyRequired")};
  const QString key = normalizeShortcutKey(keyName);
  if (key.isEmpty())
    return {std::nullopt, QStringLiteral("pushToTalk.unsupportedKey")};
  Shortcut shortcut;
  shortcut.commandOrControl = ctrl || meta;
  shortcut.alt = alt;
  shortcut.shift = shift;
  shortcut.key = key;
  return {shortcut.toString(), {}};
}

std::optional<QString> formatShortcut(const std::optional<QString>& shortcut, const QString& platformName) {
  if (!shortcut || shortcut->isEmpty())
    return std::nullopt;
  const bool mac = platformName.contains(QLatin1String("mac"), Qt::CaseInsensitive);
  // The parts are respelled without being validated; a token with no special spelling passes
  // through unchanged.
  QStringList parts = shortcut->split(QLatin1Char('+'));
  for (QString& part : parts) {
    if (part == QLatin1String("CommandOrControl"))
      part = mac ? QStringLiteral("Cmd") : QStringLiteral("Ctrl");
    else if (part == QLatin1String("Alt") && mac)
      part = QStringLiteral("Option");
  }
  return parts.join(QStringLiteral(" + "));
}

} // namespace murmela
