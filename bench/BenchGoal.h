#ifndef BRINDLE_BENCH_GOAL_H
#define BRINDLE_BENCH_GOAL_H

// How a benchmark case states its goal beside itself, for ratio_report.py.
// Cases are named BM_<What>_<Variant>; the variants ZString, File and Log are
// ours, every other variant of the same What and arguments is an anchor, the
// alternative a user would pick, measured in the same run.
//
// An anchor states the highest ratio, our time over its own, that meets the
// goal (a case may compute it from its arguments):
//
//   void BM_Csv_StringView(benchmark::State &state) {
//     bench::goal(state, 1.1);
//     ...
//   }
//
// Our case states what it measures, for the table and the chart, and may cap
// one of its own counters:
//
//   bench::describe(state, "workload: CSV summary, 150 MiB");
//   bench::counterAtMost(state, "heap_allocs", 0);
//
// A new benchmark is therefore one edit: the report reads all of this from
// the results.

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// The counter suffix that caps a counter of the same name without it.
inline constexpr const char *kCapSuffix = "_at_most";

// Ours / this anchor must be at most `ratio`. Threads of a threaded case each
// state it, so it is averaged over them, not summed.
inline void goal(benchmark::State &state, double ratio) {
  state.counters["goal"] =
      benchmark::Counter(ratio, benchmark::Counter::kAvgThreads);
}

// What our case measures, as the table and the chart name it.
inline void describe(benchmark::State &state, const std::string &what) {
  state.SetLabel(what);
}

// The goal also needs this case's counter `name` to be at most `cap`.
inline void counterAtMost(benchmark::State &state, const std::string &name,
                          double cap) {
  state.counters[name + kCapSuffix] =
      benchmark::Counter(cap, benchmark::Counter::kAvgThreads);
}

} // namespace bench

#endif
