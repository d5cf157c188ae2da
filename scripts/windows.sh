#!/usr/bin/env bash
# The Windows program and its installer, cross-built on this Debian machine from Debian's packages and
# Debian's source packages.
#
#   bash scripts/windows.sh          libraries (once), the program, build-windows/PemroxCRM-setup-<version>.exe
#   bash scripts/windows.sh --deps   only the libraries, into the cache
#   bash scripts/windows.sh --test   the above, then the installer and the program under Wine on Xvfb
#
# The libraries (zlib, SQLite, libsodium, libzip, libxlsxwriter, libpq, curl with Schannel, ICU,
# GoogleTest and Qt) are built once into the cache ${PEMROX_WIN_CACHE:-~/.cache/pemrox-windows}, one stage per
# library, each leaving a stamp when it has finished: an interrupted build resumes at the stage it
# was in (and Qt's Ninja build where it stopped). Every stage prints its time. The sources come from
# Debian's source packages (apt-get source, Debian's patches applied), through an apt configuration
# of the cache's own that has the deb-src entries of the system's Debian mirror: the system's apt
# configuration and lists stay as they are.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${PEMROX_WIN_CACHE:-$HOME/.cache/pemrox-windows}
PREFIX=$CACHE/prefix
SRC=$CACHE/src
BLD=$CACHE/build
STAMPS=$CACHE/stamps
APTDIR=$CACHE/apt
HOST=x86_64-w64-mingw32
JOBS=${CRM_JOBS:-$(nproc)}
TOOLCHAIN=$ROOT/cmake/mingw-w64.cmake
OUT=$ROOT/build-windows
export PEMROX_WIN_PREFIX=$PREFIX

mode=build
case "${1:-}" in
  --deps) mode=deps ;;
  --test) mode=test ;;
  "") ;;
  *) echo "usage: $0 [--deps|--test]" >&2; exit 2 ;;
esac

say() { echo "== $(date -u +%H:%M:%S) $*"; }
elapsed() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# stage NAME COMMAND...: runs COMMAND unless the stage's stamp is there; the stamp holds its time.
current_stage=
failed() {
  say "FAILED${current_stage:+ in stage $current_stage} (line $1)"
  [ -n "$current_stage" ] || return 0
  local log
  for log in "$BLD/$current_stage".*.log; do
    if [ -f "$log" ]; then echo "--- $log"; tail -n 30 "$log"; fi
  done
  current_stage=
}
trap 'failed $LINENO' ERR
set -E
stage() {
  local name=$1; shift
  current_stage=$name
  if [ -e "$STAMPS/$name" ]; then
    say "$name: built before ($(cat "$STAMPS/$name"))"
    return
  fi
  say "$name: building"
  local start=$SECONDS
  "$@"
  local took; took=$(elapsed $((SECONDS - start)))
  echo "$took" > "$STAMPS/$name"
  say "$name: finished in $took"
  current_stage=
}

# ---------------------------------------------------------------------------------------------------
# Debian's packages the build needs (as root, or with sudo), only those missing.
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools nsis dpkg-dev
          cmake ninja-build pkg-config ccache tcl autoconf automake libtool perl
          qt6-base-dev qt6-base-dev-tools)
test_packages=(wine wine64 xvfb xauth imagemagick sqlite3)
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  say "installing ${missing[*]}"
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
    --no-install-recommends "${missing[@]}"
}

# ---------------------------------------------------------------------------------------------------
# Debian's source packages through the cache's own apt configuration.
APT_OPTS=(-o "Dir::Etc::SourceList=$APTDIR/sources.list" -o "Dir::Etc::SourceParts=$APTDIR/sources.list.d"
          -o "Dir::State::Lists=$APTDIR/lists" -o "Dir::Cache=$APTDIR/cache" -o "APT::Sandbox::User=root")

