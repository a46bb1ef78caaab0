#!/usr/bin/env bash
# Installs what only the benchmarks need: Google Benchmark, the anchors they
# are compared with (Abseil, spdlog) and matplotlib for the chart of ratios.
# The library itself links none of them. Safe to run again; run as root.
exec "$(dirname "$0")/../tools/install-packages.sh" \
  libbenchmark-dev libabsl-dev libspdlog-dev python3-matplotlib
