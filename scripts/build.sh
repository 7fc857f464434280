#!/usr/bin/env bash
# Configures and builds Cuili into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B "${BUILD_DIR:-build}" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Debug}" >/dev/null
cmake --build "${BUILD_DIR:-build}" -j "$(nproc)"
