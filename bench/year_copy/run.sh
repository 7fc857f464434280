#!/usr/bin/env bash
# Copies a generated rule year of 30 scopes x 200 lines into the next year on
# each backend, several times, and prints the median and fastest times beside
# a bare-statement baseline:
#   bench/year_copy/run.sh [sqlite|postgres]... [-- --scopes N --lines N --runs N]
# Starts a throwaway PostgreSQL of its own (BENCH_PG_PORT, default 56950).
# Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
backends=()
while [ $# -gt 0 ]; do
  case "$1" in
  sqlite | postgres) backends+=("$1"); shift ;;
  --) shift; break ;;
  *) echo "usage: $0 [sqlite|postgres]... [-- --scopes N --lines N --runs N]" >&2; exit 2 ;;
  esac
done
[ ${#backends[@]} -eq 0 ] && backends=(sqlite postgres)

scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target year_copy_bench >/dev/null

export LC_ALL=C.UTF-8 LANG=C.UTF-8
bench="$build/bench/year_copy/year_copy_bench"
for backend in "${backends[@]}"; do
  if [ "$backend" = postgres ]; then
    pgdir=$(mktemp -d /tmp/cuili-yc-bench-pg.XXXXXX)
    trap 'scripts/pg-test-cluster.sh stop "$pgdir"' EXIT
    port=$(PG_TEST_FSYNC=on PG_TEST_PORT=${BENCH_PG_PORT:-56950} scripts/pg-test-cluster.sh start "$pgdir")
    CUILI_BENCH_PGHOST=127.0.0.1 CUILI_BENCH_PGPORT=$port PGUSER=postgres \
      "$bench" --backend postgres "$@"
    scripts/pg-test-cluster.sh stop "$pgdir"
    trap - EXIT
  else
    "$bench" --backend sqlite "$@"
  fi
done
