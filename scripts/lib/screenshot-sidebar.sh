# The marks behind "scripts/screenshot sidebar": in the Murmela Lounge of a demo service, bruno writes
# three messages in #random and chen mentions ada there, so that #random is unread with a mention; the
# program then collapses the Staff category and fills a voice roster.
#   prepare_sidebar_screenshot SERVICE_URL
prepare_sidebar_screenshot() {
  local api="${1%/}/api"
  local password="${MURMELA_DEMO_PASSWORD:-murmela-demo}"
  json() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)"; }
  token() {
    curl -sf -H 'Content-Type: application/json' -d "{\"identifier\":\"$1\",\"password\":\"$password\"}" \
      "$api/auth/login" | json 'd["accessToken"]'
  }
  local ada bruno chen server channel ada_id
  ada="$(token ada)"; bruno="$(token bruno)"; chen="$(token chen)"
  server="$(curl -sf -H "Authorization: Bearer $ada" "$api/servers" |
    json 'next(s["id"] for s in d if s["name"] == "Murmela Lounge")')"
  channel="$(curl -sf -H "Authorization: Bearer $ada" "$api/servers/$server/channels" |
    json 'next(c["id"] for c in d if c["name"] == "random")')"
  ada_id="$(curl -sf -H "Authorization: Bearer $ada" "$api/users/me" | json 'd["id"]')"
  say() { # TOKEN TEXT
    python3 -c 'import json,sys; print(json.dumps({"content": sys.argv[1]}))' "$2" |
      curl -sf -H "Authorization: Bearer $1" -H 'Content-Type: application/json' -d @- \
        "$api/channels/$channel/messages" >/dev/null
  }
  say "$bruno" "Who is up for a walk later?"
  say "$bruno" "The park is lovely today."
  say "$bruno" "Bring a jacket."
  say "$chen" "<@$ada_id> are you coming too?"
  export MURMELA_SCREENSHOT_COLLAPSE="Staff"
}
