# The lounge's #general for "scripts/screenshot reactions|reaction-details|poll": a message with
# reactions of four people, an open poll with votes and a closed one.
#   prepare_reactions_screenshot SERVICE_URL DATA_DIR
prepare_reactions_screenshot() {
  local api="${1%/}/api" data="$2"
  local password="${MURMELA_DEMO_PASSWORD:-murmela-demo}"
  json() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)"; }
  token() {
    curl -sf -H 'Content-Type: application/json' -d "{\"identifier\":\"$1\",\"password\":\"$password\"}" \
      "$api/auth/login" | json 'd["accessToken"]'
  }
  local ada bruno chen dana server channel
  ada="$(token ada)"; bruno="$(token bruno)"; chen="$(token chen)"; dana="$(token dana)"
  server="$(curl -sf -H "Authorization: Bearer $ada" "$api/servers" |
    json 'next(s["id"] for s in d if s["name"] == "Murmela Lounge")')"
  channel="$(curl -sf -H "Authorization: Bearer $ada" "$api/servers/$server/channels" |
    json 'next(c["id"] for c in d if c["name"] == "general")')"
  send() { # TOKEN BODY -> message id
    curl -sf -H "Authorization: Bearer $1" -H 'Content-Type: application/json' -d "$2" \
      "$api/channels/$channel/messages" | json 'd["id"]'
  }
  react() { # TOKEN MESSAGE EMOJI
    python3 -c 'import json,sys; print(json.dumps({"unicodeEmoji": sys.argv[1]}))' "$3" |
      curl -sf -X PUT -H "Authorization: Bearer $1" -H 'Content-Type: application/json' -d @- \
        "$api/channels/$channel/messages/$2/reactions/me" >/dev/null
  }
  vote() { # TOKEN MESSAGE OPTION_INDEX
    local option
    option="$(curl -sf -H "Authorization: Bearer $1" "$api/channels/$channel/messages?limit=50" |
      json "next(m['poll']['options'][$3]['id'] for m in (d['messages'] if isinstance(d, dict) else d) if m['id'] == '$2')")"
    curl -sf -H "Authorization: Bearer $1" -H 'Content-Type: application/json' -d "{\"optionId\":\"$option\"}" \
      "$api/channels/$channel/messages/$2/poll/votes" >/dev/null
  }
  local party open closed
  party="$(send "$bruno" '{"content":"Who'"'"'s up for the board game night on Friday?"}')"
  react "$ada" "$party" "🎉"; react "$bruno" "$party" "🎉"; react "$chen" "$party" "🎉"
  react "$chen" "$party" "👍"; react "$dana" "$party" "🔥"; react "$dana" "$party" "👍"
  open="$(send "$bruno" '{"content":"","poll":{"question":"Which game first?","options":["Catan","Codenames","Ticket to Ride"],"multipleChoice":false,"durationHours":48}}')"
  vote "$ada" "$open" 0; vote "$chen" "$open" 0; vote "$dana" "$open" 1
  closed="$(send "$chen" '{"content":"","poll":{"question":"Snacks for the night?","options":["Chips","Fruit","Pizza"],"multipleChoice":true,"durationHours":1}}')"
  vote "$ada" "$closed" 2; vote "$bruno" "$closed" 2; vote "$dana" "$closed" 0; vote "$bruno" "$closed" 0
  vote "$chen" "$closed" 1
  # Closed an hour ago: the service reads the poll's end from its store.
  python3 - "$data/murmela.sqlite" "$closed" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
db.execute("UPDATE polls SET closes_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-1 hours') WHERE message_id = ?",
           (sys.argv[2],))
db.commit()
PY
}
