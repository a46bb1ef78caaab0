#!/usr/bin/env bash
# The README's install recipe and FetchContent snippet, run as written against
# a fresh clone of this repository's committed HEAD, offered as the branch
# main of a local repository:
# - the install recipe with GoogleTest made unfindable
#   (-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON added to its configure line), as on
#   a machine without it; the files the README lists must be installed, and
#   the demo must not be built;
# - the FetchContent snippet in a project of its own, with the local
#   repository's URL for <brindle repository>; the consumer program
#   tests/consumer/main.cpp must build with it and run.
# Fails on the first failure. Everything happens in a temporary directory.
set -euo pipefail
cd "$(dirname "$0")/.."

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}

# The lines of the indented block that follows `<!-- NAME: ... -->` in the
# README, up to the next HTML comment, without their indentation.
snippet() {
  awk -v marker="<!-- $1:" '
    index($0, marker) == 1 { inside = 1; next }
    inside && /^<!--/ { exit }
    inside && /^    / { print substr($0, 5) }' README.md
}

recipe=$(snippet install-recipe)
fetch=$(snippet fetchcontent-snippet)
[[ -n $recipe && -n $fetch ]] || { echo "readme: a marked snippet is missing"; exit 1; }

git init -q --bare "$tmp/brindle.git"
git -C "$tmp/brindle.git" symbolic-ref HEAD refs/heads/main
git push -q "$tmp/brindle.git" HEAD:refs/heads/main
git clone -q "$tmp/brindle.git" "$tmp/clone"

echo "-- install recipe, without GoogleTest"
mkdir "$tmp/home"
(
  cd "$tmp/clone"
  export HOME="$tmp/home"
  echo "$recipe" |
    sed '/^cmake -S /s/$/ -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON/' >"$tmp/recipe.sh"
  cat "$tmp/recipe.sh"
  bash -euo pipefail "$tmp/recipe.sh" >"$tmp/recipe.log" 2>&1 ||
    { cat "$tmp/recipe.log"; echo "readme: the install recipe failed"; exit 1; }
)
for file in include/brindle/ZString.h include/brindle/brindle_export.h \
  lib/libbrindle.a lib/cmake/brindle/brindleConfig.cmake lib/pkgconfig/brindle.pc; do
  [[ -f "$tmp/home/.local/$file" ]] ||
    { echo "readme: the install recipe did not install $file"; exit 1; }
done
# The README promises that the recipe builds the library alone.
if [[ -n $(find "$tmp/clone/build" -name brindle-demo) ]]; then
  echo "readme: the install recipe built the demo as well"
  exit 1
fi

echo "-- FetchContent snippet"
mkdir "$tmp/fetch"
cp tests/consumer/main.cpp tests/consumer/ConsumerChecks.h "$tmp/fetch/"
{
  echo 'cmake_minimum_required(VERSION 3.20)'
  echo 'project(readme-fetchcontent LANGUAGES CXX)'
  echo 'add_executable(my-app main.cpp)'
  echo "${fetch//<brindle repository>/file://$tmp/brindle.git}"
} >"$tmp/fetch/CMakeLists.txt"
cat "$tmp/fetch/CMakeLists.txt"
(
  cmake -S "$tmp/fetch" -B "$tmp/fetch/build" -G Ninja &&
    cmake --build "$tmp/fetch/build" &&
    cd "$tmp/fetch/build" && ./my-app
) >"$tmp/fetch.log" 2>&1 ||
  { cat "$tmp/fetch.log"; echo "readme: the FetchContent snippet failed"; exit 1; }
tail -1 "$tmp/fetch.log"

echo "readme: the install recipe and the FetchContent snippet work as written"
