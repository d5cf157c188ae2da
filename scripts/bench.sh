#!/usr/bin/env bash
# Builds the large made-up data set (once per scale) and measures the program's screens on it, on
# the database file and on a PostgreSQL server side by side.
#   bash scripts/bench.sh [SCALE [RUNS]]      scale 1 = a sales team's ten years; 5 runs a figure
# CRM_SKIP_SETUP=1 skips the setup (the tests run it so); CRM_BUILD_DIR names the build folder.
# CRM_BENCH_SERVER=0 measures the database file alone (at scale 10 the copy to the server of its
# 23 million rows takes longer than all the rest).
# Scale 10 (1,000,000 customers) makes a file of about 6 GB under the build folder, and a copy of it
# for the run: keep about 15 GB free. The generator prints how long it took.
# CRM_BENCH_CONCURRENT=N (default 10 on the server, 0 to leave it out) measures the salespeople's
# desk and main lists again with N of them logged in at once, each his own login, against one alone.
# The server is a fresh database on CRM_TEST_SERVER's cluster when the tests give one, else on a
# private cluster started here; either way it is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scale=${1:-1}
runs=${2:-5}
build=${CRM_BUILD_DIR:-build}
[ "${CRM_SKIP_SETUP:-}" = 1 ] || bash scripts/setup.sh
mkdir -p "$build/bench"
data="$build/bench/PemroxCRM-$scale.mdb"
# Made again when the generator or the schema changed since (an older file may lack a table or a
# column the program now reads).
if [ -f "$data" ] && { [ "$build/crm-gendata" -nt "$data" ] || [ "$build/template/PemroxCRM.mdb" -nt "$data" ]; }; then
  rm -f "$data"
fi
[ -f "$data" ] || "$build/crm-gendata" --scale "$scale" "$build/template/PemroxCRM.mdb" "$data"
# The bench logs in, which may rewrite a password: it works on a copy.
cp "$data" "$build/bench/run.mdb"

if [ "${CRM_BENCH_SERVER:-1}" = 0 ]; then
  QT_QPA_PLATFORM=offscreen "$build/crm-bench" --runs "$runs" "$build/bench/run.mdb"
  exit
fi

pgdir="" base=${CRM_TEST_SERVER:-}
dbname="crm_bench_$$"
cleanup() {
  [ -n "$base" ] && psql "$base" -qc "drop database if exists $dbname" >/dev/null 2>&1 || true
  [ -n "$pgdir" ] && bash "$root/scripts/pg-cluster.sh" stop "$pgdir"
  return 0
}
trap cleanup EXIT
if [ -z "$base" ]; then
  # A server's memory, as the README advises: a quarter of the machine's for its buffers.
  mem_mb=$(( $(awk '/^MemTotal:/ {print $2}' /proc/meminfo) / 1024 ))
  pgdir=$(mktemp -d /tmp/pemrox-bench-pg.XXXXXX)
  base=$(CRM_PG_OPTIONS="-c shared_buffers=$((mem_mb / 4))MB -c effective_cache_size=$((mem_mb / 2))MB" \
         bash scripts/pg-cluster.sh start "$pgdir")
fi
psql "$base" -qc "create database $dbname" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/crm-bench" --runs "$runs" --concurrent "${CRM_BENCH_CONCURRENT:-10}" \
  "$build/bench/run.mdb" --server "${base%/*}/$dbname"
