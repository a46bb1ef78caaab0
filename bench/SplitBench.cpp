// Splitting a line of 200 colon-separated fields: ZString::split against
// absl::StrSplit into a std::vector<absl::string_view> and a hand loop over
// std::string_view::find. Each variant makes its list afresh for every line,
// as code that splits one line after another does; the ZString delimiter is
// made once, as a caller splitting many lines keeps it.

#include "BenchGoal.h"
#include "BenchSupport.h"
#include <brindle/ZString.h>

#include <absl/strings/str_split.h>
#include <absl/strings/string_view.h>
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

using brindle::ZString;

namespace {

const size_t kFields = 200;

// The seed is fixed, so each variant splits the same line for a given field length. A field of
// letters and digits holds no colon, which leaves exactly 199 separators: with length 8 the line
// is 200 * 8 + 199 = 1799 bytes.
std::string lineOfFields(const benchmark::State &state) {
  auto fieldLength = static_cast<size_t>(state.range(0));
  std::mt19937 rng(bench::kSeed);
  std::string line;
  for (size_t field = 0; field < kFields; ++field) {
    if (field > 0)
      line += ':';
    line += bench::randomText(rng, fieldLength, bench::kAlphanumeric);
  }
  return line;
}

// Called after the timing loop with the count from the last iteration. A split that loses or adds
// a field fails here, before any throughput is set; bytes include the colons, items are fields.
void finish(benchmark::State &state, const std::string &line, size_t fields) {
  require(fields == kFields, "every field split off");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(line.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFields));
}

void BM_Split_ZString(benchmark::State &state) {
  bench::describe(state, "split of 200 fields");
  std::string line = lineOfFields(state);
  ZString colon(":");
  size_t fields = 0;
  for (auto _ : state) {
    ZString view(line.data(), line.size());
    // split hands back a reference, so the list is used only while this iteration's view lives;
    // just the count leaves the loop body.
    std::vector<ZString> &sections = view.split(colon, 0);
    benchmark::DoNotOptimize(sections.data());
    fields = sections.size();
  }
  finish(state, line, fields);
}

void BM_Split_AbslStrSplit(benchmark::State &state) {
  bench::goal(state, 1.0);
  std::string line = lineOfFields(state);
  size_t fields = 0;
  for (auto _ : state) {
    std::vector<absl::string_view> sections = absl::StrSplit(line, ':');
    benchmark::DoNotOptimize(sections.data());
    fields = sections.size();
  }
  finish(state, line, fields);
}

void BM_Split_StringViewLoop(benchmark::State &state) {
  std::string line = lineOfFields(state);
  size_t fields = 0;
  for (auto _ : state) {
    std::string_view rest = line;
    std::vector<std::string_view> sections;
    // Each pass takes the bytes before the next colon and steps over it: "ab:c" gives "ab" and
    // leaves "c", where find returns npos.
    for (size_t colon; (colon = rest.find(':')) != std::string_view::npos;) {
      sections.push_back(rest.substr(0, colon));
      rest.remove_prefix(colon + 1);
    }
    // What follows the last colon has no separator after it, so it is added here; without this
    // step the list would end at 199 fields.
    sections.push_back(rest);
    benchmark::DoNotOptimize(sections.data());
    fields = sections.size();
  }
  finish(state, line, fields);
}

void fieldLengths(benchmark::internal::Benchmark *b) {
  b->Arg(8)->Arg(64)->ArgName("field");
}

} // namespace

BENCHMARK(BM_Split_ZString)->Apply(fieldLengths);
BENCHMARK(BM_Split_AbslStrSplit)->Apply(fieldLengths);
BENCHMARK(BM_Split_StringViewLoop)->Apply(fieldLengths);
