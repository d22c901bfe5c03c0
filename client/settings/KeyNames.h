#pragma once

#include <QString>

namespace murmela {

// The produced key value of a key press, as shortcut capture reads it: the character typed for printable
// keys (" " for the space bar, the letter itself while Control is held), else the key's name ("Escape",
// "ArrowUp", "F5", "Shift", "Control", ...); empty for keys without one.
QString producedKeyName(int qtKey, const QString& text);

} // namespace murmela
