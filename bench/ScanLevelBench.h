#ifndef BRINDLE_BENCH_SCAN_LEVEL_BENCH_H
#define BRINDLE_BENCH_SCAN_LEVEL_BENCH_H

// Our side of a scanning benchmark, once at each scan level this machine
// supports, so that every level is measured beside the same anchors:
//
//   const bool registered =
//       bench::atEveryLevel("BM_Find_ZString", BM_Find_ZString, needleLengths);
//   // BM_Find_ZString/level:portable/needle:2, .../level:avx2/needle:2 ...
//
// Each run has its level in force and puts back the level it found. A case
// may state goals of its own for a level (scanLevelGoal), since a portable
// scan is not held to what vectors reach.

#include "ScanLevelSweep.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

using Case = void (*)(benchmark::State &);
using Shape = void (*)(benchmark::internal::Benchmark *);

// Registers `run` as `name`/level:<level> for each supported level, each
// with the arguments `shape` gives it. Returns true, so that a file can
// register at start-up: const bool registered = atEveryLevel(...);
inline bool atEveryLevel(const char *name, Case run, Shape shape) {
  for (brindle::detail::ScanLevel level :
       brindle::detail::supportedScanLevels()) {
    std::string leveled =
        std::string(name) + "/level:" + brindle::detail::scanLevelName(level);
    shape(benchmark::RegisterBenchmark(leveled.c_str(),
                                       [run, level](benchmark::State &state) {
                                         ScopedScanLevel inForce(level);
                                         run(state);
                                       }));
  }
  return true;
}

// The goal of our case against `anchor` while the scans run at `level`:
// our time over the anchor's must be at most `ratio`. It stands in for the
// anchor's own goal in that case's rows; no other level is affected.
inline void scanLevelGoal(benchmark::State &state,
                          brindle::detail::ScanLevel level,
                          const std::string &anchor, double ratio) {
  if (brindle::detail::currentScanLevel() == level)
    state.counters["goal_" + anchor] = ratio;
}

} // namespace bench

#endif
