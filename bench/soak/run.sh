#!/usr/bin/env bash
# Keeps one client busy with thousands of mixed actions (program choices,
# clicks on lines, new lines, order saves, reports, sign-ins) on each backend
# and prints its resident memory, address space, threads and the server's
# prepared statements of its connection after every 1,000 actions:
#   bench/soak/run.sh [sqlite|postgres]... [-- --actions N]
# Starts a throwaway PostgreSQL of its own (BENCH_PG_PORT, default 56900).
# Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
backends=()
while [ $# -gt 0 ]; do
  case "$1" in
  sqlite | postgres) backends+=("$1"); shift ;;
  --) shift; break ;;
  *) echo "usage: $0 [sqlite|postgres]... [-- --actions N]" >&2; exit 2 ;;
  esac
done
[ ${#backends[@]} -eq 0 ] && backends=(sqlite postgres)

scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target soak_bench >/dev/null

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
bench="$build/bench/soak/soak_bench"
for backend in "${backends[@]}"; do
  if [ "$backend" = postgres ]; then
    pgdir=$(mktemp -d /tmp/cuili-soak-pg.XXXXXX)
    trap 'scripts/pg-test-cluster.sh stop "$pgdir"' EXIT
    port=$(PG_TEST_FSYNC=on PG_TEST_PORT=${BENCH_PG_PORT:-56900} scripts/pg-test-cluster.sh start "$pgdir")
    CUILI_BENCH_PGHOST=127.0.0.1 CUILI_BENCH_PGPORT=$port PGUSER=postgres \
      "$bench" --backend postgres "$@"
    scripts/pg-test-cluster.sh stop "$pgdir"
    trap - EXIT
  else
    "$bench" --backend sqlite "$@"
  fi
done
