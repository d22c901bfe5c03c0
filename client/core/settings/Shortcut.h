#pragma once

#include <QString>

#include <optional>

namespace murmela {

// A global shortcut in the host's accelerator format: modifiers in the fixed order CommandOrControl, Alt,
// Shift, then one key token, joined by "+" (for example "Alt+Shift+V").
struct Shortcut {
  bool commandOrControl = false;
  bool alt = false;
  bool shift = false;
  QString key;

  QString toString() const;
  bool operator==(const Shortcut&) const = default;
};

// The shortcut a text names, or nothing when it breaks the format (unknown token, modifiers out of order
// or repeated, no key, or more than one key).
std::optional<Shortcut> parseShortcut(const QString& text);
bool isValidShortcut(const QString& text);

// Whether a text is one of the accepted key tokens ("A"-"Z", "0"-"9", "F1"-"F99", "Space", arrows, ...).
bool isShortcutKeyToken(const QString& token);

// The key token for a key's produced name (" " -> "Space", "a" -> "A", "ArrowUp" -> "Up", "f5" -> "F5"),
// or an empty text when the key cannot be part of a global shortcut.
QString normalizeShortcutKey(const QString& keyName);

} // namespace murmela
