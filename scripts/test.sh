#!/usr/bin/env bash
# Sets everything up and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# Every suite runs on the database file and again on PostgreSQL: a private cluster in a temporary
# folder, stopped and removed whether the tests pass or fail.
pgdir=$(mktemp -d /tmp/pemrox-pg.XXXXXX)
root=$(pwd)
trap 'bash "$root/scripts/pg-cluster.sh" stop "$pgdir"' EXIT
CRM_TEST_SERVER=$(bash scripts/pg-cluster.sh start "$pgdir")
export CRM_TEST_SERVER
cd build
ctest --output-on-failure "$@"
