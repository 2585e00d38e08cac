#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need, from Debian's packages.
# Quiet and idempotent; run as root on Debian 12.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config file python3 python3-cryptography unzip
  libgtest-dev nlohmann-json3-dev zlib1g-dev libstb-dev libmspack-dev libsquish-dev python3-pil
  p7zip-full ffmpeg time libxml2-utils strace
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 wine32:i386
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Windows test pass runs the 64-bit build under wine's 64-bit loader; make its prefix
# once, so that tests starting wine side by side do not race to create it.
if [[ ! -f "${WINEPREFIX:-$HOME/.wine}/system.reg" ]]; then
  echo "Creating the wine prefix"
  WINEDEBUG=-all /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
