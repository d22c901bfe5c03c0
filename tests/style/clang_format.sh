#!/usr/bin/env bash
# C++ as the project writes it: clang-format with the repository's .clang-format finds nothing to change.
set -euo pipefail
cd "$1"
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!:third_party/*' 2>/dev/null ||
  find client src service tests bench -name '*.cpp' -o -name '*.h')
clang-format --dry-run -Werror "${files[@]}"
echo "[style] ${#files[@]} C++ files formatted"
