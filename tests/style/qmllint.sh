#!/usr/bin/env bash
# The client's QML through qmllint, against the modules as the build lays them out (build/qml). Only the
# warnings that point at real faults fail the check: unknown imports, types and properties, bad signal
# handlers, required properties, aliases, deprecated API and imports nothing uses. Unqualified access is
# left off: delegates read their model roles and their view's ids by design.
set -euo pipefail
source_dir="$1" qml_dir="$2"
mapfile -t files < <(find "$qml_dir/Murmela" -name '*.qml' | sort)
(( ${#files[@]} )) || { echo "[style] no QML found under $qml_dir" >&2; exit 1; }
/usr/lib/qt6/bin/qmllint --ignore-settings -I "$qml_dir" \
  --unqualified disable --unused-imports warning --multiline-strings disable \
  "${files[@]}"
echo "[style] ${#files[@]} QML files checked"
