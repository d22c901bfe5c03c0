#pragma once

#include "core/settings/Shortcut.h"

#include <QString>

#include <cstdint>

namespace murmela::host {

// A shortcut key as the X keyboard names it: the keysym of its unshifted symbol and that keysym's name.
struct XKeySymbol {
  uint32_t keysym = 0;
  QString name;
};

// The X keysym of a key token ("V" -> v, "Enter" -> Return, "F5" -> F5); keysym 0 when X has no such key
// (F36 and above).
XKeySymbol xKeySymbol(const QString& keyToken);

// The shortcut in the desktop portal's trigger format ("CTRL+ALT+SHIFT+v"), or an empty text when its key
// has no keysym.
QString portalTrigger(const Shortcut& shortcut);

} // namespace murmela::host
