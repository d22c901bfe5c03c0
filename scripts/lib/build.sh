# Shared by the scripts: configure and build one build folder.
#   murmela_build DIR BUILD_TYPE [targets...]
# Paths relative to the checkout, so that a fresh clone (as CI makes) reuses the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$MURMELA_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

murmela_build() {
  local dir="$1" type="$2"
  shift 2
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  if [ ! -f "$dir/build.ninja" ] || [ "$(sed -n 's/^MURMELA_WERROR:BOOL=//p' "$dir/CMakeCache.txt" 2>/dev/null)" != "$werror" ]; then
    cmake -S "$MURMELA_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DMURMELA_WERROR="$werror" >/dev/null
  fi
  if [ $# -gt 0 ]; then
    cmake --build "$dir" --target "$@"
  else
    cmake --build "$dir"
  fi
}