# The deb-src entries of every Debian archive the system's apt uses (one-line and deb822 lists).
write_apt_sources() {
  mkdir -p "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial" "$APTDIR/sources.list.d"
  {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      sed -n -E 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([a-z]+:[^[:space:]]*debian[^[:space:]]*)[[:space:]]+(.*)$/deb-src \1\2 \3/p' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; FS = "\n" }
        {
          types = uris = suites = comps = signed = ""; enabled = "yes"
          for (i = 1; i <= NF; i++) {
            line = $i
            if (line ~ /^#/ || index(line, ":") == 0) continue
            key = substr(line, 1, index(line, ":") - 1); val = substr(line, index(line, ":") + 1)
            gsub(/^[ \t]+|[ \t]+$/, "", val)
            if (key == "Types") types = val; else if (key == "URIs") uris = val
            else if (key == "Suites") suites = val; else if (key == "Components") comps = val
            else if (key == "Signed-By") signed = val; else if (key == "Enabled") enabled = val
          }
          if (types !~ /(^| )deb( |$)/ || enabled == "no" || uris !~ /debian/) next
          opt = signed != "" && signed ~ /^\// ? "[signed-by=" signed "] " : ""
          n = split(uris, u, " "); m = split(suites, s, " ")
          for (a = 1; a <= n; a++) for (b = 1; b <= m; b++) print "deb-src " opt u[a] " " s[b] " " comps
        }' "$f"
    done
  } | sort -u > "$APTDIR/sources.list.new"
  if [ ! -s "$APTDIR/sources.list.new" ]; then
    echo "No Debian archive found in /etc/apt/sources.list*" >&2
    exit 1
  fi
  if ! cmp -s "$APTDIR/sources.list.new" "$APTDIR/sources.list"; then
    mv "$APTDIR/sources.list.new" "$APTDIR/sources.list"
    rm -f "$STAMPS/apt-update"
  else
    rm -f "$APTDIR/sources.list.new"
  fi
}
apt_update() { apt-get "${APT_OPTS[@]}" update -qq; }

# source PACKAGE: the unpacked, patched source tree of Debian's source package (fetched once); its
# path in $srcdir.
source_of() {
  local pkg=$1
  mkdir -p "$SRC/$pkg"
  if [ ! -e "$SRC/$pkg/.unpacked" ]; then
    say "fetching Debian's source package $pkg"
    # The newest version whose files the mirror has (a security update's index can be ahead of
    # the pool of a mirror that keeps a snapshot).
    local version fetched=
    for version in $(apt-cache "${APT_OPTS[@]}" showsrc "$pkg" | sed -n 's/^Version: //p' | sort -u | sort -rV); do
      (cd "$SRC/$pkg" && find . -mindepth 1 -maxdepth 1 -exec rm -rf {} + &&
         apt-get "${APT_OPTS[@]}" source -qq "$pkg=$version" >/dev/null 2>"$SRC/$pkg.fetch.log") &&
        { fetched=$version; break; }
      say "$pkg $version: not on the mirror ($(grep -m1 -o '[0-9]\{3\} [A-Za-z ]*' "$SRC/$pkg.fetch.log" || true))"
    done
    if [ -z "$fetched" ]; then
      cat "$SRC/$pkg.fetch.log" >&2
      return 1
    fi
    say "$pkg: Debian's source $fetched"
    echo "$fetched" > "$SRC/$pkg/.unpacked"
  fi
  srcdir=$(find "$SRC/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n1)
}

# ---------------------------------------------------------------------------------------------------
# The libraries. Autotools builds get the cross compilers by --host; CMake builds the toolchain file.
export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig PKG_CONFIG_PATH= PKG_CONFIG_SYSROOT_DIR=
CROSS_ENV=(CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-gcc-ar-posix RANLIB=$HOST-gcc-ranlib-posix
           WINDRES=$HOST-windres RC=$HOST-windres STRIP=$HOST-strip DLLTOOL=$HOST-dlltool
           "CFLAGS=-O2 -g0" "CXXFLAGS=-O2 -g0" "CPPFLAGS=-I$PREFIX/include" "LDFLAGS=-L$PREFIX/lib")
cmake_lib() { # cmake_lib NAME SOURCE ARGS...: a CMake library built and installed into the prefix
  local name=$1 source=$2; shift 2
  rm -rf "$BLD/$name"
  cmake -G Ninja -S "$source" -B "$BLD/$name" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=ON "$@" >"$BLD/$name.configure.log"
  cmake --build "$BLD/$name" -j"$JOBS" >"$BLD/$name.build.log"
  cmake --install "$BLD/$name" >/dev/null
}
in_copy() { # in_copy NAME: a fresh copy of $srcdir to build in (autotools build in their tree)
  rm -rf "$BLD/$1"
  cp -a "$srcdir" "$BLD/$1"
  cd "$BLD/$1"
  # Debian's trees of some (libsodium) carry no generated configure: Debian's rules run autoreconf.
  if [ -e configure.ac ] && [ ! -x configure ]; then
    autoreconf -fi >"../$1.autoreconf.log" 2>&1
  fi
}

# zlib: its CMake build (Debian's tree has no win32/ makefiles; Debian's rules drive the Unix
# configure, which makes no DLL). The import library also as libz.dll.a, for -lz.
build_zlib() {
  source_of zlib
  # Debian's tree lacks the version resource that zlib's CMake build compiles into the DLL.
  if ! grep -q VERSIONINFO "$srcdir/win32/zlib1.rc" 2>/dev/null; then
    mkdir -p "$srcdir/win32"
    cat > "$srcdir/win32/zlib1.rc" <<'EOF'
#include <winver.h>
#include "../zlib.h"
1 VERSIONINFO
  FILEVERSION ZLIB_VER_MAJOR,ZLIB_VER_MINOR,ZLIB_VER_REVISION,0
  PRODUCTVERSION ZLIB_VER_MAJOR,ZLIB_VER_MINOR,ZLIB_VER_REVISION,0
  FILEOS VOS__WINDOWS32
  FILETYPE VFT_DLL
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "FileDescription", "zlib data compression library\0"
      VALUE "FileVersion", ZLIB_VERSION "\0"
      VALUE "InternalName", "zlib1.dll\0"
      VALUE "ProductName", "zlib\0"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 1252
  END
END
EOF
  fi
  cmake_lib zlib "$srcdir" -DINSTALL_PKGCONFIG_DIR="$PREFIX/lib/pkgconfig"
  rm -f "$PREFIX/lib/libzlibstatic.a"
  cp "$PREFIX/lib/libzlib.dll.a" "$PREFIX/lib/libz.dll.a"
  cd "$srcdir"
  local version; version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' zlib.h)
  cat > "$PREFIX/lib/pkgconfig/zlib.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: zlib
Description: zlib compression library
Version: $version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
}

# SQLite: the amalgamation made from Debian's tree (tclsh on the build machine), compiled as a DLL with
# the options Debian's package compiles it with.
build_sqlite3() {
  source_of sqlite3; in_copy sqlite3
  ./configure --disable-tcl >../sqlite3.build.log 2>&1
  make sqlite3.c >>../sqlite3.build.log 2>&1
  local flags
  flags=$(sed -n 's/^export DEB_CFLAGS_MAINT_APPEND *:\?= *//p; s/^DEB_CFLAGS_MAINT_APPEND *+\?= *//p' debian/rules |
          tr ' ' '\n' | grep -E '^-D' | tr '\n' ' ' || true)
  [ -n "$flags" ] || flags="-DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_JSON1 -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_MAX_SCHEMA_RETRY=25"
  echo "SQLite options: $flags"
  # shellcheck disable=SC2086
  $HOST-gcc-posix -O2 -shared -DSQLITE_API='__declspec(dllexport)' $flags sqlite3.c -o libsqlite3-0.dll \
    -Wl,--out-implib,libsqlite3.dll.a >>../sqlite3.build.log 2>&1
  install -D -m644 sqlite3.h "$PREFIX/include/sqlite3.h"
  install -D -m644 sqlite3ext.h "$PREFIX/include/sqlite3ext.h"
  install -D -m755 libsqlite3-0.dll "$PREFIX/bin/libsqlite3-0.dll"
  install -D -m644 libsqlite3.dll.a "$PREFIX/lib/libsqlite3.dll.a"
  local version; version=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' sqlite3.h)
  cat > "$PREFIX/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: SQLite
Description: SQL database engine
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
}

build_libsodium() {
  source_of libsodium; in_copy libsodium
  env "${CROSS_ENV[@]}" ./configure --host=$HOST --prefix="$PREFIX" --disable-static \
    >../libsodium.build.log 2>&1
  make -j"$JOBS" >>../libsodium.build.log 2>&1
  make install >>../libsodium.build.log 2>&1
}

build_libzip() {
  source_of libzip
  cmake_lib libzip "$srcdir" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

build_libxlsxwriter() {
  source_of libxlsxwriter
  cmake_lib libxlsxwriter "$srcdir" -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
  if [ ! -e "$PREFIX/lib/pkgconfig/xlsxwriter.pc" ]; then
    local version; version=$(sed -n 's/^#define LXW_VERSION *"\(.*\)"/\1/p' "$srcdir/include/xlsxwriter.h")
    cat > "$PREFIX/lib/pkgconfig/xlsxwriter.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: libxlsxwriter
Description: A C library for creating Excel XLSX files
Version: $version
Requires.private: zlib
Libs: -L\${libdir} -lxlsxwriter
Cflags: -I\${includedir}
EOF
  fi
}

# libpq only, from Debian's PostgreSQL source (its configure knows MinGW); without SSL.
build_libpq() {
  local pkg
  pkg=$(apt-cache "${APT_OPTS[@]}" showsrc libpq-dev 2>/dev/null | sed -n 's/^Package: //p' | head -n1)
  source_of "${pkg:-postgresql-15}"; in_copy libpq
  env "${CROSS_ENV[@]}" ./configure --host=$HOST --prefix="$PREFIX" --without-readline --without-zlib \
    --without-icu --without-openssl --without-gssapi --without-ldap >../libpq.build.log 2>&1
  make -C src/include -j"$JOBS" >>../libpq.build.log 2>&1
  make -C src/common -j"$JOBS" >>../libpq.build.log 2>&1
  make -C src/port -j"$JOBS" >>../libpq.build.log 2>&1
  make -C src/interfaces/libpq -j"$JOBS" >>../libpq.build.log 2>&1
  make -C src/interfaces/libpq install >>../libpq.build.log 2>&1
  make -C src/include install >>../libpq.build.log 2>&1
  make -C src/bin/pg_config install >>../libpq.build.log 2>&1 || true
}

# curl with Windows' own TLS (Schannel) and certificate store: no OpenSSL to ship.
build_curl() {
  source_of curl; in_copy curl
  env "${CROSS_ENV[@]}" ./configure --host=$HOST --prefix="$PREFIX" --disable-static --with-schannel \
    --without-openssl --without-gnutls --without-libpsl --without-brotli --without-zstd --without-libidn2 \
    --without-nghttp2 --without-librtmp --without-libssh2 --disable-ldap --disable-ldaps --disable-manual \
    --with-zlib="$PREFIX" --without-ca-bundle --without-ca-path >../curl.build.log 2>&1
  make -C lib -j"$JOBS" >>../curl.build.log 2>&1
  make -C lib install >>../curl.build.log 2>&1
  make -C include install >>../curl.build.log 2>&1
  make install-pkgconfigDATA install-binSCRIPTS >>../curl.build.log 2>&1
}

# ICU (the search keys' transliterations, the CSV reader's charset detection). A cross build of ICU
# runs ICU's own tools on the build machine to package its data, so a native build of the same source
# comes first: only its libraries and tools (its data is not needed), with stub data. The Windows build
# then takes Debian's prebuilt data archive whole (every transliteration, converter and locale) into
# icudt<version>.dll. Neither build needs the cross build's own tools, tests or samples.
build_icu() {
  source_of icu
  local src=$srcdir/source cc=gcc cxx=g++ cross_cc=$HOST-gcc-posix cross_cxx=$HOST-g++-posix
  if command -v ccache >/dev/null; then
    cc="ccache gcc" cxx="ccache g++" cross_cc="ccache $cross_cc" cross_cxx="ccache $cross_cxx"
  fi
  local options=(--disable-extras --disable-icuio --disable-layoutex --disable-tests --disable-samples)
  rm -rf "$BLD/icu-native" "$BLD/icu"
  mkdir -p "$BLD/icu-native" "$BLD/icu"
  cd "$BLD/icu-native"
  env CC="$cc" CXX="$cxx" CFLAGS="-O1 -g0" CXXFLAGS="-O1 -g0" CPPFLAGS= LDFLAGS= \
    "$src/configure" --disable-static "${options[@]}" >../icu.native.log 2>&1
  make -j"$JOBS" LOCAL_SUBDIRS="stubdata common i18n tools" >>../icu.native.log 2>&1
  cd "$BLD/icu"
  env CC="$cross_cc" CXX="$cross_cxx" AR=$HOST-gcc-ar-posix RANLIB=$HOST-gcc-ranlib-posix \
    CFLAGS="-O2 -g0" CXXFLAGS="-O2 -g0" CPPFLAGS= LDFLAGS= \
    "$src/configure" --host=$HOST --with-cross-build="$BLD/icu-native" --prefix="$PREFIX" \
    --disable-static --enable-shared --disable-tools --with-data-packaging=library "${options[@]}" \
    >../icu.build.log 2>&1
  make -j"$JOBS" >>../icu.build.log 2>&1
  make install >>../icu.build.log 2>&1
}

# GoogleTest, for the test binaries run under Wine.
build_googletest() {
  source_of googletest
  cmake_lib googletest "$srcdir" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
}

# Qt's base module: Core, Gui, Widgets, Sql (SQLite, PostgreSQL), PrintSupport, Test and the Windows
# platform and style plugins; the tools (moc, rcc, uic) are the build machine's Qt of the same version.
build_qtbase() {
  source_of qt6-base
  mkdir -p "$BLD/qtbase"
  # Configured once (again when the options below change); an interrupted Ninja build goes on where
  # it stopped. DirectWrite is off: Qt 6.4 builds its DirectWrite font engine only with Direct2D,
  # which is off here, while the Windows print engine calls it whenever DirectWrite is on (the
  # link of Qt6PrintSupport.dll fails); the GDI font engine draws the printouts' fonts. Tablet
  # events are off: the Windows platform plugin reads tablets through wintab.h, which Debian's
  # source of Qt leaves out (its licence does not allow changes), so the plugin cannot be built
  # with them.
  local options="-DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF -DFEATURE_tabletevent=OFF"
  if [ ! -e "$BLD/qtbase/build.ninja" ] || [ "$(cat "$BLD/qtbase.options" 2>/dev/null)" != "$options" ]; then
    # shellcheck disable=SC2086
    cmake -G Ninja -S "$srcdir" -B "$BLD/qtbase" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" $options \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=ON -DQT_USE_CCACHE=ON \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
      -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
      -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_freetype=OFF -DFEATURE_jpeg=OFF \
      -DFEATURE_icu=OFF -DFEATURE_direct2d=OFF -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON \
      -DFEATURE_sql_psql=ON -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF \
      -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF -DFEATURE_system_zlib=ON \
      -DFEATURE_printsupport=ON -DFEATURE_testlib=ON -DFEATURE_widgets=ON \
      -DPostgreSQL_ROOT="$PREFIX" -DSQLite3_ROOT="$PREFIX" >"$BLD/qtbase.configure.log" 2>&1 || {
        tail -n 40 "$BLD/qtbase.configure.log"; rm -f "$BLD/qtbase/build.ninja"; return 1; }
    echo "$options" > "$BLD/qtbase.options"
  fi
  cmake --build "$BLD/qtbase" -j"$JOBS" >"$BLD/qtbase.build.log" 2>&1 || {
    tail -n 40 "$BLD/qtbase.build.log"; return 1; }
  cmake --install "$BLD/qtbase" >/dev/null
}

build_libraries() {
  mkdir -p "$CACHE" "$PREFIX/lib/pkgconfig" "$PREFIX/bin" "$PREFIX/include" "$SRC" "$BLD" "$STAMPS"
  say "cache: $CACHE"
  write_apt_sources
  stage apt-update apt_update
  # The small libraries first, Qt last. Qt is built without ICU: on Windows it takes collation,
  # case and the text codecs from Windows itself; ICU is the program's own.
  stage zlib build_zlib
  stage sqlite3 build_sqlite3
  stage libsodium build_libsodium
  stage libzip build_libzip
  stage libxlsxwriter build_libxlsxwriter
  stage libpq build_libpq
  stage curl build_curl
  stage icu build_icu
  stage googletest build_googletest
  stage qtbase build_qtbase
}

# ---------------------------------------------------------------------------------------------------
# The program, cross-built in build-windows/ (its Ninja build and ccache make a second run quick).
# The suites run under Wine: those that need no PostgreSQL server. mail, backup and lists are left
# out: their tests use Linux itself (a local SMTP server's sockets, mount namespaces and tmpfs disks).
WIN_TESTS=(${CRM_WIN_TESTS:-core customers sales plans stats admin ui print import})
build_program() {
  say "program: building in $OUT"
  local start=$SECONDS
  mkdir -p "$OUT/host"
  # The build machine's crm-makedb makes the template and the delivered database.
  if [ ! -x "$OUT/host/crm-makedb" ] || [ "$ROOT/tools/makedb.cpp" -nt "$OUT/host/crm-makedb" ]; then
    g++ -O2 -std=c++20 "$ROOT/tools/makedb.cpp" -o "$OUT/host/crm-makedb" -lsqlite3
  fi
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -G Ninja -S "$ROOT" -B "$OUT" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCRM_HOST_MAKEDB="$OUT/host/crm-makedb" "${launcher[@]}" >"$OUT/configure.log"
  local targets=(CRMProject crm-makedb delivered_db) t
  if [ "$mode" = test ]; then
    for t in "${WIN_TESTS[@]}"; do targets+=("test_$t"); done
  fi
  cmake --build "$OUT" -j"$JOBS" --target "${targets[@]}"
  say "program: built in $(elapsed $((SECONDS - start)))"
}

# The DLLs a Windows binary loads, found in the prefix and MinGW's runtime folders (the system's own
# DLLs are not found there and stay out), recursively.
DLL_DIRS=("$PREFIX/bin" /usr/lib/gcc/$HOST/*-posix /usr/$HOST/lib)
copy_dlls() { # copy_dlls BINARY DESTINATION
  local dll dir
  for dll in $($HOST-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'); do
    [ -e "$2/$dll" ] && continue
    for dir in "${DLL_DIRS[@]}"; do
      if [ -e "$dir/$dll" ]; then
        cp "$dir/$dll" "$2/"
        copy_dlls "$dir/$dll" "$2"
        break
      fi
    done
  done
}

# The installed layout (packaging/windows/installer.nsi) in build-windows/stage, and the installer.
build_installer() {
  local stage=$OUT/stage version kind plugin
  version=$(sed -n 's/^set(CRM_PACKAGE_VERSION \(.*\))/\1/p' "$ROOT/cmake/Packaging.cmake")
  say "installer: version $version"
  rm -rf "$stage"
  mkdir -p "$stage/bin" "$stage/plugins" "$stage/translations" "$stage/share/pemrox-crm/sql/postgresql"
  cp "$OUT/CRMProject.exe" "$stage/bin/"
  $HOST-strip "$stage/bin/CRMProject.exe"
  copy_dlls "$stage/bin/CRMProject.exe" "$stage/bin"
  # Qt's prefix is the folder above bin: its plugins and translations are found there.
  printf '[Paths]\nPrefix = ..\n' > "$stage/bin/qt.conf"
  for kind in platforms styles sqldrivers imageformats printsupport; do
    [ -d "$PREFIX/plugins/$kind" ] || continue
    mkdir -p "$stage/plugins/$kind"
    for plugin in "$PREFIX/plugins/$kind"/*.dll; do
      case "$(basename "$plugin")" in
        *offscreen*|*minimal*|*direct2d*) continue ;;   # for tests and servers, not for the user's desktop
      esac
      cp "$plugin" "$stage/plugins/$kind/"
      copy_dlls "$plugin" "$stage/bin"
    done
  done
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/" 2>/dev/null || true
  # The delivered database: always the template made anew from db/, never the build's working file.
  cp "$OUT/template/PemroxCRM.mdb" "$stage/share/pemrox-crm/"
  cp "$ROOT"/db/*.sql "$stage/share/pemrox-crm/sql/"
  cp "$ROOT"/db/postgresql/*.sql "$stage/share/pemrox-crm/sql/postgresql/"
  local setup=$OUT/PemroxCRM-setup-$version.exe
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" \
    "$ROOT/packaging/windows/installer.nsi"
  say "installer: $setup ($(du -h "$setup" | cut -f1))"
  SETUP=$setup
}

# Under Wine (Debian's wine64) on Xvfb: the silent install, the installed program's command-line
# backup, its login window (a screenshot), and the test binaries that need no PostgreSQL server.
test_under_wine() {
  export WINEPREFIX=$OUT/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local wine=wine
  local shots=$OUT/screenshots failures=0
  mkdir -p "$shots"
  xvfb-run -a -s "-screen 0 1280x800x24" bash -s "$wine" "$SETUP" "$OUT" "$PREFIX" "$shots" <<'WINE'
set -uo pipefail
wine=$1 setup=$2 out=$3 prefix=$4 shots=$5
say() { echo "== $(date -u +%H:%M:%S) $*"; }
failures=0
check() { if "$@"; then echo "   ok: $*"; else echo "   FAILED: $*"; failures=$((failures + 1)); fi; }
say "wine: preparing $WINEPREFIX"
wineboot -i >/dev/null 2>&1
installed="C:\\Pemrox\\PemroxCRM"
root="$WINEPREFIX/drive_c/Pemrox/PemroxCRM"
say "wine: silent install to $installed"
$wine "$setup" /S "/D=$installed"
wineserver -w
check test -f "$root/bin/CRMProject.exe"
check test -f "$root/share/pemrox-crm/PemroxCRM.mdb"
check test -f "$root/uninstall.exe"
check test -f "$root/plugins/platforms/qwindows.dll"
check test -f "$WINEPREFIX/drive_c/users/Public/Desktop/客户关系管理.lnk"
check test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/客户关系管理/客户关系管理.lnk"

say "wine: the installed program's command-line backup"
rm -f "$WINEPREFIX/drive_c/backup-test.mdb"
$wine "$installed\\bin\\CRMProject.exe" --backup 'C:\backup-test.mdb'
check test $? -eq 0
check test -s "$WINEPREFIX/drive_c/backup-test.mdb"
user=$(ls "$WINEPREFIX/drive_c/users" | grep -v -x Public | head -n1)
check test -s "$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Pemrox/PemroxCRM.mdb"
check sh -c "sqlite3 '$WINEPREFIX/drive_c/backup-test.mdb' 'PRAGMA integrity_check' | grep -qx ok"

say "wine: the login window"
$wine "$installed\\bin\\CRMProject.exe" &
program=$!
sleep "${CRM_WIN_LOGIN_WAIT:-40}"
import -window root "$shots/login.png"
check test -s "$shots/login.png"
echo "   screenshot: $shots/login.png"
kill "$program" 2>/dev/null
wineserver -k

say "wine: test binaries (the database file; no PostgreSQL server)"
winpath() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }
dllpath="$(winpath "$prefix/bin");$(winpath "$(echo /usr/lib/gcc/x86_64-w64-mingw32/*-posix)");$(winpath /usr/x86_64-w64-mingw32/lib)"
for exe in "$out"/tests/test_*.exe; do
  name=$(basename "$exe" .exe)
  say "wine: $name"
  (cd "$out/tests" && WINEPATH="$dllpath" QT_PLUGIN_PATH="$(winpath "$prefix/plugins")" \
     QT_QPA_PLATFORM=offscreen timeout 1800 $wine "$exe" --gtest_brief=1 > "$out/$name.wine.log" 2>&1)
  code=$?
  tail -n 3 "$out/$name.wine.log"
  check test "$code" -eq 0
done
say "wine: silent uninstall"
wine "$installed\\uninstall.exe" /S
wineserver -w
check test ! -e "$root/bin/CRMProject.exe"
check test ! -e "$WINEPREFIX/drive_c/users/Public/Desktop/客户关系管理.lnk"
# The user's database is his data: it stays.
check test -s "$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Pemrox/PemroxCRM.mdb"
say "wine: $failures check(s) failed"
exit $((failures > 0))
WINE
}

# ---------------------------------------------------------------------------------------------------
main() {
  install_packages "${packages[@]}"
  [ "$mode" = test ] && install_packages "${test_packages[@]}"

  # One build of the libraries at a time (a second run waits for the first).
  mkdir -p "$CACHE"
  exec 9>"$CACHE/.lock"
  if ! flock -n 9; then
    say "waiting for the other build of the libraries in $CACHE"
    flock 9
  fi
  build_libraries
  say "libraries ready in $PREFIX"
  exec 9>&-
  [ "$mode" = deps ] && return 0
  build_program
  build_installer
  [ "$mode" = test ] && test_under_wine
  return 0
}

# The whole script is read before it runs (main is called on its last line), so that editing the file
# does not disturb a build that is running it.
main "$@"; exit $?
