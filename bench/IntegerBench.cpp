// Reading an int from text: ZString::asInteger against std::istringstream >>
// int and std::from_chars, over 1024 decimal numbers of 1 to 10 digits, about
// a third of them negative, all within the range of int.

#include "BenchGoal.h"
#include "BenchSupport.h"
#include <brindle/ZString.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using brindle::ZString;

namespace {

const size_t kNumbers = 1024;

// The numbers, written one after another with a blank between them.
struct Numbers {
  std::string text;
  std::vector<std::string_view> pieces;
};

// A number of `digits` digits without a leading zero; ten-digit ones start
// with 1 so that every value fits an int.
std::string decimal(std::mt19937 &rng, size_t digits) {
  std::string number =
      bench::randomText(rng, 1, digits == 10 ? "1" : "123456789");
  return number + bench::randomText(rng, digits - 1, "0123456789");
}

const Numbers &numbers() {
  static const Numbers made = [] {
    std::mt19937 rng(bench::kSeed);
    std::uniform_int_distribution<size_t> digits(1, 10);
    std::uniform_int_distribution<int> sign(0, 2);
    Numbers out;
    std::vector<std::pair<size_t, size_t>> spans; // offset, length
    for (size_t i = 0; i < kNumbers; ++i) {
      std::string number = decimal(rng, digits(rng));
      if (sign(rng) == 0)
        number.insert(0, 1, '-');
      spans.emplace_back(out.text.size(), number.size());
      out.text += number + ' ';
    }
    for (auto [offset, length] : spans)
      out.pieces.emplace_back(out.text.data() + offset, length);
    return out;
  }();
  return made;
}

// The sum tells every variant read the same values.
void finish(benchmark::State &state, long long sum, long long expected) {
  require(sum == expected, "the values read add up");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kNumbers));
}

long long expectedSum() {
  long long sum = 0;
  for (std::string_view piece : numbers().pieces)
    sum += std::stoll(std::string(piece));
  return sum;
}

void BM_AsInteger_ZString(benchmark::State &state) {
  bench::describe(state, "asInteger, 1 to 10 digits");
  std::vector<ZString> views;
  for (std::string_view piece : numbers().pieces)
    views.emplace_back(piece.data(), piece.size());
  long long sum = 0;
  for (auto _ : state) {
    sum = 0;
    for (const ZString &view : views) {
      int value = view.asInteger();
      benchmark::DoNotOptimize(value);
      sum += value;
    }
  }
  finish(state, sum, expectedSum());
}

void BM_AsInteger_Istringstream(benchmark::State &state) {
  bench::goal(state, 0.1);
  long long sum = 0;
  for (auto _ : state) {
    sum = 0;
    for (std::string_view piece : numbers().pieces) {
      std::istringstream stream{std::string(piece)};
      int value = 0;
      stream >> value;
      benchmark::DoNotOptimize(value);
      sum += value;
    }
  }
  finish(state, sum, expectedSum());
}

void BM_AsInteger_FromChars(benchmark::State &state) {
  bench::goal(state, 1.5);
  long long sum = 0;
  for (auto _ : state) {
    sum = 0;
    for (std::string_view piece : numbers().pieces) {
      int value = 0;
      std::from_chars(piece.data(), piece.data() + piece.size(), value);
      benchmark::DoNotOptimize(value);
      sum += value;
    }
  }
  finish(state, sum, expectedSum());
}

} // namespace

BENCHMARK(BM_AsInteger_ZString);
BENCHMARK(BM_AsInteger_Istringstream);
BENCHMARK(BM_AsInteger_FromChars);
