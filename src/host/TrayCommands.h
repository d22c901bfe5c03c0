#pragma once

#include "CommandDispatcher.h"

#include <functional>

namespace murmela::host {

class TrayMenuState;

inline const QString kTrayMenuSyncFailed = QStringLiteral("Tray menüsü güncellenemedi.");

// "sync_tray_menu_state": runs synchronously; the state is looked up at call time because the tray is
// built after the dispatcher is installed.
CommandDispatcher::Handler syncTrayMenuStateCommand(std::function<TrayMenuState*()> state);

} // namespace murmela::host
