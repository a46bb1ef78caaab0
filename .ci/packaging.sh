#!/usr/bin/env bash
# Packaging checks: a shared g++ build with what links the shared library,
# and a static clang++ build with every test, both with warnings as errors
# (the consumer projects in each, against its install, build tree and
# brindle.pc, and in the static one as a subproject);
# the Debian package and archive, and the find_package consumer built against
# the package's unpacked contents; and the API reference. Fails on the first
# failure or warning.
# Build output stays under build/ (ignored by git), the unpacked package in a
# temporary directory removed on exit.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/packaging
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out/logs"
jobs=4

for tool in g++ clang++ cmake ninja pkg-config dpkg-deb dpkg-shlibdeps doxygen; do
  command -v "$tool" >/dev/null || { echo "packaging: $tool is missing"; exit 1; }
done

# Runs one step with its output in $out/logs/<name>.log, shown on failure;
# a warning from a compiler, CMake, CPack or dpkg fails the step too.
step() {
  local name=$1
  shift
  local log="$out/logs/$name.log"
  echo "-- $name"
  if ! "$@" >"$log" 2>&1; then
    cat "$log"
    echo "packaging: $name failed"
    exit 1
  fi
  if grep -En '(^|[^[:alpha:]])warning:|CMake Warning|CPack Warning' "$log"; then
    echo "packaging: $name gave a warning (log: $log)"
    exit 1
  fi
}

# The library with its tests and demo, built and tested.
# Arguments: name, compiler, value of BUILD_SHARED_LIBS, the tests left out
# because another tree of the run already runs them alike, and the tests
# run (all by default) with the targets they need (all by default).
library() {
  local name=$1 compiler=$2 shared=$3 elsewhere=$4 only=${5:-} targets
  read -r -a targets <<<"${6:-all}"
  # No debug information, which only slows the build down here, and no
  # code-generation check, which the test preset's tree runs with the same
  # compilers.
  step "$name-configure" cmake -S . -B "$out/$name" -G Ninja -Werror=dev \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DCMAKE_CXX_COMPILER="$compiler" -DBUILD_SHARED_LIBS="$shared" \
    -DBRINDLE_WERROR=ON -DBRINDLE_CODEGEN_CHECK=OFF
  step "$name-build" cmake --build "$out/$name" -j "$jobs" --target "${targets[@]}"
  step "$name-test" ctest --test-dir "$out/$name" -j "$jobs" --output-on-failure \
    --no-tests=error -E "$elsewhere" ${only:+-R "$only"}
}

# The unit test programs link the library's internal static copy, whatever
# kind the tree builds, so the shared tree builds and runs only what links
# the shared library itself: the exported symbols' check, the demo, the
# README's tour and the consumers; the test preset's tree runs the unit
# tests with the same compiler.
# The consumers that build brindle from source check its CMake as a
# subproject: the test preset's tree runs them all, the static build the
# one that add_subdirectory's it with clang++ (FetchContent reaches the same
# CMake code); the ones that must reject an internal header do so whatever
# the compiler.
library gcc-shared g++ ON '^Consumer\.(AddSubdirectory|FetchContent)' \
  '^(ExportedSymbols|DemoRun\.|ReadmeTour\.|Consumer\.)' \
  'brindle brindle-demo DemoTest readme-tour broken-tour'
library clang-static clang++ OFF '^Consumer\.(AddSubdirectory\.Rejects\.|FetchContent$)'

# The Debian package and archive as the README builds them.
rm -f build/package/*.deb build/package/*.tar.gz
step package cmake --workflow --preset package --fresh
deb=$(echo build/package/libbrindle-dev_*.deb)
tgz=$(echo build/package/brindle-*.tar.gz)
depends=$(dpkg-deb -f "$deb" Depends)
for runtime in libc6 libstdc++6; do
  [[ $depends == *"$runtime "* ]] || {
    echo "packaging: $deb does not depend on $runtime: $depends"
    exit 1
  }
done
# The archive holds the same tree as the package under /usr.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' |
  sort >"$tmp/deb.files"
tar -tzf "$tgz" | grep -v '/$' | sed 's|^[^/]*/||' | sort >"$tmp/tgz.files"
step package-same-layout diff "$tmp/deb.files" "$tmp/tgz.files"
step package-unpack dpkg-deb -x "$deb" "$tmp/deb"
# The package's brindle.pc names plain system paths, no "..".
pc_flags=$(PKG_CONFIG_LIBDIR=$(dirname "$(find "$tmp/deb" -name brindle.pc)") \
  pkg-config --cflags --libs brindle)
[[ $pc_flags != *..* ]] || {
  echo "packaging: brindle.pc of $deb climbs out of its folder: $pc_flags"
  exit 1
}
# Fresh: the unpacked tree of an earlier run is gone, but its cache is not.
rm -rf "$out/find-package-deb"
step find-package-deb ctest --build-and-test "$PWD/tests/consumer/find-package" \
  "$PWD/$out/find-package-deb" --build-generator Ninja \
  --build-run-dir "$PWD/$out/find-package-deb" \
  --build-options -Werror=dev -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_PREFIX_PATH="$tmp/deb/usr" "-DCONSUMER_FLAGS=-Wall -Wextra -Wpedantic -Werror" \
  --test-command consumer

# The API reference, doxygen's warnings as errors (BRINDLE_WERROR is on).
step docs cmake --build "$out/gcc-shared" --target docs

echo "packaging: all checks passed"
