// A CSV column summary, about 150 MiB read whole: a header line, then rows of
// 8 columns (id, name, city, quantity, price, category, date, comment), where
// a field may be quoted, holding commas and doubled quotes. The quantity and
// price columns are summed and the distinct cities counted.

#include "WorkloadSupport.h"
#include <brindle/File.h>
#include <brindle/ZString.h>

#include <tuple>
#include <unordered_set>

using brindle::File;
using brindle::ZString;
using namespace workload;

namespace {

const size_t kCsvSize = size_t{150} << 20;
const size_t kColumns = 8;

struct CsvSummary {
  size_t rows = 0;
  size_t malformed = 0; // rows without exactly kColumns fields
  long long quantities = 0;
  long long prices = 0;
  size_t cities = 0; // distinct values of the city column
  size_t quotedBytes = 0;

  bool operator==(const CsvSummary &o) const {
    return std::tie(rows, malformed, quantities, prices, cities, quotedBytes) ==
           std::tie(o.rows, o.malformed, o.quantities, o.prices, o.cities,
                    o.quotedBytes);
  }
};

// A field as a spreadsheet writes it: quoted, with its quotes doubled, when it
// holds a comma or a quote.
std::string csvField(const std::string &value) {
  if (value.find_first_of(",\"") == std::string::npos)
    return value;
  std::string quoted = "\"";
  for (char ch : value) {
    quoted += ch;
    if (ch == '"')
      quoted += '"';
  }
  return quoted + '"';
}

const std::string &csvFile() {
  static const std::string path = [] {
    std::mt19937 rng(bench::kSeed);
    std::vector<std::string> cities;
    for (size_t city = 0; city < 60; ++city)
      cities.push_back(city % 7 ? word(rng, 4, 12)
                                : word(rng, 4, 10) + ", " + word(rng, 2, 2));
    const std::vector<std::string> categories = {"tools", "garden", "books",
                                                 "toys", "food"};
    std::string text = "id,name,city,quantity,price,category,date,comment\n";
    text.reserve(kCsvSize + 256);
    for (size_t id = 1; text.size() < kCsvSize; ++id) {
      std::string name = word(rng, 3, 10) + ' ' + word(rng, 3, 12);
      if (number(rng, 0, 9) == 0)
        name += " \"" + word(rng, 3, 8) + '"';
      std::string comment;
      switch (number(rng, 0, 3)) {
      case 0: break;
      case 1: comment = word(rng, 3, 20); break;
      case 2: comment = word(rng, 3, 10) + ", " + word(rng, 3, 20); break;
      default:
        comment = "said \"" + word(rng, 3, 10) + "\", then " + word(rng, 3, 9);
      }
      // Built once, before any timing; the temporaries cost nothing measured.
      // NOLINTBEGIN(performance-inefficient-string-concatenation)
      text +=
          std::to_string(id) + ',' + csvField(name) + ',' +
          csvField(pick(rng, cities)) + ',' +
          std::to_string(number(rng, 1, 999)) + ',' +
          std::to_string(number(rng, 0, 99999)) + ',' + pick(rng, categories) +
          ",2026-" + std::to_string(number(rng, 10, 12)) + '-' +
          std::to_string(number(rng, 10, 28)) + ',' + csvField(comment) + '\n';
      // NOLINTEND(performance-inefficient-string-concatenation)
    }
    return fileOf("summary.csv", text);
  }();
  return path;
}

// One field from the cursor, which ends after the comma that follows it;
// `more` tells whether there was one. A quoted field is a run of quoted
// pieces: "a ""b"" c" reads as "a ", "b", " c".
ZString nextField(ZString &line, CsvSummary &summary, bool &more) {
  if (!line.startsWith("\"")) {
    ZString field = line.getTokenExclude(",");
    more = line.ifNext(",");
    return field;
  }
  char *start = line.getCursor();
  while (line.startsWith("\""))
    line.getContainer();
  ZString field(start, static_cast<size_t>(line.getCursor() - start));
  summary.quotedBytes += field.getLength();
  more = line.ifNext(",");
  return field;
}

CsvSummary csvWithZString(const std::string &path) {
  File file(path, O_RDONLY, 0);
  file.read();
  ZString text = file.asZString();
  text.goeol(); // the header
  CsvSummary summary;
  std::unordered_set<std::string_view> cities;
  while (!text.eod()) {
    ZString line = text.goeol();
    ZString fields[kColumns];
    size_t count = 0;
    for (bool more = true; more; ++count) {
      ZString field = nextField(line, summary, more);
      if (count < kColumns)
        fields[count] = field;
    }
    if (count != kColumns) {
      ++summary.malformed;
      continue;
    }
    ++summary.rows;
    summary.quantities += fields[3].asInteger64();
    summary.prices += fields[4].asInteger64();
    cities.insert(fields[2]);
  }
  summary.cities = cities.size();
  return summary;
}

// The same field on std::string_view.
std::string_view nextField(std::string_view &line, CsvSummary &summary,
                           bool &more) {
  size_t end = 0;
  if (line.empty() || line[0] != '"') {
    end = std::min(line.find(','), line.size());
  } else {
    // Past each closing quote; a quote right after it is a doubled one.
    while (end < line.size() && line[end] == '"') {
      size_t close = line.find('"', end + 1);
      end = close == std::string_view::npos ? line.size() : close + 1;
    }
    summary.quotedBytes += end;
  }
  std::string_view field = line.substr(0, end);
  line.remove_prefix(end);
  more = skipPrefix(line, ",");
  return field;
}

CsvSummary csvWithStringView(const std::string &path) {
  std::string bytes = readWholeFile(path);
  std::string_view text = bytes;
  nextLine(text); // the header
  CsvSummary summary;
  std::unordered_set<std::string_view> cities;
  while (!text.empty()) {
    std::string_view line = nextLine(text);
    std::string_view fields[kColumns];
    size_t count = 0;
    for (bool more = true; more; ++count) {
      std::string_view field = nextField(line, summary, more);
      if (count < kColumns)
        fields[count] = field;
    }
    if (count != kColumns) {
      ++summary.malformed;
      continue;
    }
    ++summary.rows;
    summary.quantities += toInt(fields[3]);
    summary.prices += toInt(fields[4]);
    cities.insert(fields[2]);
  }
  summary.cities = cities.size();
  return summary;
}

const CsvSummary &csvExpected() {
  static const CsvSummary summary = csvWithStringView(csvFile());
  return summary;
}

void BM_Csv_ZString(benchmark::State &state) {
  bench::describe(state, "workload: CSV summary, quoted fields, 150 MiB");
  measure(state, csvExpected(), kCsvSize,
          [] { return csvWithZString(csvFile()); });
}

void BM_Csv_StringView(benchmark::State &state) {
  bench::goal(state, kGoalAgainstStringView);
  measure(state, csvExpected(), kCsvSize,
          [] { return csvWithStringView(csvFile()); });
}

} // namespace

BENCHMARK(BM_Csv_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Csv_StringView)->Unit(benchmark::kMillisecond);
