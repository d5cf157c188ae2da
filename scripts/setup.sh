#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (only what is missing), then configures
# and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n libcurl4-openssl-dev
          libsqlite3-dev libgtest-dev fonts-wqy-microhei libgl1-mesa-dev
          libsodium-dev)
# The export tests read the written .xls files back with LibreOffice.
packages+=(libreoffice-calc-nogui)
# ...and with xlrd.
packages+=(python3-xlrd)
# The mail tests run a local SMTP server, with a test certificate for STARTTLS.
packages+=(python3-aiosmtpd openssl ca-certificates)
# Import and export of .xlsx workbooks.
packages+=(pkg-config libxlsxwriter-dev libzip-dev)
# Names searched by pinyin and in simplified characters (data/SearchKeys): ICU's transliterators.
packages+=(libicu-dev)
# The server edition: its tests run on a private PostgreSQL cluster through Qt's QPSQL driver.
packages+=(postgresql libqt6sql6-psql libpq-dev)
# The Debian package (scripts/package.sh): CPack's dependency scan uses file; its test validates the
# desktop entry.
packages+=(file desktop-file-utils)
# The print tests read the written PDF files back as text and pictures.
packages+=(poppler-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# CRM_WERROR=ON makes every compiler warning an error (scripts/test.sh sets it in CI).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRM_WERROR="${CRM_WERROR:-OFF}" >/dev/null
cmake --build build -j"$(nproc)"
