// An INI reader, about 32 MiB in memory: [section] headers, key = value
// entries with blanks around the '=' and after the value, comments after ';'
// or '#', blank lines, and CR LF ends on some lines. The port of each
// [server] section is summed.

#include "WorkloadSupport.h"
#include <brindle/ZString.h>

#include <tuple>

using brindle::ZString;
using namespace workload;

namespace {

// Builds a random INI text once and parses it with two programs, one on ZString and one on
// std::string_view, whose summaries have to be equal. Both cut off a line, skip its leading blanks
// and branch on the first byte: a comment, a section header, or an entry split at its '='. Whether
// the current section is the server one carries over from line to line, so the lines have to be
// read in order. The benchmarks hand the shared text and the programs to the measuring helpers,
// which compare the summaries.
const size_t kIniSize = size_t{32} << 20;

struct IniSummary {
  size_t sections = 0;
  size_t entries = 0;
  size_t comments = 0;
  size_t malformed = 0;
  size_t keyBytes = 0;
  size_t valueBytes = 0;
  long long serverPorts = 0;

  // A counter added to the struct has to go into both ties at the same place; one left out of both
  // could differ without failing the run.
  bool operator==(const IniSummary &o) const {
    return std::tie(sections, entries, comments, malformed, keyBytes,
                    valueBytes, serverPorts) ==
           std::tie(o.sections, o.entries, o.comments, o.malformed, o.keyBytes,
                    o.valueBytes, o.serverPorts);
  }
};

const std::string &iniText() {
  static const std::string text = [] {
    std::mt19937 rng(bench::kSeed);
    const std::vector<std::string> sections = {"server", "client", "database",
                                               "logging", "cache"};
    std::string made;
    // The loop stops after the line that crosses the size. The longest line is 69 bytes, so the
    // slack spares a reallocation at the end.
    made.reserve(kIniSize + 256);
    while (made.size() < kIniSize) {
      std::string end = number(rng, 0, 2) ? "\n" : "\r\n";
      std::string blanks(number(rng, 0, 3), ' ');
      // Built once, before any timing; the temporaries cost nothing measured.
      // NOLINTBEGIN(performance-inefficient-string-concatenation)
      switch (number(rng, 0, 11)) {
      case 0: made += '[' + pick(rng, sections) + ']' + end; break;
      case 1:
        made += "; " + word(rng, 3, 10) + ' ' + word(rng, 3, 30) + end;
        break;
      case 2: made += "# " + word(rng, 3, 20) + end; break;
      case 3: made += end; break;
      case 4:
        made += "port" + blanks + '=' + blanks +
                std::to_string(number(rng, 1, 65535)) + blanks + end;
        break;
      // Two words without a '=', the shape both parsers count as malformed.
      case 5: made += word(rng, 3, 12) + ' ' + word(rng, 3, 12) + end; break;
      default:
        made += word(rng, 3, 16) + blanks + '=' + blanks + word(rng, 1, 20) +
                (number(rng, 0, 1) ? " " + word(rng, 1, 20) : "") + blanks +
                end;
      }
      // NOLINTEND(performance-inefficient-string-concatenation)
    }
    return made;
  }();
  return text;
}

// `text` without the blanks and TABs at its end.
std::string_view trimRight(std::string_view text) {
  // npos means that the text is empty or all blanks, and gives an empty view. In "80 \t" the last
  // other byte is at index 1, so two bytes are kept.
  size_t end = text.find_last_not_of(" \t");
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

IniSummary iniWithZString(std::string &input) {
  ZString text(input);
  IniSummary summary;
  bool inServer = false;
  while (!text.eod()) {
    ZString line = text.goeol();
    line.skipWhitespace();
    if (line.eod())
      continue;
    if (line.startsWith(";") || line.startsWith("#")) {
      ++summary.comments;
      continue;
    }
    if (line.startsWith("[")) {
      ++summary.sections;
      inServer = line.getContainerContents().equals("server");
      continue;
    }
    // A blank ends the key as well as '=' does, so "port  = 80" gives "port" without trimming.
    // After the skip the cursor must be at '='; in "foo bar" it is at 'b', and the line is
    // malformed.
    ZString key = line.getTokenExclude(" \t=");
    line.skipWhitespace();
    if (!line.ifNext("=")) {
      ++summary.malformed;
      continue;
    }
    line.skipWhitespace();
    // asInteger reads a whole view, so the value becomes a view of its own.
    ZString value = line.unparsed();
    value.trimEnd();
    ++summary.entries;
    summary.keyBytes += key.getLength();
    summary.valueBytes += value.getLength();
    if (inServer && key.equals("port"))
      summary.serverPorts += value.asInteger();
  }
  return summary;
}

IniSummary iniWithStringView(std::string_view text) {
  IniSummary summary;
  bool inServer = false;
  while (!text.empty()) {
    std::string_view line = nextLine(text);
    skipBlanks(line);
    if (line.empty())
      continue;
    if (line[0] == ';' || line[0] == '#') {
      ++summary.comments;
      continue;
    }
    if (line[0] == '[') {
      ++summary.sections;
      // The container keeps its delimiters, hence the brackets in the literal. An unclosed header
      // gives an empty view, which ends the server section too.
      inServer = container(line, '[', ']') == "[server]";
      continue;
    }
    std::string_view key = tokenUntil(line, " \t=");
    skipBlanks(line);
    if (!skipPrefix(line, "=")) {
      ++summary.malformed;
      continue;
    }
    skipBlanks(line);
    std::string_view value = trimRight(line);
    ++summary.entries;
    summary.keyBytes += key.size();
    summary.valueBytes += value.size();
    if (inServer && key == "port")
      summary.serverPorts += toInt(value);
  }
  return summary;
}

void BM_Ini_ZString(benchmark::State &state) {
  measureOursInMemory(state,
                      "workload: INI reader, CR LF on some lines, 32 MiB",
                      iniText(), iniWithStringView, iniWithZString);
}

void BM_Ini_StringView(benchmark::State &state) {
  measureTwinInMemory(state, iniText(), iniWithStringView);
}

} // namespace

BENCHMARK(BM_Ini_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ini_StringView)->Unit(benchmark::kMillisecond);
