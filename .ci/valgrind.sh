#!/usr/bin/env bash
# Runs the demo and every test program of a build directory under valgrind's
# memcheck; fails unless each one ends with no memory error and no leak.
#
#   .ci/valgrind.sh build/default
#
# The build must be one without sanitizers (they do not mix with valgrind).
# Tests that only repeat work many times over are left out, since valgrind
# runs code some fifty times slower; the sanitizer builds run them instead.
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$1

if ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed (Debian: apt-get install valgrind)" >&2
  exit 2
fi
if grep -q -- '-fsanitize' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "$build is a sanitizer build; give a build without -fsanitize" >&2
  exit 2
fi

# 800 000 log lines from 16 threads, and 300 forks each while 8 threads log:
# minutes under valgrind, seconds natively.
heavy='LogStress.ManyThreadsDeliverEveryLineWholeAndInThreadOrder'
heavy+=':LogStress.ReregisteringWhileLoggingLosesAndDuplicatesNoLine'
heavy+=':LogFork.ChildrenLogWhileEightThreadsLog*'
# asInteger beside threads that spin (switching the global locale, or parsing
# while the test forks): valgrind runs one thread at a time, so these outlast
# their alarms, where natively they take milliseconds.
heavy+=':IntegerLocale.*Thread*'
# 300 forks each beside a thread that logs, or uses the global locale, without
# pause (interrupted by a signal whose handler forks, or stopped by one while
# the test forks): likewise far past their alarms under valgrind.
heavy+=':LogFork.ForkFromASignalHandler*'
heavy+=':LogFork.ChildrenLogWhenForkedWhileAnotherThread*'
# A timer every 200 us whose handler scans: under valgrind the handler takes
# longer than the period, so the signals alone keep the program busy.
heavy+=':*KeptSets.ThreadsAndASignalHandler*'

# File's buffer is asked for an impossible size on purpose, to test the
# failure path; valgrind would report the size itself as an error, as a
# malloc's when there is no buffer yet (realloc of null).
suppressions=$build/valgrind.supp
cat >"$suppressions" <<'SUPP'
{
   impossible-buffer-size-by-design
   Memcheck:FishyValue
   realloc(size)
   fun:realloc
   ...
   fun:_ZN7brindle4File13setBufferSizeEm
}
{
   impossible-first-buffer-size-by-design
   Memcheck:FishyValue
   malloc(size)
   fun:malloc
   ...
   fun:_ZN7brindle4File13setBufferSizeEm
}
SUPP

programs=()
[[ -x $build/demo/brindle-demo ]] && programs+=("$build/demo/brindle-demo")
while IFS= read -r program; do
  programs+=("$program")
done < <(find "$build/tests" -maxdepth 1 -type f -executable -name '*Test' | sort)
if ((${#programs[@]} == 0)); then
  echo "no programs found under $build; build it first" >&2
  exit 2
fi

# Seconds one program may run under memcheck; the slowest takes well under a
# minute on a loaded two-core machine.
program_seconds=300

# Runs one program under memcheck; its verdict goes to valgrind-<name>.status.
memcheck() {
  local program=$1 name start
  name=$(basename "$program")
  local arguments=()
  [[ $name == *Test ]] && arguments=(--gtest_filter="-$heavy" --gtest_brief=1)
  start=$SECONDS
  # A test program that replaces operator new keeps its own: valgrind still
  # sees every block through the malloc underneath.
  #
  # Valgrind runs one thread at a time. Without fair scheduling, a thread
  # that never blocks can keep the others from ever starting (a test whose
  # threads log until another thread has changed the locale then spins for
  # ever), and a program's own alarm need not be delivered to it either: so
  # threads take turns, and each program has a bound of its own.
  if timeout --kill-after=10 "$program_seconds" \
       valgrind --quiet --fair-sched=yes \
       --leak-check=full --show-leak-kinds=definite,indirect,possible \
       --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=1 \
       --soname-synonyms=somalloc=nouserintercepts --suppressions="$suppressions" \
       "$program" "${arguments[@]}" >"$build/valgrind-$name.log" 2>&1; then
    echo "valgrind: $name clean ($((SECONDS - start)) s)"
    echo clean >"$build/valgrind-$name.status"
  else
    echo "valgrind: $name FAILED ($((SECONDS - start)) s); its output:"
    tail -n 60 "$build/valgrind-$name.log"
    echo failed >"$build/valgrind-$name.status"
  fi
}

# Valgrind runs each program on one core; the programs run side by side, as
# many at a time as the machine has cores.
workers=$(nproc)
for program in "${programs[@]}"; do
  rm -f "$build/valgrind-$(basename "$program").status"
  memcheck "$program" &
  while (($(jobs -rp | wc -l) >= workers)); do wait -n; done
done
wait

failed=()
for program in "${programs[@]}"; do
  name=$(basename "$program")
  [[ $(cat "$build/valgrind-$name.status" 2>/dev/null) == clean ]] || failed+=("$name")
done

if ((${#failed[@]} > 0)); then
  echo "valgrind: errors or leaks in ${failed[*]}" >&2
  exit 1
fi
echo "valgrind: ${#programs[@]} programs, no errors, no leaks"
