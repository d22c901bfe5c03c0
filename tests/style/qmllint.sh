#!/usr/bin/env bash
# The client's QML through qmllint, against the modules as the build lays them out (build/qml). Only the
# warnings that point at real faults fail the check: failing imports, imports nothing uses, bad signal
# handlers, required properties, aliases, deprecated API, inheritance cycles. Left off: unqualified access
# (delegates read their model roles and their view's ids by design), type checks (I18n's helpers are
# function-valued properties that qmllint cannot see as methods), the compiler's and the controls'
# performance notes, and ids under deferred properties (the Basic style's own pattern).
set -euo pipefail
source_dir="$1" qml_dir="$2"
# Each module's qmldir prefers its compiled-in copy (":/Murmela/..."), which qmllint cannot open: it
# reads a copy of the modules without that line.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$qml_dir/Murmela" "$work/"
find "$work" -name qmldir -exec sed -i '/^prefer /d' {} +
qml_dir="$work"
mapfile -t files < <(find "$qml_dir/Murmela" -name '*.qml' | sort)
(( ${#files[@]} )) || { echo "[style] no QML found under $qml_dir" >&2; exit 1; }
/usr/lib/qt6/bin/qmllint --ignore-settings -I "$qml_dir" \
  --unqualified disable --type disable --compiler disable --controls-sanity disable \
  --deferred-property-id disable --multiline-strings disable --unused-imports warning \
  "${files[@]}"
echo "[style] ${#files[@]} QML files checked"
