#!/usr/bin/env bash
# Installs what the fuzz targets need: clang++ and libFuzzer, which Debian
# ships in libclang-rt-14-dev. Run as root; does nothing when both are there,
# and refreshes the package lists only when something must be installed.
set -euo pipefail

packages=(clang libclang-rt-14-dev)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  echo "fuzz setup: clang++ and libFuzzer already installed"
  exit 0
fi

echo "fuzz setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
