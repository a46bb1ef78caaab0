// Making, copying and destroying views: 8-byte tokens returned by value and
// copied, one after another over a 64 KiB text, ZString against
// std::string_view. The counter heap_allocs, allocations per token counted by
// the counting allocator, must stay 0; the run fails otherwise.

#include "BenchGoal.h"
#include "BenchSupport.h"
#include <brindle/ZString.h>

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

using brindle::ZString;

namespace {

const size_t kTextSize = size_t{64} * 1024;
const size_t kTokenLength = 8;
const size_t kTokensPerText = kTextSize / kTokenLength;

const std::string &viewText() {
  static const std::string text = [] {
    std::mt19937 rng(bench::kSeed);
    return bench::randomText(rng, kTextSize, bench::kPrintable);
  }();
  return text;
}

// Runs the loop and reports tokens and heap allocations per token.
template <class Loop> void measure(benchmark::State &state, Loop tokenLoop) {
  size_t before = bench::heapAllocations();
  for (auto _ : state)
    tokenLoop();
  size_t made = bench::heapAllocations() - before;
  require(made == 0, "the token loop allocates nothing");
  auto tokens = static_cast<double>(state.iterations()) *
                static_cast<double>(kTokensPerText);
  state.SetItemsProcessed(static_cast<int64_t>(tokens));
  state.counters["heap_allocs"] = static_cast<double>(made) / tokens;
}

void BM_View_ZString(benchmark::State &state) {
  bench::describe(state, "make, copy and destroy a view");
  bench::counterAtMost(state, "heap_allocs", 0);
  const std::string &input = viewText();
  measure(state, [&input] {
    ZString text(input.data(), input.size());
    while (!text.eod()) {
      ZString token = text.readBlock(kTokenLength);
      ZString copy(token);
      benchmark::DoNotOptimize(copy);
    }
  });
}

void BM_View_StringView(benchmark::State &state) {
  bench::goal(state, 3.0);
  const std::string &input = viewText();
  measure(state, [&input] {
    std::string_view text = input;
    while (!text.empty()) {
      std::string_view token = text.substr(0, kTokenLength);
      text.remove_prefix(token.size());
      std::string_view copy(token);
      benchmark::DoNotOptimize(copy);
    }
  });
}

} // namespace

BENCHMARK(BM_View_ZString);
BENCHMARK(BM_View_StringView);
