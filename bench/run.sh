#!/usr/bin/env bash
# Benchmarks the client on a generated university, on both backends:
#   bench/run.sh [--runs N] [--only actions|process] [sqlite|postgres]...
# Builds what it needs into build/, starts a throwaway PostgreSQL of its own
# (BENCH_PG_PORT, default 56900) and prints every figure beside a baseline
# measured in the same run. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
only=()
backends=()
while [ $# -gt 0 ]; do
  case "$1" in
  --runs) runs=$2; shift 2 ;;
  --only) only=(--only "$2"); shift 2 ;;
  sqlite | postgres) backends+=("$1"); shift ;;
  *) echo "usage: $0 [--runs N] [--only actions|process] [sqlite|postgres]..." >&2; exit 2 ;;
  esac
done
[ ${#backends[@]} -eq 0 ] && backends=(sqlite postgres)

scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target cuili_bench >/dev/null

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
for backend in "${backends[@]}"; do
  if [ "$backend" = postgres ]; then
    pgdir=$(mktemp -d /tmp/cuili-bench-pg.XXXXXX)
    trap 'scripts/pg-test-cluster.sh stop "$pgdir"' EXIT
    port=$(PG_TEST_FSYNC=on PG_TEST_PORT=${BENCH_PG_PORT:-56900} scripts/pg-test-cluster.sh start "$pgdir")
    # No background ANALYZE: the bench decides when statistics exist.
    PGUSER=postgres psql -h 127.0.0.1 -p "$port" -d postgres -qAt \
      -c "ALTER SYSTEM SET autovacuum = off" -c "SELECT pg_reload_conf()" >/dev/null
    CUILI_BENCH_PGHOST=127.0.0.1 CUILI_BENCH_PGPORT=$port PGUSER=postgres \
      "$build/bench/cuili_bench" --backend postgres --runs "$runs" "${only[@]}"
    scripts/pg-test-cluster.sh stop "$pgdir"
    trap - EXIT
  else
    "$build/bench/cuili_bench" --backend sqlite --runs "$runs" "${only[@]}"
  fi
done
