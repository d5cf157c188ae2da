#!/usr/bin/env bash
# Builds the large made-up data set (once per scale) and measures the program's screens on it.
#   bash scripts/bench.sh [SCALE [RUNS]]      scale 1 = a sales team's ten years; 5 runs a figure
# CRM_SKIP_SETUP=1 skips the setup (the tests run it so); CRM_BUILD_DIR names the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scale=${1:-1}
runs=${2:-5}
build=${CRM_BUILD_DIR:-build}
[ "${CRM_SKIP_SETUP:-}" = 1 ] || bash scripts/setup.sh
mkdir -p "$build/bench"
data="$build/bench/PemroxCRM-$scale.mdb"
[ -f "$data" ] || "$build/crm-gendata" --scale "$scale" "$build/template/PemroxCRM.mdb" "$data"
# The bench logs in, which may rewrite a password: it works on a copy.
cp "$data" "$build/bench/run.mdb"
QT_QPA_PLATFORM=offscreen "$build/crm-bench" --runs "$runs" "$build/bench/run.mdb"
