// logfmt lines, about 16 MiB in memory: key=value pairs split by blanks,
// values quoted when they hold blanks, with \" and \\ escaped inside the
// quotes, and now and then a bare key. The levels are counted, the status
// codes and durations summed and the escaped bytes of the messages counted.
// A container has no escape byte, so a quoted value is read as the README
// shows: runs up to a quote or a backslash, the byte after each backslash
// stepped over.

#include "WorkloadSupport.h"
#include <brindle/ZString.h>

#include <tuple>

using brindle::ZString;
using namespace workload;

namespace {

const size_t kLogfmtSize = size_t{16} << 20;

struct LogfmtSummary {
  size_t lines = 0;
  size_t pairs = 0;
  size_t bareKeys = 0;
  size_t errors = 0;
  long long statuses = 0;
  long long durations = 0;
  size_t messageBytes = 0; // as written, escapes included
  size_t escapes = 0;

  bool operator==(const LogfmtSummary &o) const {
    return std::tie(lines, pairs, bareKeys, errors, statuses, durations,
                    messageBytes, escapes) ==
           std::tie(o.lines, o.pairs, o.bareKeys, o.errors, o.statuses,
                    o.durations, o.messageBytes, o.escapes);
  }
};

// A message of words, some of them quoted or with a backslash, escaped.
std::string message(std::mt19937 &rng) {
  std::string text = "\"" + word(rng, 3, 10);
  for (size_t words = number(rng, 1, 8); words > 0; --words) {
    switch (number(rng, 0, 7)) {
    case 0: text += " \\\"" + word(rng, 2, 9) + "\\\""; break;
    case 1: text += " C:\\\\" + word(rng, 2, 9); break;
    default: text += ' ' + word(rng, 1, 9);
    }
  }
  return text + '"';
}

const std::string &logfmtText() {
  static const std::string text = [] {
    const std::vector<std::string> levels = {"info",  "info", "info",
                                             "debug", "warn", "error"};
    const std::vector<std::string> methods = {"GET", "GET", "POST", "PUT",
                                              "DELETE"};
    const std::vector<std::string> statuses = {"200", "200", "200", "204",
                                               "301", "404", "500"};
    std::mt19937 rng(bench::kSeed);
    std::string made;
    made.reserve(kLogfmtSize + 512);
    while (made.size() < kLogfmtSize) {
      // Built once, before any timing; the temporaries cost nothing measured.
      // NOLINTBEGIN(performance-inefficient-string-concatenation)
      made += "time=2026-12-" + std::to_string(number(rng, 10, 31)) + 'T' +
              std::to_string(number(rng, 10, 23)) + ':' +
              std::to_string(number(rng, 10, 59)) +
              ":00Z level=" + pick(rng, levels) + " msg=" + message(rng) +
              " method=" + pick(rng, methods) + " path=/" + word(rng, 2, 8) +
              '/' + word(rng, 1, 12) + " status=" + pick(rng, statuses) +
              " duration_ms=" + std::to_string(number(rng, 0, 5000));
      if (number(rng, 0, 9) == 0)
        made += " retried";
      if (number(rng, 0, 3) == 0)
        made += " user=\"" + word(rng, 3, 8) + ' ' + word(rng, 3, 10) + '"';
      made += '\n';
      // NOLINTEND(performance-inefficient-string-concatenation)
    }
    return made;
  }();
  return text;
}

// The quoted value at the cursor, without its quotes and with its escapes
// still in it; the cursor ends after the closing quote.
ZString quotedValue(ZString &line, LogfmtSummary &summary) {
  line.nextChar(); // the opening quote
  char *start = line.getCursor();
  line.getTokenExclude("\"\\");
  while (line.ifNext("\\")) {
    line.nextChar(); // the escaped byte
    ++summary.escapes;
    line.getTokenExclude("\"\\");
  }
  ZString value(start, static_cast<size_t>(line.getCursor() - start));
  line.ifNext("\"");
  return value;
}

void count(LogfmtSummary &summary, const ZString &key, const ZString &value) {
  ++summary.pairs;
  if (key.equals("level"))
    summary.errors += value.equals("error");
  else if (key.equals("status"))
    summary.statuses += value.asInteger();
  else if (key.equals("duration_ms"))
    summary.durations += value.asInteger();
  else if (key.equals("msg"))
    summary.messageBytes += value.getLength();
}

LogfmtSummary logfmtWithZString(std::string &input) {
  ZString text(input);
  LogfmtSummary summary;
  while (!text.eod()) {
    ZString line = text.goeol();
    ++summary.lines;
    while (true) {
      line.skipWhitespace();
      if (line.eod())
        break;
      ZString key = line.getTokenExclude("= ");
      if (!line.ifNext("=")) {
        ++summary.bareKeys;
        continue;
      }
      ZString value = line.startsWith("\"") ? quotedValue(line, summary)
                                            : line.getTokenExclude(" ");
      count(summary, key, value);
    }
  }
  return summary;
}

// --- The same on std::string_view -----------------------------------------------

std::string_view quotedValue(std::string_view &line, LogfmtSummary &summary) {
  line.remove_prefix(1);
  size_t end = 0;
  while (end < line.size() && line[end] != '"') {
    if (line[end] == '\\') {
      ++summary.escapes;
      end = std::min(end + 1, line.size() - 1);
    }
    ++end;
  }
  std::string_view value = line.substr(0, end);
  line.remove_prefix(value.size());
  skipPrefix(line, "\"");
  return value;
}

void count(LogfmtSummary &summary, std::string_view key,
           std::string_view value) {
  ++summary.pairs;
  if (key == "level")
    summary.errors += value == "error";
  else if (key == "status")
    summary.statuses += toInt(value);
  else if (key == "duration_ms")
    summary.durations += toInt(value);
  else if (key == "msg")
    summary.messageBytes += value.size();
}

LogfmtSummary logfmtWithStringView(std::string_view text) {
  LogfmtSummary summary;
  while (!text.empty()) {
    std::string_view line = nextLine(text);
    ++summary.lines;
    while (true) {
      skipBlanks(line);
      if (line.empty())
        break;
      std::string_view key =
          tokenBefore(line, [](char c) { return c == '=' || c == ' '; });
      if (!skipPrefix(line, "=")) {
        ++summary.bareKeys;
        continue;
      }
      std::string_view value = !line.empty() && line[0] == '"'
                                   ? quotedValue(line, summary)
                                   : tokenUntil(line, ' ');
      count(summary, key, value);
    }
  }
  return summary;
}

void BM_Logfmt_ZString(benchmark::State &state) {
  measureOursInMemory(state,
                      "workload: logfmt lines, quoted and escaped, 16 MiB",
                      logfmtText(), logfmtWithStringView, logfmtWithZString);
}

void BM_Logfmt_StringView(benchmark::State &state) {
  measureTwinInMemory(state, logfmtText(), logfmtWithStringView);
}

} // namespace

BENCHMARK(BM_Logfmt_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Logfmt_StringView)->Unit(benchmark::kMillisecond);
