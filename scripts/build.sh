#!/usr/bin/env bash
# Configures and builds Cuili into build/ (optimised, with debug information;
# CMAKE_BUILD_TYPE=Debug for a debug build). JOBS lowers the parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B "${BUILD_DIR:-build}" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
read -r -a targets <<<"${TARGETS:-all}"
cmake --build "${BUILD_DIR:-build}" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
