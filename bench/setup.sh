#!/usr/bin/env bash
# Installs what only the benchmarks need: Google Benchmark and the anchors
# they are compared with (Abseil, spdlog). The library itself links none of
# them. Safe to run again; run as root.
set -euo pipefail

packages=(libbenchmark-dev libabsl-dev libspdlog-dev)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  echo "bench/setup.sh: benchmark dependencies already installed"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
