#!/usr/bin/env bash
# Installs the Debian 12 packages Cuili builds, runs and tests with (only the missing ones).
set -euo pipefail
packages=(cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  postgresql libpq-dev libsodium-dev libsqlite3-dev fonts-noto-cjk fonts-arphic-ukai qt6-translations-l10n
  xvfb xauth poppler-utils openbox unrtf
  desktop-file-utils groff-base dpkg-dev file procps
  libxlsxwriter-dev libxlsxwriter4 libreoffice-writer-nogui libreoffice-calc-nogui python3-openpyxl
  lintian appstream openssl pgbouncer)
# One query for all of them (one per package costs most of a warm ./run.sh).
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
