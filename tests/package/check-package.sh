#!/usr/bin/env bash
# Checks the Debian package: its control fields and dependencies, the files it installs, the desktop
# entry and icons, then the installed program, unpacked into a scratch folder (dpkg -x) and started
# with a data home of its own.
#   tests/package/check-package.sh [--build] [DEB]
# --build makes the package first (scripts/package.sh); without DEB the one in build/ is checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

deb=""
if [ "${1:-}" = "--build" ]; then
  deb=$(bash scripts/package.sh)
  shift
fi
[ $# -gt 0 ] && deb=$1
if [ -z "$deb" ]; then
  deb=$(ls -t build/pemrox-crm_*.deb 2>/dev/null | head -n 1)
fi
[ -n "$deb" ] && [ -f "$deb" ] || { echo "no package to check (run scripts/package.sh)" >&2; exit 1; }
echo "Checking $deb"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
scratch=$(mktemp -d /tmp/pemrox-package.XXXXXX)
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# --- Control fields and dependencies ---------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pemrox-crm ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
version=$(field Version)
[ "$(basename "$deb")" = "pemrox-crm_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
depends=$(field Depends)
# Every package named in Depends, alternatives and version conditions left out.
names=$(echo "$depends" | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql \
              libcurl4 libsodium23 libzip4 libpq5 libsqlite3-0 libc6 fonts-wqy-microhei; do
  echo "$names" | grep -qx "$needed" || fail "Depends lacks $needed: $depends"
done
echo "$names" | grep -q '^libxlsxwriter' || fail "Depends lacks libxlsxwriter: $depends"
for name in $names; do
  case "$name" in
    *-dev | cmake | gcc | g++ | gcc-[0-9]* | g++-[0-9]* | build-essential | pkg-config | ccache | qt6-base-dev*)
      fail "Depends names a build tool: $name" ;;
  esac
done
# Every dependency (the first of alternatives) is a real package: installed here (the build pulls in
# the runtime libraries) or known to apt.
firsts=$(echo "$depends" | tr ',' '\n' | sed -e 's/|.*//' -e 's/(.*)//' -e 's/[[:space:]]//g' | grep -v '^$')
for name in $firsts; do
  dpkg-query -W "$name" >/dev/null 2>&1 || apt-cache show "$name" >/dev/null 2>&1 ||
    fail "Depends names $name, which neither dpkg nor apt knows"
done

# --- Files ------------------------------------------------------------------------------------------
listing=$(dpkg-deb -c "$deb")
files=$(echo "$listing" | awk '{print $NF}')
expect_file() { echo "$files" | grep -qx "./$1" || fail "missing $1"; }
expect_file usr/bin/pemrox-crm
expect_file usr/share/pemrox-crm/PemroxCRM.mdb
expect_file usr/share/pemrox-crm/sql/01_schema.sql
expect_file usr/share/pemrox-crm/sql/04_seed.sql
expect_file usr/share/pemrox-crm/sql/postgresql/01_schema.sql
expect_file usr/share/applications/pemrox-crm.desktop
expect_file usr/share/doc/pemrox-crm/copyright
expect_file usr/share/doc/pemrox-crm/changelog.gz
expect_file usr/share/man/man1/pemrox-crm.1.gz
for size in 16 22 24 32 48 64 128 256; do
  expect_file "usr/share/icons/hicolor/${size}x${size}/apps/pemrox-crm.png"
done
outside=$(echo "$files" | grep -v '^\./$' | grep -v '^\./usr/' || true)
[ -z "$outside" ] || fail "outside /usr: $outside"
not_root=$(echo "$listing" | awk '$2 != "root/root" {print $NF}')
[ -z "$not_root" ] || fail "not owned by root: $not_root"
echo "$listing" | grep -q '^-rwxr-xr-x .* \./usr/bin/pemrox-crm$' || fail "usr/bin/pemrox-crm is not mode 0755"
echo "$listing" | grep -q '^-rw-r--r-- .* \./usr/share/pemrox-crm/PemroxCRM.mdb$' || fail "the delivered database is not mode 0644"
stray=$(echo "$files" | grep -E 'CRMProject|/build|/crm-|\.a$|\.h$|-wal$|-shm$|-journal$' || true)
[ -z "$stray" ] || fail "does not belong in the package: $stray"

dpkg-deb -x "$deb" "$scratch/root"
usr="$scratch/root/usr"
file "$usr/bin/pemrox-crm" | grep -q ', stripped' || fail "the program is not stripped: $(file -b "$usr/bin/pemrox-crm")"
for size in 16 48 256; do
  file "$usr/share/icons/hicolor/${size}x${size}/apps/pemrox-crm.png" | grep -q "PNG image data, $size x $size," ||
    fail "icon ${size}x${size}: $(file -b "$usr/share/icons/hicolor/${size}x${size}/apps/pemrox-crm.png")"
done

# --- The desktop entry ------------------------------------------------------------------------------
desktop="$usr/share/applications/pemrox-crm.desktop"
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate says: $out"
else
  fail "desktop-file-validate is missing (desktop-file-utils)"
fi
grep -qx 'Name\[zh_CN\]=客户关系管理' "$desktop" || fail "no Chinese name 客户关系管理 in the desktop entry"
grep -qx 'Name=Pemrox CRM' "$desktop" || fail "no English name in the desktop entry"
grep -q '^Categories=.*Office;' "$desktop" || fail "the desktop entry is not in the category Office"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$usr/bin/$exec_name" ] || fail "Exec=$exec_name is not a program of the package"
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$usr/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fail "Icon=$icon_name has no 48x48 picture"

# --- The installed program ----------------------------------------------------------------------------
export QT_QPA_PLATFORM=offscreen
mode() { stat -c %a "$1" 2>/dev/null || echo missing; }
admins() {
  python3 -c 'import sqlite3, sys
con = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
print(con.execute("select count(*) from hb_SysUser where LogName=?", ("admin",)).fetchone()[0])' "$1" 2>/dev/null || echo unreadable
}
before=$(cd "$scratch/root" && find . -printf '%p %s %m\n' | sort)

# A backup at the first start: the user's database is made, then backed up.
data="$scratch/data"
if XDG_DATA_HOME="$data" "$usr/bin/pemrox-crm" --backup "$scratch/nightly.mdb" >"$scratch/out" 2>"$scratch/err"; then
  [ "$(mode "$data/Pemrox/PemroxCRM.mdb")" = 600 ] || fail "the user's database: mode $(mode "$data/Pemrox/PemroxCRM.mdb")"
  [ "$(mode "$data/Pemrox")" = 700 ] || fail "the user's data folder: mode $(mode "$data/Pemrox")"
  [ "$(admins "$data/Pemrox/PemroxCRM.mdb")" = 1 ] || fail "the user's database holds no administrator"
  [ "$(mode "$scratch/nightly.mdb")" = 600 ] || fail "the backup: mode $(mode "$scratch/nightly.mdb")"
  [ "$(admins "$scratch/nightly.mdb")" = 1 ] || fail "the backup holds no administrator"
else
  fail "--backup failed: $(cat "$scratch/err")"
fi
# A second backup leaves the user's database as it is.
sum=$(md5sum <"$data/Pemrox/PemroxCRM.mdb" || true)
XDG_DATA_HOME="$data" "$usr/bin/pemrox-crm" --backup "$scratch/second.mdb" >/dev/null 2>"$scratch/err" ||
  fail "second --backup failed: $(cat "$scratch/err")"
[ "$(md5sum <"$data/Pemrox/PemroxCRM.mdb" || true)" = "$sum" ] || fail "the second start changed the user's database"
XDG_DATA_HOME="$data" "$usr/bin/pemrox-crm" --backup >/dev/null 2>"$scratch/err" && fail "--backup without a file succeeded"
grep -q '用法：pemrox-crm --backup' "$scratch/err" || fail "usage text: $(cat "$scratch/err")"

# The window: the database is made before the login window shows; the window then waits for a user.
window_data="$scratch/window-data"
XDG_DATA_HOME="$window_data" "$usr/bin/pemrox-crm" >"$scratch/window-out" 2>&1 &
program_pid=$!
for _ in $(seq 1 300); do
  [ -e "$window_data/Pemrox/PemroxCRM.mdb" ] && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
else
  fail "the program ended at its start: $(cat "$scratch/window-out")"
fi
program_pid=""
[ "$(mode "$window_data/Pemrox/PemroxCRM.mdb")" = 600 ] || fail "the window's start: database mode $(mode "$window_data/Pemrox/PemroxCRM.mdb")"
[ "$(admins "$window_data/Pemrox/PemroxCRM.mdb")" = 1 ] || fail "the window's start: no administrator in the database"

after=$(cd "$scratch/root" && find . -printf '%p %s %m\n' | sort)
[ "$before" = "$after" ] || fail "the program changed its installed files: $(diff <(echo "$before") <(echo "$after") | head -5)"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "Package checked: $deb"
