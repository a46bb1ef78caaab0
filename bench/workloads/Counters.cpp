// A whitespace-aligned table of 64-bit counters, about 16 MiB in memory, as
// network and disk statistics print them: a header line, then one row per
// device, its name and six counters right-aligned in columns wide enough for
// the largest. Every column is summed and the largest byte count kept. The
// counters pass 2^31, so each is read at the cursor with ifInteger into a
// 64-bit integer, as the README shows.

#include "WorkloadSupport.h"
#include <brindle/ZString.h>

#include <algorithm>
#include <array>
#include <tuple>

using brindle::ZString;
using namespace workload;

namespace {

const size_t kCountersSize = size_t{16} << 20;
const size_t kColumns = 6;

struct CountersSummary {
  size_t rows = 0;
  size_t nameBytes = 0;
  std::array<std::uint64_t, kColumns> sums{};
  std::uint64_t largest = 0; // of the first column

  bool operator==(const CountersSummary &o) const {
    return std::tie(rows, nameBytes, sums, largest) ==
           std::tie(o.rows, o.nameBytes, o.sums, o.largest);
  }
};

// A counter of up to `digits` digits, most of them far shorter.
std::uint64_t counter(std::mt19937 &rng, size_t digits) {
  std::uint64_t value = 0;
  for (size_t length = number(rng, 1, digits); length > 0; --length)
    value = value * 10 + number(rng, 0, 9);
  return value;
}

std::string rightAligned(std::uint64_t value, size_t width) {
  std::string digits = std::to_string(value);
  return std::string(width - std::min(width, digits.size()), ' ') + digits;
}

const std::string &countersText() {
  static const std::string text = [] {
    const std::array<size_t, kColumns> widths = {20, 12, 8, 20, 12, 8};
    const std::array<size_t, kColumns> digits = {18, 11, 4, 18, 11, 4};
    std::mt19937 rng(bench::kSeed);
    std::string made = "device           rx_bytes  rx_packets rx_errs"
                       "             tx_bytes  tx_packets tx_errs\n";
    made.reserve(kCountersSize + 256);
    while (made.size() < kCountersSize) {
      std::string name = word(rng, 2, 5) + std::to_string(number(rng, 0, 99));
      made += name + std::string(8 - std::min<size_t>(8, name.size()), ' ');
      for (size_t column = 0; column < kColumns; ++column)
        made += rightAligned(counter(rng, digits[column]), widths[column]);
      made += '\n';
    }
    return made;
  }();
  return text;
}

// A counter written in decimal digits; 0 when there are none.
std::uint64_t counterOf(std::string_view digits) {
  std::uint64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

void count(CountersSummary &summary, size_t column, std::uint64_t value) {
  summary.sums[column] += value;
  if (column == 0)
    summary.largest = std::max(summary.largest, value);
}

CountersSummary countersWithZString(std::string &input) {
  ZString text(input);
  text.goeol(); // the header
  CountersSummary summary;
  while (!text.eod()) {
    ZString line = text.goeol();
    summary.nameBytes += line.getTokenExclude(" ").getLength();
    for (size_t column = 0; column < kColumns; ++column) {
      line.skipWhitespace();
      count(summary, column, static_cast<std::uint64_t>(numberAt(line)));
    }
    ++summary.rows;
  }
  return summary;
}

CountersSummary countersWithStringView(std::string_view text) {
  nextLine(text); // the header
  CountersSummary summary;
  while (!text.empty()) {
    std::string_view line = nextLine(text);
    summary.nameBytes += tokenUntil(line, ' ').size();
    for (size_t column = 0; column < kColumns; ++column) {
      skipBlanks(line);
      count(summary, column, counterOf(tokenUntil(line, ' ')));
    }
    ++summary.rows;
  }
  return summary;
}

void BM_Counters_ZString(benchmark::State &state) {
  measureOursInMemory(
      state, "workload: aligned table of 64-bit counters, 16 MiB",
      countersText(), countersWithStringView, countersWithZString);
}

void BM_Counters_StringView(benchmark::State &state) {
  measureTwinInMemory(state, countersText(), countersWithStringView);
}

} // namespace

BENCHMARK(BM_Counters_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Counters_StringView)->Unit(benchmark::kMillisecond);
