#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests, in a temporary folder:
#   scripts/pg-cluster.sh start DIR   prints the connection URI of the running cluster
#   scripts/pg-cluster.sh stop DIR    stops it and removes DIR
# initdb and pg_ctl refuse to run as root: as root they run as the postgres user. The cluster
# listens on a Unix socket in DIR and on a free port of 127.0.0.1, trusts the owner's local
# connections (other roles give their passwords) and skips fsync (its data is thrown away).
# CRM_PG_OPTIONS adds server settings at the start (the benchmark gives its cluster a server's
# memory: "-c shared_buffers=4GB").
set -euo pipefail
cmd=$1 dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_owner=()
[ "$(id -u)" -eq 0 ] && as_owner=(runuser -u postgres --)

case $cmd in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  # The owner (postgres) is trusted; every other role logs in with its password, as the program's
  # users do on a real server.
  cat >"$dir/data/pg_hba.conf" <<'HBA'
local all postgres trust
host  all postgres 127.0.0.1/32 trust
local all all scram-sha-256
host  all all 127.0.0.1/32 scram-sha-256
HBA
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir -h 127.0.0.1 -p $port -F -c max_connections=200 -c full_page_writes=off -c synchronous_commit=off ${CRM_PG_OPTIONS:-}" \
    start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  echo "postgresql://postgres@127.0.0.1:$port/postgres"
  ;;
stop)
  if [ -d "$dir/data" ]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
esac
