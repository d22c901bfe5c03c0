/*
 * Builds the command handler through which the client updates the tray menu. It fetches the menu
 * state, checks both arguments and applies them with sync, answering with a ready future.
 */
#include "TrayCommands.h"

#include "TrayMenuState.h"

namespace murmela::host {

CommandDispatcher::Handler syncTrayMenuStateCommand(std::function<TrayMenuState*()> state) {
  return [state = std::move(state)](const QJsonObject& args) {
    TrayMenuState* menu = state();
    // A null state means there is no tray to update yet, which the client sees as a failure.
    if (!menu)
      return readyHostResult(HostResult::failure(QStringLiteral("state not managed: TrayMenuState")));
    const QJsonValue authenticated = args.value(QStringLiteral("isAuthenticated"));
    const QJsonValue presence = args.value(QStringLiteral("presencePreference"));
    // Types are checked strictly because toBool would quietly turn a wrong type into false. Both
    // checks precede sync, so bad arguments leave the menu untouched.
    if (!authenticated.isBool())
      return readyHostResult(HostResult::failure(QStringLiteral(
          "invalid args `isAuthenticated` for command `sync_tray_menu_state`: expected a boolean")));
    if (!presence.isString())
      return readyHostResult(HostResult::failure(QStringLiteral(
          "invalid args `presencePreference` for command `sync_tray_menu_state`: expected a string")));
    if (!menu->sync(authenticated.toBool(), presence.toString()))
      return readyHostResult(HostResult::failure(kTrayMenuSyncFailed));
    return readyHostResult(HostResult::success());
  };
}

} // namespace murmela::host
