#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the host need, when any is missing.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql libgl1-mesa-dev
  libsqlite3-dev libpq-dev libopencc-dev opencc libsodium-dev libxlsxwriter-dev libcurl4-openssl-dev zlib1g-dev
  googletest libgtest-dev libbenchmark-dev
  postgresql postgresql-client
  fonts-wqy-microhei qt6-translations-l10n xvfb xauth poppler-utils
)
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
