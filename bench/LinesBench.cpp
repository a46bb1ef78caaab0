// Iterating lines: ZString::goeol against a memchr loop that, like goeol,
// drops the CR of a CR LF, over 16 MiB of 80-byte lines. Ours runs at every
// scan level.

#include "BenchGoal.h"
#include "BenchSupport.h"
#include "ScanLevelBench.h"
#include <brindle/ZString.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>

using brindle::ZString;

namespace {

const size_t kTextSize = 16 << 20;
const size_t kLineLength = 80; // LF included

// Built on the first call and shared by both cases. Only whole lines are added: 209715 of them
// make 16777200 bytes, 16 short of kTextSize, so dividing the size by kLineLength is exact.
const std::string &linesText() {
  static const std::string text = [] {
    std::mt19937 rng(bench::kSeed);
    std::string made;
    made.reserve(kTextSize);
    while (made.size() + kLineLength <= kTextSize) {
      made += bench::randomText(rng, kLineLength - 1, bench::kPrintable);
      made += '\n';
    }
    return made;
  }();
  return text;
}

// `lines` is the count of the last iteration alone, as both loops reset it each time, while the
// bytes cover all iterations.
void finish(benchmark::State &state, size_t lines) {
  const std::string &text = linesText();
  require(lines == text.size() / kLineLength, "every line counted");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_Lines_ZString(benchmark::State &state) {
  bench::describe(state, "goeol, 16 MiB of 80-byte lines");
  const std::string &input = linesText();
  size_t lines = 0;
  for (auto _ : state) {
    // Made anew each time, because goeol moves the cursor to the end of the text.
    ZString text(input.data(), input.size());
    lines = 0;
    while (!text.eod()) {
      ZString line = text.goeol();
      benchmark::DoNotOptimize(line);
      ++lines;
    }
  }
  finish(state, lines);
}

void BM_Lines_Memchr(benchmark::State &state) {
  bench::goal(state, 1.2);
  const std::string &input = linesText();
  size_t lines = 0;
  for (auto _ : state) {
    const char *p = input.data();
    const char *stop = p + input.size();
    lines = 0;
    while (p < stop) {
      const auto *lf = static_cast<const char *>(
          std::memchr(p, '\n', static_cast<size_t>(stop - p)));
      const char *lineEnd = lf ? lf : stop;
      // The first test keeps an empty line at the start from reading the byte before the text.
      if (lineEnd > p && lineEnd[-1] == '\r')
        --lineEnd;
      std::string_view line(p, static_cast<size_t>(lineEnd - p));
      benchmark::DoNotOptimize(line);
      // Steps on from the LF, not from lineEnd, which may have moved back over a CR; without an
      // LF, stop ends the loop.
      p = lf ? lf + 1 : stop;
      ++lines;
    }
  }
  finish(state, lines);
}

} // namespace

// Initialising this constant registers the case at start-up; the empty function adds no arguments
// to it.
const bool linesAtEveryLevel =
    bench::atEveryLevel("BM_Lines_ZString", BM_Lines_ZString,
                        [](benchmark::internal::Benchmark *) {});
BENCHMARK(BM_Lines_Memchr);
