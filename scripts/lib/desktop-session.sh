# Starts a private desktop session for whole-program tests: Xvfb, a D-Bus session bus, an unlocked
# keyring, PulseAudio with null devices and a tray host. Source it, then call start_desktop_session;
# stop_desktop_session ends everything it started.

_session_pids=()
_session_dir=""

_session_wait_for() { # command... ; polls for up to 10 s
  local i
  for i in $(seq 1 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

start_desktop_session() {
  _session_dir="$(mktemp -d /tmp/murmela-session.XXXXXX)"
  export XDG_RUNTIME_DIR="$_session_dir/runtime"
  export XDG_DATA_HOME="$_session_dir/data"
  export XDG_CONFIG_HOME="$_session_dir/config"
  export XDG_CACHE_HOME="$_session_dir/cache"
  mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"

  # X server on the first free display; the display number comes back on a pipe.
  local fifo="$_session_dir/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" >"$_session_dir/xvfb.log" 2>&1 &
  _session_pids+=($!)
  local display
  read -r -t 15 display <"$fifo" || { echo "[session] Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$display"

  # D-Bus session bus.
  local bus
  bus="$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)"
  export DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)"
  _session_pids+=("$(echo "$bus" | sed -n 2p)")

  # Login keyring unlocked with a throwaway password, serving the Secret Service.
  printf 'murmela-session' | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$_session_dir/keyring.log" 2>&1 &
  _session_pids+=($!)
  _session_wait_for dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.DBus.Peer.Ping || echo "[session] the keyring did not start" >&2

  # PulseAudio with a null sink and a null source (not clock-accurate: never assert timings on them).
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-native-protocol-unix" \
    --load="module-null-sink sink_name=murmela_null_sink" \
    --load="module-null-source source_name=murmela_null_source" \
    --load="module-always-sink" >"$_session_dir/pulse.log" 2>&1 &
  _session_pids+=($!)
  _session_wait_for pactl info || echo "[session] PulseAudio did not start; audio tests may fail" >&2

  # Tray host, so that the tray icon can embed.
  trayer --edge top --align right --widthtype pixel --width 120 --height 32 --transparent false \
    >"$_session_dir/trayer.log" 2>&1 &
  _session_pids+=($!)
  _session_wait_for xdotool search --class trayer || echo "[session] trayer did not start" >&2
  export MURMELA_TRAY_HOST=trayer
  echo "[session] DISPLAY=$DISPLAY, session files in $_session_dir"
}

stop_desktop_session() {
  local pid
  for pid in "${_session_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${_session_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  _session_pids=()
  # Helpers started on demand by the bus (accessibility bus and the like) live in the session folder.
  [ -n "$_session_dir" ] && pkill -f "$_session_dir" 2>/dev/null || true
  [ -n "$_session_dir" ] && rm -rf "$_session_dir"
  _session_dir=""
}
