#!/usr/bin/env bash
# N simultaneous sign-ins (default 120) against a PostgreSQL server with
# max_connections=100, each a client process of its own that stays signed in
# for a while; prints what each client was told, counted:
#   bench/signin/run.sh [CLIENTS] [-- --hold SECONDS]
# Starts a throwaway PostgreSQL of its own (BENCH_PG_PORT, default 56960).
# With PGBOUNCER=session or PGBOUNCER=transaction the clients go through a
# PgBouncer in that pool mode. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
clients=${1:-120}
[ $# -gt 0 ] && shift
[ "${1:-}" = -- ] && shift
hold=10
[ "${1:-}" = --hold ] && hold=$2

scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target signin_client cuili-admin >/dev/null
export LC_ALL=C.UTF-8 LANG=C.UTF-8

work=$(mktemp -d /tmp/cuili-signin-bench.XXXXXX)
chmod 755 "$work"  # the server runs as its own account below it
pgdir=$work/pg
bouncer_pid=
cleanup() {
  # Every step runs, whatever the one before it did.
  if [ -n "$bouncer_pid" ]; then kill "$bouncer_pid" 2>/dev/null || true; fi
  scripts/pg-test-cluster.sh stop "$pgdir" || true
  rm -rf "$work"
}
trap cleanup EXIT
port=$(PG_TEST_PORT=${BENCH_PG_PORT:-56960} PG_TEST_MAX_CONNECTIONS=100 \
  scripts/pg-test-cluster.sh start "$pgdir")
psql() { command psql -h 127.0.0.1 -p "$port" -U postgres -X -q -v ON_ERROR_STOP=1 "$@"; }
psql -d postgres -c "CREATE DATABASE cuili"
cat >"$work/admin.ini" <<INI
[database]
backend=postgres
host=127.0.0.1
port=$port
name=cuili
sslmode=disable
INI
PGUSER=postgres "$build/cuili-admin" --settings "$work/admin.ini" demo >/dev/null
psql -d cuili -c "INSERT INTO veskcc_db.user_data (ident, account, u_id, p_status, p_cname)
                  VALUES (9001, 'T9001', 'storm.user', '1', '測試')"
printf 'storm-pw-1\n' | PGUSER=postgres "$build/cuili-admin" --settings "$work/admin.ini" \
  passwd storm.user >/dev/null

client_port=$port
if [ -n "${PGBOUNCER:-}" ]; then
  # PgBouncer checks the client's SCRAM password against the server's verifier.
  verifier=$(psql -d postgres -At -c "SELECT rolpassword FROM pg_authid WHERE rolname = 'storm.user'")
  printf '"storm.user" "%s"\n' "$verifier" >"$work/userlist.txt"
  client_port=$((port + 1000))
  cat >"$work/pgbouncer.ini" <<INI
[databases]
cuili = host=127.0.0.1 port=$port dbname=cuili
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $client_port
auth_type = scram-sha-256
auth_file = $work/userlist.txt
pool_mode = $PGBOUNCER
default_pool_size = 20
max_client_conn = 500
logfile = $work/pgbouncer.log
pidfile = $work/pgbouncer.pid
unix_socket_dir =
INI
  chown -R postgres: "$work" 2>/dev/null || true
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- pgbouncer -q "$work/pgbouncer.ini" &
  else
    pgbouncer -q "$work/pgbouncer.ini" &
  fi
  bouncer_pid=$!
  sleep 1
fi

cat >"$work/client.ini" <<INI
[database]
backend=postgres
host=127.0.0.1
port=$client_port
name=cuili
sslmode=disable
INI
start=$(( $(date +%s%3N) + 2000 ))
pids=()
for i in $(seq "$clients"); do
  printf 'storm-pw-1\n' | "$build/bench/signin/signin_client" --settings "$work/client.ini" \
    --account storm.user --start "$start" --hold "$hold" >"$work/out.$i" 2>"$work/err.$i" &
  pids+=($!)
done
wait "${pids[@]}" || true
echo "$clients simultaneous sign-ins, max_connections=100${PGBOUNCER:+, through PgBouncer ($PGBOUNCER mode)}:"
cat "$work"/out.* | cut -f1,2 | sort | uniq -c | sort -rn
echo "slowest: $(cat "$work"/out.* | cut -f3 | sort -n | tail -n 1) ms"
echo "server's texts of the refusals:"
cat "$work"/out.* | awk -F'\t' '$1 != "ok" {print $4}' | sed 's/port [0-9]*/port N/' | sort | uniq -c
echo "statements of the signed-in clients (one a second for $hold s), failed per client:"
cat "$work"/err.* | awk -F'\t' '$1 == "statements" {print $2 " failed" ($3 == "" ? "" : ": " $3)}' |
  sort | uniq -c | sort -rn
