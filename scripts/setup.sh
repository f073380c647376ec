#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kelvora need.
# Run as root on Debian 12. Does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-multimedia-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  clang libclang-rt-14-dev
  libxlsxwriter-dev libzip-dev zlib1g-dev libpugixml-dev python3-openpyxl libreoffice-calc-nogui
  fonts-dejavu-core fonts-liberation qt6-translations-l10n locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: these packages are missing and need root to install: ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The engineers' locale: the tests write and read files under it too.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: the ru_RU.UTF-8 locale is missing and needs root to generate" >&2
    exit 1
  fi
  echo "setup: generating the ru_RU.UTF-8 locale"
  sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null
fi
