#!/usr/bin/env bash
# Installs every tool and library that .ci/run uses and the machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh cmake ninja-build g++ libgtest-dev valgrind \
  clang clang-tidy cppcheck pkgconf dpkg-dev doxygen
bench/setup.sh
fuzz/setup.sh
