#!/usr/bin/env bash
# The real program under X with a tray host: it starts hidden with a tray icon, the icon toggles the
# window, and the tray menu's quit item ends the process with status 0.
set -uo pipefail
program="$1"

if [ -z "${DISPLAY:-}" ] || ! xdotool search --class trayer >/dev/null 2>&1; then
  echo "needs a display with a tray host (run through scripts/test)"
  exit 77
fi

work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb

fail() { echo "FAIL: $*"; echo "--- program output"; cat "$work/log"; exit 1; }

# Polls a condition for up to 15 s.
wait_for() {
  local i
  for i in $(seq 1 150); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

window_ids() { xdotool search --name '^Murmela$' 2>/dev/null; }
size_of() { xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/.*Geometry: //p'; }
main_window() { for id in $(window_ids); do [ "$(size_of "$id")" = "1280x800" ] && echo "$id"; done; }
tray_icon() {
  # The icon is the small window the tray host's panel embeds (xdotool's search does not see it).
  xwininfo -root -tree 2>/dev/null | awk '/"Murmela"/ && $0 !~ /1280x800|1x1\+/ {print $1}' | head -n1
}
has_tray_icon() { [ -n "$(tray_icon)" ]; }
main_visible() { xdotool search --onlyvisible --name '^Murmela$' 2>/dev/null | grep -qx "$(main_window)"; }
main_hidden() { [ -n "$(main_window)" ] && ! main_visible; }

"$program" --hidden --service-url http://127.0.0.1:9 >"$work/log" 2>&1 &
pid=$!

wait_for has_tray_icon || fail "no tray icon was embedded"
wait_for main_hidden || fail "the main window is not created-and-hidden after --hidden"

icon="$(tray_icon | head -n1)"
xdotool mousemove --window "$icon" 5 5 click 1
wait_for main_visible || fail "a primary click on the tray icon did not show the window"
sleep 0.6 # apart enough not to count as a double click, which does nothing
xdotool mousemove --window "$icon" 5 5 click 1
wait_for main_hidden || fail "a second primary click did not hide the window"

# Secondary click opens the menu without toggling the window; the last item quits.
sleep 0.6
xdotool mousemove --window "$icon" 5 5 click 3
menu_window() {
  xdotool search --onlyvisible --class murmela 2>/dev/null | while read -r id; do
    [ "$id" != "$(main_window)" ] && [ "$id" != "$icon" ] && echo "$id"
  done | tail -n1
}
has_menu() { [ -n "$(menu_window)" ]; }
wait_for has_menu || fail "the tray menu did not open"
main_hidden || fail "the secondary click toggled the window"
menu="$(menu_window)"
xdotool key --window "$menu" Up Return

for i in $(seq 1 150); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the quit item did not end the process"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status instead of 0"
echo "PASS: tray start, toggle and quit"
