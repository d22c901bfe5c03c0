/*
 * Decides which operations of which host service the main window may call. mainWindow() builds a
 * table from a service name to its set of operation names, allows() looks a pair up in it, and
 * refusal() words the message for a pair that was turned down. The table lists what is permitted,
 * so whatever is not in it is refused, including whole services.
 */
#include "AllowList.h"

#include "AppIdentity.h"

namespace murmela::host {

namespace {
// Turns the literals into a set, so their order carries no meaning and a name listed twice counts
// once. The names are read as Latin-1, which plain ASCII operation names fit.
QSet<QString> ops(std::initializer_list<const char*> names) {
  QSet<QString> set;
  for (const char* name : names)
    set.insert(QString::fromLatin1(name));
  return set;
}
} // namespace

// Returns a new list by value with each call, so a caller's copy is independent of others. A new
// operation has to be entered here under its own service before allows() accepts it.
AllowList AllowList::mainWindow() {
  AllowList list;
  // Names are compared exactly, including case and underscores, so an entry has to be spelled just
  // as the caller sends it. Each permission belongs to one service: "set_title" is listed for the
  // tray but not for the window, and "is_enabled" has to appear separately under autostart, menu
  // and window.
  list.m_operations = {
      {QStringLiteral("app"), ops({"bundle_type", "identifier", "name", "version", "shell_version",
                                   "register_listener", "remove_listener"})},
      {QStringLiteral("autostart"), ops({"enable", "disable", "is_enabled"})},
      {QStringLiteral("deep-link"), ops({"get_current"})},
      {QStringLiteral("event"), ops({"emit", "emit_to", "listen", "unlisten"})},
      {QStringLiteral("global-shortcut"), ops({"register", "unregister", "is_registered"})},
      {QStringLiteral("image"), ops({"new", "from_bytes", "from_path", "rgba", "size"})},
      {QStringLiteral("menu"), ops({"new",
                                    "append",
                                    "prepend",
                                    "insert",
                                    "remove",
                                    "remove_at",
                                    "items",
                                    "get",
                                    "popup",
                                    "create_default",
                                    "set_as_app_menu",
                                    "set_as_window_menu",
                                    "set_as_help_menu_for_nsapp",
                                    "set_as_windows_menu_for_nsapp",
                                    "text",
                                    "set_text",
                                    "is_enabled",
                                    "set_enabled",
                                    "is_checked",
                                    "set_checked",
                                    "set_accelerator",
                                    "set_icon"})},
      {QStringLiteral("notification"),
       ops({"notify", "show", "batch", "cancel", "is_permission_granted", "request_permission",
            "check_permissions", "permission_state", "register_action_types", "register_listener",
            "get_active", "get_pending", "remove_active", "create_channel", "delete_channel",
            "list_channels"})},
      {QStringLiteral("path"), ops({"resolve", "resolve_directory", "normalize", "join", "dirname", "extname",
                                    "basename", "is_absolute"})},
      {QStringLiteral("resources"), ops({"close"})},
      {QStringLiteral("tray"),
       ops({"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
            "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"})},
      {QStringLiteral("webview"),
       ops({"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"})},
      {QStringLiteral("window"), ops({"get_all_windows",
                                      "title",
                                      "theme",
                                      "scale_factor",
                                      "inner_position",
                                      "outer_position",
                                      "inner_size",
                                      "outer_size",
                                      "current_monitor",
                                      "primary_monitor",
                                      "available_monitors",
                                      "monitor_from_point",
                                      "cursor_position",
                                      "is_fullscreen",
                                      "is_minimized",
                                      "is_maximized",
                                      "is_focused",
                                      "is_decorated",
                                      "is_resizable",
                                      "is_maximizable",
                                      "is_minimizable",
                                      "is_closable",
                                      "is_visible",
                                      "is_enabled",
                                      "is_always_on_top",
                                      "show",
                                      "set_focus",
                                      "unminimize",
                                      "minimize",
                                      "toggle_maximize",
                                      "internal_toggle_maximize",
                                      "start_dragging",
                                      "request_user_attention",
                                      "close"})},
  };
  return list;
}

// An unknown service yields an empty set, so it needs no check of its own and is refused like an
// unknown operation. For example, "resources" with "close" is allowed, "resources" with "open" is
// not, and a service name without an entry fails for every operation. The lookup does not add the
// missing service to the table.
bool AllowList::allows(const QString& service, const QString& operation) const {
  return m_operations.value(service).contains(operation);
}

// Only words the message and does not consult the table, so it belongs after allows() has answered
// false. For "window" and "set_title" it starts with "window.set_title not allowed on window",
// followed by the label in quotes. The three values are filled in by a single arg() call, so a
// percent sign inside a service or operation name is not taken for another placeholder.
QString AllowList::refusal(const QString& service, const QString& operation) const {
  return QStringLiteral("%1.%2 not allowed on window \"%3\"").arg(service, operation, kMainWindowLabel);
}

} // namespace murmela::host
