#!/usr/bin/env bash
# Sets everything up and runs every test. Arguments go to ctest (-R customers: one suite on both
# engines).
# In CI (CI=true) compiler warnings fail the build, and after the normal run the suites run again in
# a second build (build-asan/) with AddressSanitizer and UndefinedBehaviorSanitizer; CRM_SANITIZE=1
# adds that run outside CI, CRM_SANITIZE=0 leaves it out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
sanitize=${CRM_SANITIZE:-0}
if [ "${CI:-}" = true ]; then
  export CRM_WERROR=ON
  sanitize=${CRM_SANITIZE:-1}
fi
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# Every suite runs on the database file and again on PostgreSQL: a private cluster in a temporary
# folder, stopped and removed whether the tests pass or fail.
pgdir=$(mktemp -d /tmp/pemrox-pg.XXXXXX)
trap 'bash "$root/scripts/pg-cluster.sh" stop "$pgdir"' EXIT
CRM_TEST_SERVER=$(bash scripts/pg-cluster.sh start "$pgdir")
export CRM_TEST_SERVER
(cd build && ctest --output-on-failure "$@")
[ "$sanitize" = 1 ] || exit 0

# The sanitizer run: every suite on the database file again, built with the sanitizers. A memory
# fault, a leak or undefined behaviour stops the test binary with its report, and the suite fails.
# Left out: the runs on PostgreSQL (the file's run reaches the program's own code; the server's
# would double the time), the layers' proof (a property of the build, not of a run), the benchmark
# (it measures, and needs the tools this build leaves out) and the Debian package's test (it builds
# a release package of its own, with no sanitizer in it); tests/CMakeLists.txt lists the few tests
# left out of this build's runs and why.
echo "== The suites with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRM_SANITIZE=ON -DCRM_WERROR="${CRM_WERROR:-OFF}" >/dev/null
# The test binaries (and what they run: the program, the database template), not the tools.
mapfile -t targets < <(cmake --build build-asan --target help | awk '$2 ~ /^test_/ && $2 !~ /_autogen$/ {print $2}')
cmake --build build-asan -j"$(nproc)" --target "${targets[@]}"
# LeakSanitizer stays on: a test binary (or the program a test starts) that leaks fails too.
export UBSAN_OPTIONS=print_stacktrace=1
(cd build-asan && ctest --output-on-failure -E '_postgresql$|^layers$|^benchmark_small$|^package_deb$' "$@")
