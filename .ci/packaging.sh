#!/usr/bin/env bash
# Packaging checks: a shared g++ build and a static clang++ build with
# warnings as errors and their tests; both installed to a temporary prefix
# and used by the consumers under tests/consumer/ (CMake package, pkg-config,
# build tree, FetchContent); the Debian package and archive, and the
# first consumer built against the package's unpacked contents; clang-tidy
# and cppcheck over the library, and the API reference when doxygen is
# installed. Fails on the first failure or warning.
# Build output stays under build/ (ignored by git), installs in a temporary
# directory removed on exit.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/packaging
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out/logs"
jobs=4

for tool in g++ clang++ cmake ninja pkg-config dpkg-deb dpkg-shlibdeps \
  clang-tidy cppcheck doxygen; do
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

# Runs the consumer built in a directory, from there (it writes a file
# beside itself). Arguments: directory, and a library directory to load from.
run_consumer() (
  cd "$1" && LD_LIBRARY_PATH="${2:-}" ./consumer
)

# The library with its tests and demo, built, tested and installed.
# Arguments: name, compiler, value of BUILD_SHARED_LIBS.
library() {
  local name=$1 compiler=$2 shared=$3
  step "$name-configure" cmake -S . -B "$out/$name" -G Ninja -Werror=dev \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
    -DBUILD_SHARED_LIBS="$shared" -DBRINDLE_WERROR=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
  step "$name-build" cmake --build "$out/$name" -j "$jobs"
  step "$name-test" ctest --test-dir "$out/$name" -j "$jobs" --output-on-failure \
    --no-tests=error
  step "$name-install" cmake --install "$out/$name" --prefix "$tmp/$name"
}

# The find_package consumer. Arguments: name, compiler, extra cmake arguments.
find_package_consumer() {
  local name=$1 compiler=$2
  shift 2
  # Fresh: the prefixes of an earlier run are gone, but its cache is not.
  step "$name-configure" cmake --fresh -S tests/consumer/find-package \
    -B "$out/$name" -G Ninja -Werror=dev -DCMAKE_CXX_COMPILER="$compiler" "$@"
  step "$name-build" cmake --build "$out/$name"
  step "$name-run" run_consumer "$out/$name"
}

# The pkg-config consumer, compiled with the flags brindle.pc gives and no
# others. Arguments: name, compiler, installed prefix.
pkg_config_consumer() {
  local name=$1 compiler=$2 prefix=$3
  local flags
  flags=$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --cflags --libs brindle)
  mkdir -p "$out/$name"
  # shellcheck disable=SC2086 # the flags are meant to split into words
  step "$name-build" "$compiler" -std=c++17 -Wall -Wextra -Wpedantic -Werror \
    tests/consumer/main.cpp $flags -o "$out/$name/consumer"
  step "$name-run" run_consumer "$out/$name" "$prefix/lib"
}

library gcc-shared g++ ON
library clang-static clang++ OFF

for build in gcc-shared:g++ clang-static:clang++; do
  name=${build%%:*}
  compiler=${build##*:}
  find_package_consumer "find-package-$name" "$compiler" \
    -DCMAKE_PREFIX_PATH="$tmp/$name"
  pkg_config_consumer "pkg-config-$name" "$compiler" "$tmp/$name"
done
find_package_consumer find-package-build-tree g++ \
  -Dbrindle_DIR="$PWD/$out/clang-static"

step subproject-configure cmake -S tests/consumer/subproject \
  -B "$out/subproject" -G Ninja -Werror=dev
step subproject-build cmake --build "$out/subproject" -j "$jobs"
step subproject-run run_consumer "$out/subproject"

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
find_package_consumer find-package-deb g++ -DCMAKE_PREFIX_PATH="$tmp/deb/usr"

# The API reference, doxygen's warnings as errors (BRINDLE_WERROR is on).
step docs cmake --build "$out/gcc-shared" --target docs

# Static analysis of the library's sources.
sources=(src/*.cpp src/scan/*.cpp)
step clang-tidy clang-tidy -p "$out/clang-static" --quiet "${sources[@]}"
# noExplicitConstructor, passedByValue: the interface converts implicitly and
# takes strings by value by design.
step cppcheck cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ \
  --enable=warning,style,performance,portability --inline-suppr \
  --suppress=missingIncludeSystem --suppress=noExplicitConstructor \
  --suppress=passedByValue -I include -I src -I "$out/clang-static/include" \
  "${sources[@]}"

echo "packaging: all checks passed"
