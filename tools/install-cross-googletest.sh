#!/usr/bin/env bash
# Builds GoogleTest for a cross target from the sources libgtest-dev ships and
# installs it once per machine, like a package: a later run finds it in place
# and builds nothing. Prints the directory that GTest_DIR names.
#
#   tools/install-cross-googletest.sh aarch64-linux-gnu
#
# The install directory names the libgtest-dev version it was built from, so
# an upgraded package is built again. Needs the target's cross compiler,
# cmake and ninja; run as root; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# != 1)); then
  echo "usage: $0 TARGET_TRIPLE" >&2
  exit 2
fi
target=$1
toolchain="$PWD/cmake/toolchains/$target.cmake"
[[ -f $toolchain ]] || { echo "no toolchain file for $target" >&2; exit 2; }

version=$(dpkg-query -W -f='${Version}' libgtest-dev)
prefix="/usr/local/lib/brindle-cross/googletest-$version/$target"
package_dir="$prefix/lib/cmake/GTest"
if [[ ! -f $package_dir/GTestConfig.cmake ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  {
    cmake -S /usr/src/googletest -B "$work/build" -G Ninja --toolchain "$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib &&
      cmake --build "$work/build" &&
      DESTDIR="$work/staged" cmake --install "$work/build"
  } >"$work/log" 2>&1 || {
    cat "$work/log" >&2
    echo "building GoogleTest for $target failed" >&2
    exit 1
  }
  # Moved into place whole, so that an interrupted build leaves nothing that
  # a later run would take for an install.
  mkdir -p "$(dirname "$prefix")"
  rm -rf "$prefix"
  mv "$work/staged$prefix" "$prefix"
fi
echo "$package_dir"
