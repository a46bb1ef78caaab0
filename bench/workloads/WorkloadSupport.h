#ifndef BRINDLE_BENCH_WORKLOAD_SUPPORT_H
#define BRINDLE_BENCH_WORKLOAD_SUPPORT_H

// What the whole-program benchmarks share. Each program is written twice, as
// a user writes it from the README with brindle and by hand on
// std::string_view and std::from_chars, and both return a summary of what
// they parsed; measure() fails the run when a summary differs from the
// string_view program's. Inputs are generated once per process from the
// benchmarks' fixed seed, before any timing.

#include "BenchGoal.h"
#include "BenchSupport.h"
#include <brindle/ZString.h>

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace workload {

// Every workload's goal against the same program on std::string_view.
inline constexpr double kGoalAgainstStringView = 1.1;

// --- Input generation ---------------------------------------------------------

inline size_t number(std::mt19937 &rng, size_t low, size_t high) {
  return std::uniform_int_distribution<size_t>(low, high)(rng);
}

inline const std::string &pick(std::mt19937 &rng,
                               const std::vector<std::string> &choices) {
  return choices[number(rng, 0, choices.size() - 1)];
}

// Lowercase letters, from `low` to `high` of them.
inline std::string word(std::mt19937 &rng, size_t low, size_t high) {
  return bench::randomText(rng, number(rng, low, high), bench::kLowercase);
}

// Writes `text` to a new file of the benchmarks' temporary directory.
inline std::string fileOf(const char *name, const std::string &text) {
  std::string path = bench::tempDir().file(name);
  bench::writeFile(path, text);
  return path;
}

// --- Running a program --------------------------------------------------------

// Runs a program once per iteration; ends the run with a failure when its
// summary differs from the expected one. Under callgrind the iterations'
// instructions are dumped once the loop ends, one dump per benchmark in the
// order they run (twins.py reads them); natively the two requests cost a
// few instructions.
template <class Summary, class Program>
void measure(benchmark::State &state, const Summary &expected, size_t bytes,
             Program program) {
  Summary got{};
  CALLGRIND_ZERO_STATS;
  for (auto _ : state) {
    got = program();
    benchmark::DoNotOptimize(got);
  }
  CALLGRIND_DUMP_STATS_AT("workload");
  require(got == expected, "the summary equals the string_view program's");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes));
}

// The two sides of a program over text in memory. Ours runs over a copy of
// `input` that it may view (a view of a std::string takes it by reference);
// the string_view twin over `input` itself, and it gives the summary
// expected of both.
template <class Twin, class Ours>
void measureOursInMemory(benchmark::State &state, const char *what,
                         const std::string &input, Twin twin, Ours ours) {
  bench::describe(state, what);
  std::string copy = input;
  measure(state, twin(input), input.size(),
          [&copy, &ours] { return ours(copy); });
}

template <class Twin>
void measureTwinInMemory(benchmark::State &state, const std::string &input,
                         Twin twin) {
  bench::goal(state, kGoalAgainstStringView);
  measure(state, twin(input), input.size(),
          [&input, &twin] { return twin(input); });
}

// --- What the brindle programs use ---------------------------------------------

// The number at the view's cursor, which moves past it; 0 when there is none.
inline std::int64_t numberAt(brindle::ZString &view) {
  std::int64_t value = 0;
  view.ifInteger(value);
  return value;
}

// --- What the hand-written programs use ----------------------------------------

// Every byte of the file, as a program that reads it by hand does: open,
// fstat, a buffer of that size, read(2) until it is full.
inline std::string readWholeFile(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  struct stat status {};
  ::fstat(fd, &status);
  std::string bytes(static_cast<size_t>(status.st_size), '\0');
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got <= 0)
      break;
    filled += static_cast<size_t>(got);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
}

// The line up to its LF, without a CR before it; `rest` moves past the LF.
inline std::string_view nextLine(std::string_view &rest) {
  size_t lf = rest.find('\n');
  std::string_view line = rest.substr(0, lf);
  rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return line;
}

// The bytes up to the first `stop`, which stays in `rest`.
inline std::string_view tokenUntil(std::string_view &rest, char stop) {
  std::string_view token = rest.substr(0, rest.find(stop));
  rest.remove_prefix(token.size());
  return token;
}

// The bytes up to the first of `stops`, which stays in `rest`.
inline std::string_view tokenUntil(std::string_view &rest,
                                   std::string_view stops) {
  std::string_view token = rest.substr(0, rest.find_first_of(stops));
  rest.remove_prefix(token.size());
  return token;
}

// The bytes up to the first for which `isStop` is true, which stays in
// `rest`: the loop a hand-written program inlines for a short set of stops.
template <class IsStop>
std::string_view tokenBefore(std::string_view &rest, IsStop isStop) {
  size_t n = 0;
  while (n < rest.size() && !isStop(rest[n]))
    ++n;
  std::string_view token = rest.substr(0, n);
  rest.remove_prefix(n);
  return token;
}

// Blanks, TABs and LFs at the front of `rest`.
inline void skipBlanks(std::string_view &rest) {
  while (!rest.empty() &&
         (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n'))
    rest.remove_prefix(1);
}

// True, and `rest` moves past it, when `rest` begins with `prefix`.
inline bool skipPrefix(std::string_view &rest, std::string_view prefix) {
  if (rest.substr(0, prefix.size()) != prefix)
    return false;
  rest.remove_prefix(prefix.size());
  return true;
}

// [...] or "..." at the front of `rest`, delimiters included; empty when
// there is none or it is not closed.
inline std::string_view container(std::string_view &rest, char open,
                                  char close) {
  if (rest.empty() || rest[0] != open)
    return {};
  size_t end = rest.find(close, 1);
  if (end == std::string_view::npos)
    return {};
  std::string_view found = rest.substr(0, end + 1);
  rest.remove_prefix(found.size());
  return found;
}

// The number at the front of `digits`, 0 when there is none.
inline int toInt(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

} // namespace workload

#endif
