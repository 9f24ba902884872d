#!/usr/bin/env bash
# Installs every Debian package the build and the tests need; skips what is present.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-l10n-tools libgl-dev libqt6sql6-sqlite
  libsqlite3-dev libpq-dev postgresql-15 libqrencode-dev libssl-dev libcurl4-openssl-dev
  libxlsxwriter-dev nlohmann-json3-dev zlib1g-dev
  fonts-liberation2
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils zbar-tools openssl unzip
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
