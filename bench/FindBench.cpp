// Forward search: ZString::find against memmem, std::string_view::find and
// std::boyer_moore_horspool_searcher. The text is 1 MiB of lowercase letters
// and the needle's only match ends it: the needle starts with letters that
// occur everywhere, and only its last byte, a digit, is rare. FindBinary
// turns that round: 1 MiB of bytes of every value but one, which begins the
// needle, so that a search led by the needle's first byte runs at memchr's
// speed. Ours runs at every scan level.

#include "BenchGoal.h"
#include "BenchSupport.h"
#include "ScanLevelBench.h"
#include <brindle/ZString.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

using brindle::ZString;

namespace {

const size_t kTextSize = 1 << 20;
// The first byte of FindBinary's needle, found nowhere else in its text.
const int kRareByte = 0xA5;

struct FindText {
  std::string needle;
  std::string text; // ends in the needle, holds it nowhere else
  size_t matchAt() const { return text.size() - needle.size(); }
};

FindText findText(const benchmark::State &state) {
  auto needleLength = static_cast<size_t>(state.range(0));
  std::mt19937 rng(bench::kSeed);
  FindText made;
  made.needle =
      bench::randomText(rng, needleLength - 1, bench::kLowercase) + '7';
  made.text =
      bench::randomText(rng, kTextSize - needleLength, bench::kLowercase) +
      made.needle;
  return made;
}

// Every byte value but kRareByte, as often as each other.
std::string binaryPool() {
  std::string pool;
  for (int byte = 0; byte < 256; ++byte)
    if (byte != kRareByte)
      pool += static_cast<char>(byte);
  return pool;
}

FindText binaryFindText(const benchmark::State &state) {
  auto needleLength = static_cast<size_t>(state.range(0));
  std::mt19937 rng(bench::kSeed);
  const std::string pool = binaryPool();
  FindText made;
  made.needle = static_cast<char>(kRareByte) +
                bench::randomText(rng, needleLength - 1, pool);
  made.text =
      bench::randomText(rng, kTextSize - needleLength, pool) + made.needle;
  return made;
}

void countBytes(benchmark::State &state, const FindText &input) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(input.text.size()));
}

// The text and needle of one kind of case.
using TextMaker = FindText (*)(const benchmark::State &);

void timeZStringFind(benchmark::State &state, TextMaker makeText) {
  FindText input = makeText(state);
  ZString needle(input.needle.data(), input.needle.size());
  require(static_cast<size_t>(ZString(input.text).find(needle)) ==
              input.matchAt(),
          "find reaches the match");
  for (auto _ : state) {
    ZString text(input.text.data(), input.text.size());
    int distance = text.find(needle);
    benchmark::DoNotOptimize(distance);
  }
  countBytes(state, input);
}

void timeStringViewFind(benchmark::State &state, TextMaker makeText) {
  FindText input = makeText(state);
  std::string_view text = input.text;
  std::string_view needle = input.needle;
  for (auto _ : state) {
    size_t at = text.find(needle);
    benchmark::DoNotOptimize(at);
  }
  countBytes(state, input);
}

// What the portable level is held to against the hand-written search.
void portableGoal(benchmark::State &state) {
  bench::scanLevelGoal(state, brindle::detail::ScanLevel::Portable,
                       "StringView", 1.5);
}

void BM_Find_ZString(benchmark::State &state) {
  bench::describe(state, "find, 1 MiB");
  portableGoal(state);
  timeZStringFind(state, findText);
}

void BM_FindBinary_ZString(benchmark::State &state) {
  bench::describe(state, "find in binary bytes, 1 MiB");
  portableGoal(state);
  timeZStringFind(state, binaryFindText);
}

void BM_FindBinary_StringView(benchmark::State &state) {
  bench::goal(state, 1.0);
  timeStringViewFind(state, binaryFindText);
}

void BM_Find_Memmem(benchmark::State &state) {
  bench::goal(state, 1.5);
  FindText input = findText(state);
  for (auto _ : state) {
    void *hit = memmem(input.text.data(), input.text.size(),
                       input.needle.data(), input.needle.size());
    benchmark::DoNotOptimize(hit);
  }
  countBytes(state, input);
}

void BM_Find_StringView(benchmark::State &state) {
  bench::goal(state, 1.0);
  timeStringViewFind(state, findText);
}

void BM_Find_BoyerMooreHorspool(benchmark::State &state) {
  FindText input = findText(state);
  std::boyer_moore_horspool_searcher searcher(input.needle.begin(),
                                              input.needle.end());
  for (auto _ : state) {
    auto hit = std::search(input.text.begin(), input.text.end(), searcher);
    benchmark::DoNotOptimize(hit);
  }
  countBytes(state, input);
}

void needleLengths(benchmark::internal::Benchmark *b) {
  b->Arg(2)->Arg(8)->Arg(32)->ArgName("needle");
}

} // namespace

const bool findAtEveryLevel =
    bench::atEveryLevel("BM_Find_ZString", BM_Find_ZString, needleLengths);
BENCHMARK(BM_Find_Memmem)->Apply(needleLengths);
BENCHMARK(BM_Find_StringView)->Apply(needleLengths);
BENCHMARK(BM_Find_BoyerMooreHorspool)->Apply(needleLengths);
const bool findBinaryAtEveryLevel = bench::atEveryLevel(
    "BM_FindBinary_ZString", BM_FindBinary_ZString, needleLengths);
BENCHMARK(BM_FindBinary_StringView)->Apply(needleLengths);
