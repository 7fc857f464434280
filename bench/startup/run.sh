#!/usr/bin/env bash
# How long a warm ./run.sh (everything built, the demo database there) takes
# until the client's window has painted itself, beside starting build/cuili
# itself the same way, as a ratio:   bench/startup/run.sh [RUNS]
# Offscreen, so it needs no display; the two are started in turn, RUNS times
# each (default 11), and the medians compared. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-11}
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# Builds and sets up whatever is missing, and warms the file cache.
./run.sh --quit-after-start >/dev/null 2>&1

now_us() { echo $(($(date +%s%N) / 1000)); }
binary=() script=()
for ((i = 0; i < runs; i++)); do
  t0=$(now_us)
  build/cuili --settings .cuili-demo/cuili.ini --quit-after-start >/dev/null 2>&1
  t1=$(now_us)
  ./run.sh --quit-after-start >/dev/null 2>&1
  t2=$(now_us)
  binary+=($((t1 - t0))) script+=($((t2 - t1)))
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }
awk -v b="$(median "${binary[@]}")" -v s="$(median "${script[@]}")" -v n="$runs" 'BEGIN {
  printf "medians of %d starts, to the first paint of the window (offscreen):\n", n
  printf "  build/cuili --settings .cuili-demo/cuili.ini  %6.0f ms\n", b / 1000
  printf "  ./run.sh (warm)                              %6.0f ms  (%.2fx)\n", s / 1000, s / b
}'
