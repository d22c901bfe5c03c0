# The demo conversation behind "scripts/screenshot channel": a demo service (unless MURMELA_SERVICE_URL
# is set), then, in #random of the lounge, a run of bruno's messages that ada has read and a longer run
# she has not. Exports the MURMELA_SCREENSHOT_* settings the program reads for the state.
#   prepare_channel_screenshot BUILD_DIR WORK_DIR
prepare_channel_screenshot() {
  local build_dir="$1" work="$2"
  local password="${MURMELA_DEMO_PASSWORD:-murmela-demo}"
  if [ -z "${MURMELA_SERVICE_URL:-}" ]; then
    local log="$work/service.log"
    "$build_dir/service/murmela-service" --listen 127.0.0.1:0 --data-dir "$work/service" --seed demo >"$log" 2>&1 &
    screenshot_service_pid=$!
    trap 'kill "$screenshot_service_pid" 2>/dev/null; wait "$screenshot_service_pid" 2>/dev/null; rm -rf "$work"' EXIT
    for _ in $(seq 1 200); do
      grep -q '\[service\] listening on' "$log" && break
      sleep 0.1
    done
    MURMELA_SERVICE_URL="$(sed -n 's/^\[service\] listening on \([^ ]*\).*/\1/p' "$log" | head -n1)"
    [ -n "$MURMELA_SERVICE_URL" ] || { cat "$log" >&2; echo "the demo service did not start" >&2; return 1; }
    export MURMELA_SERVICE_URL
  fi
  local api="${MURMELA_SERVICE_URL%/}/api"
  json() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)"; }
  token() {
    curl -sf -H 'Content-Type: application/json' -d "{\"identifier\":\"$1\",\"password\":\"$password\"}" \
      "$api/auth/login" | json 'd["accessToken"]'
  }
  local ada bruno chen
  ada="$(token ada)"; bruno="$(token bruno)"; chen="$(token chen)"
  local server channel ada_id
  server="$(curl -sf -H "Authorization: Bearer $ada" "$api/servers" |
    json 'next(s["id"] for s in d if s["name"] == "Murmela Lounge")')"
  channel="$(curl -sf -H "Authorization: Bearer $ada" "$api/servers/$server/channels" |
    json 'next(c["id"] for c in d if c["name"] == "random")')"
  ada_id="$(curl -sf -H "Authorization: Bearer $ada" "$api/users/me" | json 'd["id"]')"
  say() { # TOKEN TEXT -> message id
    python3 -c 'import json,sys; print(json.dumps({"content": sys.argv[1]}))' "$2" |
      curl -sf -H "Authorization: Bearer $1" -H 'Content-Type: application/json' -d @- \
        "$api/channels/$channel/messages" | json 'd["id"]'
  }
  say "$bruno" "That office looks great!" >/dev/null
  say "$bruno" "Is the coffee machine working yet?" >/dev/null
  local read
  read="$(say "$bruno" "Asking for a friend.")"
  curl -sf -X PUT -H "Authorization: Bearer $ada" -H 'Content-Type: application/json' \
    -d "{\"lastReadMessageId\":\"$read\"}" "$api/channels/$channel/read-state" >/dev/null
  MURMELA_SCREENSHOT_JUMP="$(say "$bruno" "@everyone the game night moves to Friday, see https://example.com/plans.")"
  say "$chen" "<@$ada_id> can you bring the board games?" >/dev/null
  say "$chen" "I will bring snacks." >/dev/null
  local i
  for i in $(seq 1 14); do
    if [ $((i / 3 % 2)) -eq 0 ]; then say "$bruno" "Plan note $i" >/dev/null; else say "$chen" "Plan note $i" >/dev/null; fi
  done
  export MURMELA_SCREENSHOT_USER=ada MURMELA_SCREENSHOT_PASSWORD="$password" MURMELA_SCREENSHOT_SERVER="$server"
  export MURMELA_SCREENSHOT_CHANNEL="$channel" MURMELA_SCREENSHOT_JUMP
}
