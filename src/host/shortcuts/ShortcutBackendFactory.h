#pragma once

#include "ShortcutBackend.h"

#include <memory>

namespace murmela::host {

// The backend for the platform the application runs on: X key grabs on xcb, the desktop portal on the
// session bus under Wayland, and one that refuses every shortcut elsewhere. MURMELA_SHORTCUT_BACKEND
// ("x11" or "portal") picks one regardless of the platform.
std::unique_ptr<ShortcutBackend> createShortcutBackend();

} // namespace murmela::host
