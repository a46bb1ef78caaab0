// A nested block configuration, about 16 MiB in memory, in the shape of web
// server and daemon configurations: statements ended by ';', blocks in
// braces nested up to five deep, '#' comments to the end of the line, quoted
// strings that may hold braces, '#' and ';', and bracketed lists of numbers.
// Read in one pass with the cursor, as the README shows: the quoted strings
// and the lists are containers, the blocks are counted as their braces go
// by, so no block is scanned twice.

#include "WorkloadSupport.h"
#include <brindle/ZString.h>

#include <algorithm>
#include <tuple>

using brindle::ZString;
using namespace workload;

namespace {

const size_t kBlocksSize = size_t{16} << 20;
const size_t kDeepest = 5;

struct BlocksSummary {
  size_t blocks = 0;
  size_t deepest = 0;
  size_t statements = 0;
  size_t comments = 0;
  size_t quotedBytes = 0; // quotes included
  long long numbers = 0;  // the values of port, weight and timeout
  size_t listItems = 0;
  long long listSum = 0;

  bool operator==(const BlocksSummary &o) const {
    return std::tie(blocks, deepest, statements, comments, quotedBytes, numbers,
                    listItems, listSum) ==
           std::tie(o.blocks, o.deepest, o.statements, o.comments,
                    o.quotedBytes, o.numbers, o.listItems, o.listSum);
  }
};

// A quoted string of words, now and then with the bytes that mean something
// outside quotes.
std::string quotedWords(std::mt19937 &rng) {
  const std::vector<std::string> odd = {"{", "}", "#", ";", "[x]", "a=b"};
  std::string text = "\"" + word(rng, 1, 12);
  for (size_t words = number(rng, 0, 3); words > 0; --words)
    text += ' ' + (number(rng, 0, 4) == 0 ? pick(rng, odd) : word(rng, 1, 10));
  return text + '"';
}

std::string numberList(std::mt19937 &rng) {
  std::string text = "[";
  for (size_t items = number(rng, 1, 6); items > 0; --items)
    text += std::to_string(number(rng, 0, 99999)) + (items > 1 ? ", " : "");
  return text + ']';
}

void appendBlock(std::mt19937 &rng, size_t depth, std::string &text) {
  const std::vector<std::string> numeric = {"port", "weight", "timeout"};
  const std::string indent(2 * depth, ' ');
  for (size_t statements = number(rng, 2, 7); statements > 0; --statements) {
    // Built once, before any timing; the temporaries cost nothing measured.
    // NOLINTBEGIN(performance-inefficient-string-concatenation)
    switch (number(rng, 0, depth < kDeepest ? 6 : 5)) {
    case 0:
      text += indent + "# " + word(rng, 3, 10) + " {" + word(rng, 0, 20) +
              " \"" + '\n';
      break;
    case 1:
      text += indent + pick(rng, numeric) + ' ' +
              std::to_string(number(rng, 1, 65535)) + ";\n";
      break;
    case 2:
      text += indent + word(rng, 3, 12) + ' ' + quotedWords(rng) + ";\n";
      break;
    case 3:
      text += indent + word(rng, 3, 12) + ' ' + numberList(rng) + ";\n";
      break;
    case 4:
      text += indent + word(rng, 3, 12) + '\t' + word(rng, 1, 20) + ' ' +
              word(rng, 1, 8) + ";\n";
      break;
    case 5:
      text += indent + word(rng, 3, 12) + " {\n";
      appendBlock(rng, depth + 1, text);
      text += indent + "}\n";
      break;
    default:
      text += indent + word(rng, 3, 12) + ' ' + quotedWords(rng) + " {\n";
      appendBlock(rng, depth + 1, text);
      text += indent + "}\n";
    }
    // NOLINTEND(performance-inefficient-string-concatenation)
  }
}

const std::string &blocksText() {
  static const std::string text = [] {
    std::mt19937 rng(bench::kSeed);
    std::string made;
    made.reserve(kBlocksSize + 65536);
    while (made.size() < kBlocksSize) {
      made += word(rng, 4, 10) + " {\n";
      appendBlock(rng, 1, made);
      made += "}\n\n";
    }
    return made;
  }();
  return text;
}

bool isNumeric(const ZString &key) {
  return key.equals("port") || key.equals("weight") || key.equals("timeout");
}

// The numbers of a list container, "[1, 2, 3]".
void readList(ZString list, BlocksSummary &summary) {
  if (list.getLength() < 2)
    return; // not closed
  ZString items(list.getData() + 1, list.getLength() - 2);
  while (!items.eod()) {
    items.skipWhitespace();
    summary.listSum += items.getTokenExclude(",").asInteger();
    ++summary.listItems;
    items.ifNext(",");
  }
}

// The rest of a statement after its key, up to the ';' that ends it or the
// '{' that opens its block; false at a block's opening.
bool readStatement(ZString &text, const ZString &key, BlocksSummary &summary) {
  while (true) {
    text.skipWhitespace();
    if (text.eod() || text.ifNext(";")) {
      ++summary.statements;
      return true;
    }
    if (text.ifNext("{"))
      return false;
    if (text.startsWith("\"")) {
      summary.quotedBytes += text.getContainer().getLength();
    } else if (text.startsWith("[")) {
      readList(text.getContainer(), summary);
    } else {
      ZString value = text.getTokenExclude(" \t\n;{");
      if (isNumeric(key))
        summary.numbers += value.asInteger();
    }
  }
}

BlocksSummary blocksWithZString(std::string &input) {
  ZString text(input);
  BlocksSummary summary;
  size_t depth = 0;
  while (true) {
    text.skipWhitespace();
    if (text.eod())
      break;
    if (text.ifNext("#")) {
      text.goeol();
      ++summary.comments;
    } else if (text.ifNext("}")) {
      --depth;
    } else {
      ZString key = text.getTokenExclude(" \t\n;{}\"#");
      if (!readStatement(text, key, summary)) {
        ++summary.blocks;
        summary.deepest = std::max(summary.deepest, ++depth);
      }
    }
  }
  return summary;
}

// --- The same on std::string_view -----------------------------------------------

bool endsKey(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '{' ||
         c == '}' || c == '"' || c == '#';
}

bool endsValue(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '{';
}

bool isNumeric(std::string_view key) {
  return key == "port" || key == "weight" || key == "timeout";
}

// A quoted string or a list at the front of `rest`, delimiters included;
// without its closing byte, nothing, and the rest of the text is passed over.
std::string_view enclosed(std::string_view &rest, char close) {
  size_t end = rest.find(close, 1);
  if (end == std::string_view::npos) {
    rest = {};
    return {};
  }
  std::string_view found = rest.substr(0, end + 1);
  rest.remove_prefix(found.size());
  return found;
}

void readList(std::string_view list, BlocksSummary &summary) {
  if (list.size() < 2)
    return;
  std::string_view items = list.substr(1, list.size() - 2);
  while (!items.empty()) {
    skipBlanks(items);
    summary.listSum += toInt(tokenUntil(items, ','));
    ++summary.listItems;
    skipPrefix(items, ",");
  }
}

bool readStatement(std::string_view &text, std::string_view key,
                   BlocksSummary &summary) {
  while (true) {
    skipBlanks(text);
    if (text.empty() || skipPrefix(text, ";")) {
      ++summary.statements;
      return true;
    }
    if (skipPrefix(text, "{"))
      return false;
    if (text[0] == '"') {
      summary.quotedBytes += enclosed(text, '"').size();
    } else if (text[0] == '[') {
      readList(enclosed(text, ']'), summary);
    } else {
      std::string_view value = tokenBefore(text, endsValue);
      if (isNumeric(key))
        summary.numbers += toInt(value);
    }
  }
}

BlocksSummary blocksWithStringView(std::string_view text) {
  BlocksSummary summary;
  size_t depth = 0;
  while (true) {
    skipBlanks(text);
    if (text.empty())
      break;
    if (skipPrefix(text, "#")) {
      nextLine(text);
      ++summary.comments;
    } else if (skipPrefix(text, "}")) {
      --depth;
    } else {
      std::string_view key = tokenBefore(text, endsKey);
      if (!readStatement(text, key, summary)) {
        ++summary.blocks;
        summary.deepest = std::max(summary.deepest, ++depth);
      }
    }
  }
  return summary;
}

void BM_Blocks_ZString(benchmark::State &state) {
  measureOursInMemory(state, "workload: nested block configuration, 16 MiB",
                      blocksText(), blocksWithStringView, blocksWithZString);
}

void BM_Blocks_StringView(benchmark::State &state) {
  measureTwinInMemory(state, blocksText(), blocksWithStringView);
}

} // namespace

BENCHMARK(BM_Blocks_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blocks_StringView)->Unit(benchmark::kMillisecond);
