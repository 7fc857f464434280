#!/usr/bin/env bash
# Builds and runs the report benchmark: bench/report/run.sh [LINES] (default 2000).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target bench_report -j "$(nproc)" >/dev/null
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/report/bench_report" "$@"
