#!/usr/bin/env bash
# Sets everything up and runs every test: installs the packages, builds, starts a
# throwaway PostgreSQL, runs CTest and stops the server, also when tests fail.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh

pgdir=$(mktemp -d /tmp/cuili-pg.XXXXXX)
trap 'scripts/pg-test-cluster.sh stop "$pgdir"' EXIT
port=$(scripts/pg-test-cluster.sh start "$pgdir")
export CUILI_TEST_PGHOST=127.0.0.1 CUILI_TEST_PGPORT="$port" PGUSER=postgres

ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
