// Key = value configuration lines, about 32 MiB in memory: comments, blank
// lines, indented and quoted entries and lines without '='.

#include "WorkloadSupport.h"
#include <brindle/ZString.h>

#include <tuple>

using brindle::ZString;
using namespace workload;

namespace {

// A lower bound on the text, not its exact size: the generator tests it before each line, so the
// last line may run past it, and the extra 256 bytes reserved leave room for that.
const size_t kConfigSize = size_t{32} << 20;

struct ConfigSummary {
  size_t entries = 0;
  size_t comments = 0;
  size_t malformed = 0;
  size_t keyBytes = 0;
  size_t valueBytes = 0;
  long long ports = 0;
  size_t quoted = 0;

  // Compares every counter. One added to the struct but left out of either tie would let two
  // differing summaries pass as equal.
  bool operator==(const ConfigSummary &o) const {
    return std::tie(entries, comments, malformed, keyBytes, valueBytes, ports,
                    quoted) == std::tie(o.entries, o.comments, o.malformed,
                                        o.keyBytes, o.valueBytes, o.ports,
                                        o.quoted);
  }
};

// Built on the first call and kept for the program's life, so later calls return the same string
// at no cost.
const std::string &configText() {
  static const std::string text = [] {
    std::mt19937 rng(bench::kSeed);
    std::string made;
    made.reserve(kConfigSize + 256);
    while (made.size() < kConfigSize) {
      switch (number(rng, 0, 9)) {
      case 0:
        made += "# " + word(rng, 3, 10) + ' ' + word(rng, 3, 30) + '\n';
        break;
      case 1: made += '\n'; break;
      case 2:
        made += std::string(number(rng, 0, 4), ' ') +
                "port = " + std::to_string(number(rng, 1, 65535)) + '\n';
        break;
      case 3:
        made += word(rng, 3, 16) + "=\"" + word(rng, 1, 30) + "\"\n";
        break;
      case 4:
        made += word(rng, 3, 16) + " " + word(rng, 1, 30) + '\n'; // no '='
        break;
      // Takes every draw from 5 up, which makes tab-indented plain entries the commonest kind of
      // line.
      default:
        made += std::string(number(rng, 0, 2), '\t') + word(rng, 3, 16) +
                " = " + word(rng, 1, 40) + '\n';
      }
    }
    return made;
  }();
  return text;
}

// Each line gets a cursor of its own, so a malformed one can be dropped midway without disturbing
// `text`. For "  port = 8080" the key is "port" and the value "8080", adding 1 entry, 4 key bytes,
// 4 value bytes and 8080 to `ports`.
ConfigSummary configWithZString(std::string &input) {
  ZString text(input);
  ConfigSummary summary;
  while (!text.eod()) {
    ZString line = text.goeol();
    line.skipWhitespace();
    if (line.eod() || line.startsWith("#")) {
      // Adds 1 for a comment and 0 for a blank line.
      summary.comments += !line.eod();
      continue;
    }
    ZString key = line.getTokenExclude(" \t=");
    line.skipWhitespace();
    if (!line.ifNext("=")) {
      ++summary.malformed;
      continue;
    }
    line.skipWhitespace();
    // Taken while the cursor stands at the first byte of the value, before `numberAt` reads from
    // the same line.
    ZString value = line.unparsed();
    ++summary.entries;
    summary.keyBytes += key.getLength();
    summary.valueBytes += value.getLength();
    if (key.equals("port"))
      summary.ports += numberAt(line);
    summary.quoted += value.startsWith("\"");
  }
  return summary;
}

ConfigSummary configWithStringView(std::string_view text) {
  ConfigSummary summary;
  while (!text.empty()) {
    std::string_view line = nextLine(text);
    skipBlanks(line);
    if (line.empty() || line[0] == '#') {
      summary.comments += !line.empty();
      continue;
    }
    std::string_view key = tokenUntil(line, " \t=");
    skipBlanks(line);
    // The emptiness test must come first, since indexing an empty view is undefined. It also
    // catches a line that holds a key alone, and makes the `remove_prefix(1)` below valid.
    if (line.empty() || line[0] != '=') {
      ++summary.malformed;
      continue;
    }
    line.remove_prefix(1);
    skipBlanks(line);
    ++summary.entries;
    summary.keyBytes += key.size();
    // What is left of the line is the value, quotes included; "key =" still counts as an entry,
    // with 0 value bytes.
    summary.valueBytes += line.size();
    if (key == "port")
      summary.ports += toInt(line);
    summary.quoted += !line.empty() && line[0] == '"';
  }
  return summary;
}

void BM_Config_ZString(benchmark::State &state) {
  measureOursInMemory(state, "workload: key = value configuration, 32 MiB",
                      configText(), configWithStringView, configWithZString);
}

void BM_Config_StringView(benchmark::State &state) {
  measureTwinInMemory(state, configText(), configWithStringView);
}

} // namespace

BENCHMARK(BM_Config_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Config_StringView)->Unit(benchmark::kMillisecond);
