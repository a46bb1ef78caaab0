#!/usr/bin/env bash
# Installs what the fuzz targets need: clang++ and libFuzzer, which Debian
# ships in libclang-rt-14-dev. Safe to run again; run as root.
exec "$(dirname "$0")/../tools/install-packages.sh" clang libclang-rt-14-dev
