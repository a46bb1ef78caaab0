#ifndef BRINDLE_BENCH_PERCALL_H
#define BRINDLE_BENCH_PERCALL_H

// The per-call instruction counter's cases. Each case is one row of the
// table in docs/benchmarks.md: one call of ours and the same step written by
// hand on std::string_view, the twin, each made kCalls times over prepared
// input between two callgrind markers, so that the instructions counted
// between them divided by kCalls are the cost of one call and its loop step.
// A row states its goal beside itself:
//
//   {"skipWhitespace, 1 blank", within(1.1),
//    [] { ... kCalls calls of ours, returns a summary ... },
//    [] { ... the same kCalls steps by hand, the same summary ... }},
//
// A new row is that one entry in the list of PerCall.cpp. percall.py runs the
// driver under callgrind at every scan level and writes the table; run
// without valgrind, the driver only checks that both sides of every row give
// the same summary.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace percall {

// Calls per side of a row: enough that the markers' own cost vanishes in the
// division.
inline constexpr size_t kCalls = 10000;

// Ours must make a call in at most `ratio` times the twin's instructions
// plus `extra`.
struct Goal {
  double ratio;
  double extra;
};

inline constexpr Goal within(double ratio, double extra = 0) {
  return Goal{ratio, extra};
}

// kCalls calls of one side; the summary of what they found.
using Side = std::function<std::uint64_t()>;

struct Case {
  std::string row; // as the table names it
  Goal goal;       // at the vector levels
  Side ours;
  Side twin;
  // The goal at the portable level, where no vector scan stands behind the
  // call; the same as `goal` unless given.
  Goal portable = goal;
};

} // namespace percall

#endif
