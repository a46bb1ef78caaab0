#!/usr/bin/env bash
# Cross-builds the library, the demo and the unit tests for 64-bit Arm
# (aarch64, little-endian) and IBM Z (s390x, big-endian) with Debian's cross
# compilers, and runs every test under qemu-user. GoogleTest is built for
# each target once per machine (tools/install-cross-googletest.sh).
#
#   .ci/cross.sh                 both targets
#   .ci/cross.sh s390x-linux-gnu one of them
#
# Left out, because they cannot run across architectures: the consumer
# projects (Consumer.*), which configure, build and run programs with the
# build machine's own compiler; the README checker's own test
# (ReadmeTour.Checker), a host Python script that runs a target program
# itself, not through the emulator (the README's examples, ReadmeTour.*,
# do run); and the packaging checks of .ci/packaging.sh, which build and
# install the host's package. Every other test must pass. Build trees:
# build/cross/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=("$@")
((${#targets[@]})) || targets=(aarch64-linux-gnu s390x-linux-gnu)

packages=(cmake ninja-build libgtest-dev qemu-user)
for target in "${targets[@]}"; do
  [[ -f cmake/toolchains/$target.cmake ]] || {
    echo "cross: no toolchain file for $target"
    exit 2
  }
  packages+=("g++-$target")
done
tools/install-packages.sh "${packages[@]}"

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

for target in "${targets[@]}"; do
  echo "-- $target"
  toolchain="$PWD/cmake/toolchains/$target.cmake"
  out="build/cross/$target"
  gtest=$(tools/install-cross-googletest.sh "$target")

  cmake -S . -B "$out/brindle" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBRINDLE_WERROR=ON \
    -DBRINDLE_BUILD_TESTS=ON -DBRINDLE_BUILD_DEMO=ON \
    -DGTest_DIR="$gtest"
  cmake --build "$out/brindle"
  ctest --test-dir "$out/brindle" -j "$jobs" --output-on-failure \
    --no-tests=error --timeout 600 -E '^(Consumer\.|ReadmeTour\.Checker$)'
done
