// Token scans: getTokenInclude / getTokenExclude against strspn / strcspn and
// std::string_view::find_first_not_of / find_first_of. Each iteration takes
// every token of a 64 KiB text in turn; every token is followed by one byte
// that ends it, which the loop steps over. Ours runs at every scan level.

#include "BenchGoal.h"
#include "BenchSupport.h"
#include "ScanLevelBench.h"
#include <brindle/ZString.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using brindle::ZString;

namespace {

const size_t kTextSize = size_t{64} * 1024;
// Sets of 1, 4 or 16 bytes are prefixes of these pools.
const std::string_view kMemberPool = "abcdefghijklmnop";
const std::string_view kEnderPool = ":;,|/!?#$%&*+=~^";

struct TokenText {
  std::string set;  // the set handed to every scan
  std::string text; // tokens of the requested length, each with its ender
  size_t tokens = 0;
};

// Tokens of `tokenLength` bytes drawn from `tokenBytes`, each followed by one
// byte drawn from `enders`, filling about kTextSize bytes.
TokenText tokenText(std::string set, std::string_view tokenBytes,
                    std::string_view enders, size_t tokenLength) {
  std::mt19937 rng(bench::kSeed);
  TokenText made{std::move(set), {}, 0};
  do {
    made.text += bench::randomText(rng, tokenLength, tokenBytes);
    made.text += bench::randomText(rng, 1, enders);
    ++made.tokens;
  } while (made.text.size() + tokenLength + 1 <= kTextSize);
  return made;
}

// Members of the set ended by a blank, or, for getTokenExclude's side,
// letters and digits ended by a member of the set.
TokenText tokensFor(const benchmark::State &state, bool members) {
  std::string set((members ? kMemberPool : kEnderPool)
                      .substr(0, static_cast<size_t>(state.range(0))));
  auto tokenLength = static_cast<size_t>(state.range(1));
  if (members)
    return tokenText(set, set, " ", tokenLength);
  return tokenText(set, bench::kAlphanumeric, set, tokenLength);
}

// Times `scanAll`, which takes every token of the text and returns how many
// it took; a wrong count ends the run with a failure.
template <class Scan>
void measure(benchmark::State &state, bool members, Scan scanAll) {
  TokenText input = tokensFor(state, members);
  size_t tokens = 0;
  for (auto _ : state)
    tokens = scanAll(input);
  require(tokens == input.tokens, "every token counted");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(input.text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(input.tokens));
}

template <bool members> size_t viewTokens(const TokenText &input) {
  ZString text(input.text.data(), input.text.size());
  size_t tokens = 0;
  while (!text.eod()) {
    ZString token = members ? text.getTokenInclude(input.set.c_str())
                            : text.getTokenExclude(input.set.c_str());
    benchmark::DoNotOptimize(token);
    text.nextChar();
    ++tokens;
  }
  return tokens;
}

// strspn for members, strcspn for enders, over the terminated text.
template <bool members> size_t cTokens(const TokenText &input) {
  const char *stop = input.text.c_str() + input.text.size();
  size_t tokens = 0;
  for (const char *p = input.text.c_str(); p < stop; ++tokens) {
    size_t length = members ? std::strspn(p, input.set.c_str())
                            : std::strcspn(p, input.set.c_str());
    benchmark::DoNotOptimize(length);
    p += length + 1;
  }
  return tokens;
}

template <bool members> size_t stringViewTokens(const TokenText &input) {
  std::string_view rest = input.text;
  std::string_view set = input.set;
  size_t tokens = 0;
  for (; !rest.empty(); ++tokens) {
    size_t length =
        members ? rest.find_first_not_of(set) : rest.find_first_of(set);
    std::string_view token = rest.substr(0, length);
    benchmark::DoNotOptimize(token);
    rest.remove_prefix(std::min(token.size() + 1, rest.size()));
  }
  return tokens;
}

// What the portable level, a word of eight bytes at a time, is held to
// against the C library's scan.
void portableGoal(benchmark::State &state, const char *anchor) {
  bench::scanLevelGoal(state, brindle::detail::ScanLevel::Portable, anchor,
                       state.range(1) == 16 ? 2.0 : 5.0);
}

void BM_TokenInclude_ZString(benchmark::State &state) {
  bench::describe(state, "getTokenInclude");
  portableGoal(state, "Strspn");
  measure(state, true, viewTokens<true>);
}

void BM_TokenInclude_Strspn(benchmark::State &state) {
  bench::goal(state, state.range(1) == 16 ? 1.2 : 1.0);
  measure(state, true, cTokens<true>);
}

void BM_TokenInclude_FindFirstNotOf(benchmark::State &state) {
  if (state.range(1) == 4096)
    bench::goal(state, 0.3);
  measure(state, true, stringViewTokens<true>);
}

void BM_TokenExclude_ZString(benchmark::State &state) {
  bench::describe(state, "getTokenExclude");
  portableGoal(state, "Strcspn");
  measure(state, false, viewTokens<false>);
}

void BM_TokenExclude_Strcspn(benchmark::State &state) {
  bench::goal(state, state.range(1) == 16 ? 1.2 : 1.0);
  measure(state, false, cTokens<false>);
}

void BM_TokenExclude_FindFirstOf(benchmark::State &state) {
  if (state.range(1) == 4096)
    bench::goal(state, 0.3);
  measure(state, false, stringViewTokens<false>);
}

// The same tokens of 16 members, each scanned with the next of five sets
// that hold the same members in turned orders: more sets in turn than the
// portable level keeps tables for, which pushes its keeping the wrong way,
// so that every call builds its table again.
const size_t kTurnedSets = 5;

std::vector<std::string> turnedSets() {
  std::string members(kMemberPool);
  std::vector<std::string> sets;
  for (size_t i = 0; i < kTurnedSets; ++i)
    sets.push_back(members.substr(i) + members.substr(0, i));
  return sets;
}

template <class Scan>
void measureTurned(benchmark::State &state, Scan scanAll) {
  measure(state, true, [scanAll](const TokenText &input) {
    static const std::vector<std::string> sets = turnedSets();
    return scanAll(input, sets);
  });
}

void BM_TokenIncludeTurnedSets_ZString(benchmark::State &state) {
  bench::describe(state, "getTokenInclude, five sets in turn, none kept "
                         "(heuristic's wrong way)");
  portableGoal(state, "Strspn");
  measureTurned(state, [](const TokenText &input,
                          const std::vector<std::string> &sets) {
    ZString text(input.text.data(), input.text.size());
    size_t tokens = 0;
    while (!text.eod()) {
      ZString token = text.getTokenInclude(sets[tokens % kTurnedSets].c_str());
      benchmark::DoNotOptimize(token);
      text.nextChar();
      ++tokens;
    }
    return tokens;
  });
}

void BM_TokenIncludeTurnedSets_Strspn(benchmark::State &state) {
  bench::goal(state, 1.2);
  measureTurned(
      state, [](const TokenText &input, const std::vector<std::string> &sets) {
        const char *stop = input.text.c_str() + input.text.size();
        size_t tokens = 0;
        for (const char *p = input.text.c_str(); p < stop; ++tokens) {
          size_t length = std::strspn(p, sets[tokens % kTurnedSets].c_str());
          benchmark::DoNotOptimize(length);
          p += length + 1;
        }
        return tokens;
      });
}

void turnedShape(benchmark::internal::Benchmark *b) {
  b->Args({16, 16})->ArgNames({"set", "token"});
}

void tokenShapes(benchmark::internal::Benchmark *b) {
  b->ArgsProduct({{1, 4, 16}, {16, 4096}})->ArgNames({"set", "token"});
}

} // namespace

const bool includeAtEveryLevel = bench::atEveryLevel(
    "BM_TokenInclude_ZString", BM_TokenInclude_ZString, tokenShapes);
BENCHMARK(BM_TokenInclude_Strspn)->Apply(tokenShapes);
BENCHMARK(BM_TokenInclude_FindFirstNotOf)->Apply(tokenShapes);
const bool excludeAtEveryLevel = bench::atEveryLevel(
    "BM_TokenExclude_ZString", BM_TokenExclude_ZString, tokenShapes);
BENCHMARK(BM_TokenExclude_Strcspn)->Apply(tokenShapes);
BENCHMARK(BM_TokenExclude_FindFirstOf)->Apply(tokenShapes);
const bool turnedAtEveryLevel =
    bench::atEveryLevel("BM_TokenIncludeTurnedSets_ZString",
                        BM_TokenIncludeTurnedSets_ZString, turnedShape);
BENCHMARK(BM_TokenIncludeTurnedSets_Strspn)->Apply(turnedShape);
