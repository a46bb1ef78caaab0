// Forward search: ZString::find against memmem, std::string_view::find and
// std::boyer_moore_horspool_searcher. The text is 1 MiB of lowercase letters
// and the needle's only match ends it: the needle starts with letters that
// occur everywhere, and only its last byte, a digit, is rare. FindBinary
// turns that round: 1 MiB of random bytes in which the needle's first byte
// comes once in every `lead` bytes on average: never for lead 0, as often as
// any other byte for lead 256, so that a search led by memchr for that byte,
// as std::string_view::find is, runs near memchr's speed. Our search leaves
// memchr for a search of its own where meetings come closer than a spacing
// each level sets (64 bytes at the portable level), and returns to it after
// a stretch: lead 64 is the portable level's edge, where either way costs
// about the same. FindBursts pushes that heuristic the wrong way: a burst of
// meetings just long enough to leave memchr starts every 4160 bytes, about
// where the return to memchr after a stretch lands, in bytes that never
// meet the first byte. FindAdversarial is a run of one byte and a needle
// that matches it all but its last byte, at every position: a search must
// stay linear. Ours runs at every scan level.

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
// The first byte of FindBinary's needle, as often in its text as `lead`
// asks, and the needle's only match ends the text.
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

// `count` random bytes of the pool, with kRareByte in place of one in every
// `lead` on average (none for lead 0).
std::string binaryBytes(std::mt19937 &rng, size_t count, size_t lead) {
  std::string bytes = bench::randomText(rng, count, binaryPool());
  if (lead == 0)
    return bytes;
  for (char &byte : bytes)
    if (below(rng, lead) == 0)
      byte = static_cast<char>(kRareByte);
  return bytes;
}

// The needle after `text`, and any earlier match of it broken up, so that
// the only match ends the text.
FindText endingIn(std::string text, std::string needle) {
  for (size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at))
    text[at] = 'x';
  return {needle, text + needle};
}

std::string binaryNeedle(std::mt19937 &rng, const benchmark::State &state) {
  auto needleLength = static_cast<size_t>(state.range(0));
  return static_cast<char>(kRareByte) +
         bench::randomText(rng, needleLength - 1, binaryPool());
}

FindText binaryFindText(const benchmark::State &state) {
  std::mt19937 rng(bench::kSeed);
  std::string needle = binaryNeedle(rng, state);
  auto lead = static_cast<size_t>(state.range(1));
  return endingIn(binaryBytes(rng, kTextSize - needle.size(), lead), needle);
}

// Bursts of `burst` bytes that meet the needle's first byte every 4 bytes,
// one at the start of every `period` bytes, in bytes that never meet it.
FindText burstsFindText(const benchmark::State &state) {
  std::mt19937 rng(bench::kSeed);
  std::string needle = binaryNeedle(rng, state);
  auto burst = static_cast<size_t>(state.range(1));
  auto period = static_cast<size_t>(state.range(2));
  std::string text;
  while (text.size() + period + needle.size() <= kTextSize)
    text += binaryBytes(rng, burst, 4) + binaryBytes(rng, period - burst, 0);
  text += binaryBytes(rng, kTextSize - needle.size() - text.size(), 0);
  return endingIn(text, needle);
}

FindText adversarialFindText(const benchmark::State &state) {
  auto needleLength = static_cast<size_t>(state.range(0));
  std::string needle = std::string(needleLength - 1, 'a') + 'b';
  return {needle, std::string(kTextSize - needleLength, 'a') + needle};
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

void timeMemmem(benchmark::State &state, TextMaker makeText) {
  FindText input = makeText(state);
  for (auto _ : state) {
    void *hit = memmem(input.text.data(), input.text.size(),
                       input.needle.data(), input.needle.size());
    benchmark::DoNotOptimize(hit);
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
  bench::describe(state, state.range(1) == 64
                             ? "find in random bytes, 1 MiB, at the portable "
                               "level's edge of leaving memchr"
                             : "find in random bytes, 1 MiB");
  portableGoal(state);
  timeZStringFind(state, binaryFindText);
}

void BM_FindBinary_StringView(benchmark::State &state) {
  bench::goal(state, 1.0);
  timeStringViewFind(state, binaryFindText);
}

void BM_FindBursts_ZString(benchmark::State &state) {
  bench::describe(state, "find in random bytes, 1 MiB, bursts that leave "
                         "memchr at the wrong time (heuristic's wrong way)");
  portableGoal(state);
  timeZStringFind(state, burstsFindText);
}

void BM_FindBursts_StringView(benchmark::State &state) {
  bench::goal(state, 1.0);
  timeStringViewFind(state, burstsFindText);
}

void BM_FindAdversarial_ZString(benchmark::State &state) {
  bench::describe(state, "find, a run that matches all but the needle's end");
  timeZStringFind(state, adversarialFindText);
}

// Linear, as ours must stay; std::string_view::find compares the needle at
// every position here.
void BM_FindAdversarial_Memmem(benchmark::State &state) {
  bench::goal(state, 1.5);
  timeMemmem(state, adversarialFindText);
}

void BM_Find_Memmem(benchmark::State &state) {
  bench::goal(state, 1.5);
  timeMemmem(state, findText);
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

void needlesAndLeads(benchmark::internal::Benchmark *b) {
  b->ArgsProduct({{2, 8, 32}, {0, 64, 256}})->ArgNames({"needle", "lead"});
}

void needlesAndPeriods(benchmark::internal::Benchmark *b) {
  b->ArgsProduct({{2, 8, 32}, {48}, {4160}})
      ->ArgNames({"needle", "burst", "period"});
}

} // namespace

const bool findAtEveryLevel =
    bench::atEveryLevel("BM_Find_ZString", BM_Find_ZString, needleLengths);
BENCHMARK(BM_Find_Memmem)->Apply(needleLengths);
BENCHMARK(BM_Find_StringView)->Apply(needleLengths);
BENCHMARK(BM_Find_BoyerMooreHorspool)->Apply(needleLengths);
const bool findBinaryAtEveryLevel = bench::atEveryLevel(
    "BM_FindBinary_ZString", BM_FindBinary_ZString, needlesAndLeads);
BENCHMARK(BM_FindBinary_StringView)->Apply(needlesAndLeads);
const bool findBurstsAtEveryLevel = bench::atEveryLevel(
    "BM_FindBursts_ZString", BM_FindBursts_ZString, needlesAndPeriods);
BENCHMARK(BM_FindBursts_StringView)->Apply(needlesAndPeriods);
const bool findAdversarialAtEveryLevel = bench::atEveryLevel(
    "BM_FindAdversarial_ZString", BM_FindAdversarial_ZString, needleLengths);
BENCHMARK(BM_FindAdversarial_Memmem)->Apply(needleLengths);
