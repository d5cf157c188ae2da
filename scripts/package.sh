#!/usr/bin/env bash
# Builds the Debian package build/pemrox-crm_<version>_<arch>.deb with CPack, in a build folder of its
# own (build-package/, beside build/ so that ccache serves the sources build/ compiled), so that the
# normal build in build/ stays as it is. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
# The build's Debian packages (and the normal build) as for everything else; CRM_SKIP_SETUP=1 when
# they are there already.
[ "${CRM_SKIP_SETUP:-}" = 1 ] || bash scripts/setup.sh >&2
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRM_PACKAGE=ON -DCRM_BUILD_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-package -j"${CRM_JOBS:-$(nproc)}" --target package_files >&2
rm -f build-package/deb/pemrox-crm_*.deb
(cd build-package && cpack -G DEB >&2)
mkdir -p build
deb=$(ls build-package/deb/pemrox-crm_*.deb)
cp "$deb" build/
echo "build/$(basename "$deb")"
