#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests, on a loopback port.
#   pg-test-cluster.sh start DIR   initialises and starts it; prints the port
#   pg-test-cluster.sh stop DIR    stops it and removes DIR
#   pg-test-cluster.sh halt DIR    stops it as an administrator would, keeping DIR
#   pg-test-cluster.sh resume DIR  starts a halted one again on its port
# With PG_TEST_TLS naming a folder that holds server.crt and server.key, the
# server also takes TLS connections with that certificate.
# The superuser "postgres" may connect from loopback without a password; every
# other role signs in with its SCRAM password, as in a deployment. The tests'
# server skips disk syncs; PG_TEST_FSYNC=on keeps them, as benchmarks need.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
action=$1
dir=$2

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  as_owner "$bin/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1
  cat >"$dir/pg_hba.conf" <<HBA
local all all trust
host all postgres 127.0.0.1/32 trust
host all all 127.0.0.1/32 scram-sha-256
HBA
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/pg_hba.conf"
  as_owner cp "$dir/pg_hba.conf" "$dir/data/pg_hba.conf"
  options="-k $dir -c listen_addresses=127.0.0.1 -c max_connections=${PG_TEST_MAX_CONNECTIONS:-200} -c fsync=${PG_TEST_FSYNC:-off}"
  if [ -n "${PG_TEST_TLS:-}" ]; then
    # The server reads its key only when it is its own and private.
    install -m 600 "$PG_TEST_TLS/server.key" "$dir/server.key"
    install -m 644 "$PG_TEST_TLS/server.crt" "$dir/server.crt"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/server.key" "$dir/server.crt"
    options="$options -c ssl=on -c ssl_cert_file=$dir/server.crt -c ssl_key_file=$dir/server.key"
  fi
  # Servers started at the same moment may pick the same free port: the one
  # that loses the race tries the next.
  port=${PG_TEST_PORT:-55432}
  for try in $(seq 1 20); do
    while (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
    if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -o "-p $port $options" \
      start >/dev/null 2>&1; then
      echo "-p $port $options" >"$dir/server.options"
      echo "$port"
      exit 0
    fi
    port=$((port + 1))
  done
  echo "pg-test-cluster: no port to start on (see $dir/server.log)" >&2
  exit 1
  ;;
stop)
  [ -d "$dir/data" ] && as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
halt)
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  ;;
resume)
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -o "$(cat "$dir/server.options")" \
    start >/dev/null
  ;;
*)
  echo "usage: $0 start|stop|halt|resume DIR" >&2
  exit 2
  ;;
esac
