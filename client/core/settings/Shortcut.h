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

// What one key press while capturing a shortcut gives: the shortcut, or none with the dictionary key of
// the text that says why (empty when a shortcut came out).
struct ShortcutCapture {
  std::optional<QString> shortcut;
  QString textKey;
  bool operator==(const ShortcutCapture&) const = default;
};

// keyName is the produced key value ("k", " ", "ArrowUp", "Shift", ...); Control and Meta both give
// CommandOrControl.
ShortcutCapture captureShortcut(const QString& keyName, bool ctrl, bool alt, bool shift, bool meta);

// How a shortcut reads on this platform ("Alt + Shift + V", "Cmd + Option + P" where the platform name
// contains "mac"); none for an empty or absent shortcut, which shows as unassigned.
std::optional<QString> formatShortcut(const std::optional<QString>& shortcut, const QString& platformName);

} // namespace murmela
