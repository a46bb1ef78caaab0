#!/usr/bin/env bash
# Static analysis of the library, the demo, the tests, the benchmarks and the
# fuzz targets: clang-tidy with the checks of .clang-tidy, and cppcheck. Both
# read the compile commands of one configured, unbuilt clang++ tree in
# build/lint, so they see every translation unit with its real flags.
# Findings are fixed, or suppressed where they stand with the reason beside
# them. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/lint
jobs=2

for tool in clang++ clang-tidy run-clang-tidy cppcheck cmake ninja python3; do
  command -v "$tool" >/dev/null || { echo "lint: $tool is missing"; exit 1; }
done

# Configuring generates the export header the sources include; nothing is
# built.
mkdir -p "$out"
cmake -S . -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBRINDLE_BUILD_TESTS=ON \
  -DBRINDLE_BUILD_DEMO=ON -DBRINDLE_BUILD_BENCHMARKS=ON \
  -DBRINDLE_BUILD_FUZZ=ON >"$out/configure.log" 2>&1 || {
  cat "$out/configure.log"
  echo "lint: configuring $out failed"
  exit 1
}

# Each source file once. The fuzz targets compile the library's sources a
# second time, instrumented, and two README programs share one file; both
# tools analyse every command a file has, so a file with two would be
# analysed twice, which costs a fifth of the run and finds nothing new.
mkdir -p "$out/once"
python3 - "$out/compile_commands.json" "$out/once/compile_commands.json" <<'PY'
import json, sys
seen, once = set(), []
for command in json.load(open(sys.argv[1])):
    if command["file"] not in seen:
        seen.add(command["file"])
        once.append(command)
json.dump(once, open(sys.argv[2], "w"), indent=1)
PY

# The project's own translation units; the compile commands list no other.
ours="$PWD/(src|demo|tests|bench|fuzz)/"

echo "-- clang-tidy"
run-clang-tidy -p "$out/once" -quiet -j "$jobs" "$ours" >"$out/clang-tidy.log" 2>&1 || {
  grep -E -A3 '(warning|error):' "$out/clang-tidy.log" || cat "$out/clang-tidy.log"
  echo "lint: clang-tidy found the above"
  exit 1
}

echo "-- cppcheck"
# noExplicitConstructor, passedByValue: the interface converts implicitly and
# takes strings by value by design. unusedScopedObject: a Log temporary
# delivers its line, or registers a sink, at the end of its statement, by
# design. useStlAlgorithm: a plain loop reads as well, and in a benchmark it
# is the work measured. missingIncludeSystem: the standard library's and
# GoogleTest's headers are not analysed; googletest and cppcheck-gtest.cfg
# tell cppcheck what their macros mean.
cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ \
  --enable=warning,style,performance,portability --inline-suppr \
  --library=googletest --library=.ci/cppcheck-gtest.cfg \
  --project="$out/once/compile_commands.json" \
  -i "$PWD/build" \
  --suppress=missingIncludeSystem --suppress=noExplicitConstructor \
  --suppress=passedByValue --suppress=unusedScopedObject \
  --suppress=useStlAlgorithm -j "$jobs" >"$out/cppcheck.log" 2>&1 || {
  cat "$out/cppcheck.log"
  echo "lint: cppcheck found the above"
  exit 1
}
echo "lint: no findings"
