#!/usr/bin/env bash
# Configures and builds Cuili into build/ (optimised, with debug information;
# CMAKE_BUILD_TYPE=Debug for a debug build). JOBS lowers the parallelism.
# TARGETS names what to build (default all). Named programs are not built
# again while no file of the source tree is newer than their last build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
build=${build#./}
build=${build%/}
type=${CMAKE_BUILD_TYPE:-RelWithDebInfo}
read -r -a targets <<<"${TARGETS:-all}"

# Once configured with this build type, the build itself runs CMake again
# whenever a list file changes.
configured=no
if ! grep -qx "CMAKE_BUILD_TYPE:STRING=$type" "$build/CMakeCache.txt" 2>/dev/null ||
  [ ! -f "$build/Makefile" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" >/dev/null
  configured=yes
fi

build_targets() { cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"; }
if [ "${targets[*]}" = all ]; then
  build_targets
  exit
fi
# Stamped when a build of these targets began: whatever changed later is newer.
stamp="$build/.built-$(IFS=_; echo "${targets[*]//\//_}")"
up_to_date() {
  [ -f "$stamp" ] || return 1
  for t in "${targets[@]}"; do [ -f "$build/$t" ] || return 1; done
  [ -z "$(find . \( -path ./.git -o -path "./$build" -o -path ./.cuili-demo \) -prune \
    -o -newer "$stamp" -print -quit)" ]
}
[ "$configured" = no ] && up_to_date && exit 0
touch "$stamp.new"
build_targets
mv "$stamp.new" "$stamp"
