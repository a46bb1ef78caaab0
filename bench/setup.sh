#!/usr/bin/env bash
# Installs what only the benchmarks need: Google Benchmark, the anchors they
# are compared with (Abseil, spdlog), matplotlib for the chart of ratios and
# valgrind for the per-call instruction counts.
# The library itself links none of them. Safe to run again; run as root.
exec "$(dirname "$0")/../tools/install-packages.sh" \
  libbenchmark-dev libabsl-dev libspdlog-dev python3-matplotlib valgrind
