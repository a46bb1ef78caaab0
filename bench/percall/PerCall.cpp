// The per-call instruction counter: every row of PerCall.h's table, each side
// between two callgrind markers. Run by percall.py under callgrind; run
// alone, it checks that both sides of every row give the same summary.
//
//   brindle-percall            runs every row once, both sides, and checks
//   brindle-percall --levels   prints the scan levels this machine supports

#include "PerCall.h"

#include "BenchSupport.h"
#include "scan/ScanLevel.h"

#include <brindle/ZString.h>

#include <valgrind/callgrind.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

using brindle::ZString;
using percall::Case;
using percall::kCalls;
using percall::within;

namespace {

// --- Inputs -------------------------------------------------------------------

// `count` tokens of `width` bytes from `alphabet`, each followed by one byte
// of `separators`, in turn.
std::string tokens(size_t count, size_t width, std::string_view alphabet,
                   std::string_view separators) {
  std::mt19937 rng(bench::kSeed);
  std::string text;
  text.reserve(count * (width + 1));
  for (size_t i = 0; i < count; ++i)
    text += bench::randomText(rng, width, alphabet) +
            separators[i % separators.size()];
  return text;
}

// Short texts, each its own view and its own std::string_view, over bytes
// that stay where they are while the rows that share them live.
struct Words {
  explicit Words(std::vector<std::string> made) : bytes(std::move(made)) {
    for (const std::string &word : bytes) {
      views.emplace_back(std::string_view{word});
      plain.emplace_back(word);
    }
  }
  const std::vector<std::string> bytes;
  std::vector<ZString> views;
  std::vector<std::string_view> plain;
};

// A number of `digits` digits. None starts with 0, and those of ten or more
// start with 1, so that every one of up to ten digits fits an int and every
// one of up to nineteen an int64_t.
std::string number(std::mt19937 &rng, size_t digits) {
  return digits < 10 ? bench::randomText(rng, digits, "123456789")
                     : "1" + bench::randomText(rng, digits - 1, "0123456789");
}

// `count` numbers of `digits` digits, each its own text.
std::shared_ptr<const Words> numbers(size_t count, size_t digits) {
  std::mt19937 rng(bench::kSeed);
  std::vector<std::string> made;
  for (size_t i = 0; i < count; ++i)
    made.push_back(number(rng, digits));
  return std::make_shared<const Words>(std::move(made));
}

// --- The hand-written steps of the twins ---------------------------------------

// The first `n` bytes of `rest` that pass `keep`, and `rest` moved past them
// and past one more byte, as a hand-written token loop takes a token and its
// separator.
template <class Keep> size_t tokenByHand(std::string_view &rest, Keep keep) {
  size_t n = 0;
  while (n < rest.size() && keep(rest[n]))
    ++n;
  rest.remove_prefix(n < rest.size() ? n + 1 : n);
  return n;
}

// A row that takes `count` tokens from `text` with ours, skipping the byte
// after each with nextChar(), beside the same token loop by hand.
template <class Ours, class Keep>
Case tokenRow(std::string row, std::string text, Ours take, Keep keep) {
  return Case{std::move(row), within(1.1),
              [text, take] {
                ZString view(std::string_view{text});
                std::uint64_t sum = 0;
                for (size_t i = 0; i < kCalls; ++i) {
                  sum += take(view).getLength();
                  view.nextChar();
                }
                return sum;
              },
              [text, keep] {
                std::string_view rest = text;
                std::uint64_t sum = 0;
                for (size_t i = 0; i < kCalls; ++i)
                  sum += tokenByHand(rest, keep);
                return sum;
              },
              within(2.0)};
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A row that skips the run after each of kCalls bytes: `run` blanks long.
Case whitespaceRow(std::string row, size_t run) {
  std::string text;
  for (size_t i = 0; i < kCalls; ++i)
    text += 'x' + std::string(run, ' ');
  return Case{std::move(row), within(1.1),
              [text] {
                ZString view(std::string_view{text});
                std::uint64_t sum = 0;
                for (size_t i = 0; i < kCalls; ++i) {
                  view.nextChar();
                  sum += static_cast<std::uint64_t>(view.skipWhitespace());
                }
                return sum;
              },
              [text] {
                std::string_view rest = text;
                std::uint64_t sum = 0;
                for (size_t i = 0; i < kCalls; ++i) {
                  rest.remove_prefix(1);
                  size_t n = 0;
                  while (n < rest.size() && blank(rest[n]))
                    ++n;
                  rest.remove_prefix(n);
                  sum += n;
                }
                return sum;
              }};
}

// A row that reads each of kCalls numbers of `digits` digits, each its own
// view, with `read`, beside std::from_chars into a Value. `goal` allows for
// what ours must do that from_chars does not.
template <class Value, class Read>
Case integerRow(std::string row, size_t digits, percall::Goal goal, Read read) {
  std::shared_ptr<const Words> made = numbers(kCalls, digits);
  return Case{std::move(row), goal,
              [made, read] {
                std::uint64_t sum = 0;
                for (const ZString &number : made->views)
                  sum += static_cast<std::uint64_t>(read(number));
                return sum;
              },
              [made] {
                std::uint64_t sum = 0;
                for (std::string_view number : made->plain) {
                  Value value = 0;
                  std::from_chars(number.data(), number.data() + number.size(),
                                  value);
                  sum += static_cast<std::uint64_t>(value);
                }
                return sum;
              }};
}

// "<call>, <digits> digits", as the integer rows are named.
std::string digitsName(const char *call, size_t digits) {
  return std::string(call) + ", " + std::to_string(digits) +
         (digits == 1 ? " digit" : " digits");
}

// A row that reads kCalls numbers of `digits` digits, each followed by a
// blank, at the cursor of one view with ifInteger, stepping over the blank,
// beside std::from_chars into an int64_t on the rest of the text.
Case ifIntegerRow(size_t digits) {
  std::mt19937 rng(bench::kSeed);
  std::string text;
  for (size_t i = 0; i < kCalls; ++i)
    text += number(rng, digits) + ' ';
  return Case{digitsName("ifInteger", digits), within(1.1),
              [text] {
                ZString view(std::string_view{text});
                std::uint64_t sum = 0;
                for (size_t i = 0; i < kCalls; ++i) {
                  std::int64_t value = 0;
                  view.ifInteger(value);
                  view.nextChar();
                  sum += static_cast<std::uint64_t>(value);
                }
                return sum;
              },
              [text] {
                const char *at = text.data();
                const char *end = text.data() + text.size();
                std::uint64_t sum = 0;
                for (size_t i = 0; i < kCalls; ++i) {
                  std::int64_t value = 0;
                  at = std::from_chars(at, end, value).ptr;
                  at += at != end;
                  sum += static_cast<std::uint64_t>(value);
                }
                return sum;
              }};
}

// --- The rows -------------------------------------------------------------------

Case equalsRow() {
  const std::vector<std::string> keys{"VmRSS",   "VmSize", "Name",
                                      "Threads", "VmPeak", "VmRSs"};
  std::vector<std::string> made;
  for (size_t i = 0; i < kCalls; ++i)
    made.push_back(keys[i % keys.size()]);
  auto words = std::make_shared<const Words>(std::move(made));
  return Case{"equals, a literal", within(1.0, 1),
              [words] {
                std::uint64_t hits = 0;
                for (const ZString &key : words->views)
                  hits += key.equals("VmRSS");
                return hits;
              },
              [words] {
                std::uint64_t hits = 0;
                for (std::string_view key : words->plain)
                  hits += key == "VmRSS";
                return hits;
              }};
}

Case viewRow() {
  std::string text = tokens(kCalls, 8, bench::kLowercase, " ");
  return Case{"a view made and destroyed", within(1.0, 2),
              [text] {
                std::uint64_t sum = 0;
                for (size_t i = 0; i < kCalls; ++i) {
                  ZString piece(text.data() + i, 1 + i % 8);
                  sum += piece.getLength() +
                         static_cast<unsigned char>(piece.charAt(0));
                }
                return sum;
              },
              [text] {
                std::uint64_t sum = 0;
                for (size_t i = 0; i < kCalls; ++i) {
                  std::string_view piece(text.data() + i, 1 + i % 8);
                  sum += piece.size() + static_cast<unsigned char>(piece[0]);
                }
                return sum;
              }};
}

bool separator10(char c) {
  switch (c) {
  case ' ':
  case '\t':
  case ',':
  case ';':
  case ':':
  case '=':
  case '|':
  case '/':
  case '&':
  case '#': return true;
  default: return false;
  }
}

// The sixteen stops of the longest exclude row, ":;,|/!?#$%&*+=~^".
bool separator16(char c) {
  switch (c) {
  case ':':
  case ';':
  case ',':
  case '|':
  case '/':
  case '!':
  case '?':
  case '#':
  case '$':
  case '%':
  case '&':
  case '*':
  case '+':
  case '=':
  case '~':
  case '^': return true;
  default: return false;
  }
}

// 16-byte tokens, where the portable level's short sets are measured.
void addLongTokenRows(std::vector<Case> &all) {
  all.push_back(tokenRow(
      "getTokenInclude, 4 members, 16-byte tokens",
      tokens(kCalls, 16, "abcd", " "),
      [](ZString &view) { return view.getTokenInclude("abcd"); },
      [](char c) { return c >= 'a' && c <= 'd'; }));
  all.push_back(tokenRow(
      "getTokenInclude, 16 members, 16-byte tokens",
      tokens(kCalls, 16, "abcdefghijklmnop", " "),
      [](ZString &view) { return view.getTokenInclude("abcdefghijklmnop"); },
      [](char c) { return c >= 'a' && c <= 'p'; }));
  all.push_back(tokenRow(
      "getTokenExclude, 4 members, 16-byte tokens",
      tokens(kCalls, 16, bench::kLowercase, ":;,|"),
      [](ZString &view) { return view.getTokenExclude(":;,|"); },
      [](char c) { return c != ':' && c != ';' && c != ',' && c != '|'; }));
  all.push_back(tokenRow(
      "getTokenExclude, 16 members, 16-byte tokens",
      tokens(kCalls, 16, bench::kLowercase, ":;,|/!?#$%&*+=~^"),
      [](ZString &view) { return view.getTokenExclude(":;,|/!?#$%&*+=~^"); },
      [](char c) { return !separator16(c); }));
}

void addTokenRows(std::vector<Case> &all) {
  all.push_back(tokenRow(
      "getTokenExclude, 1 member, 8-byte tokens",
      tokens(kCalls, 8, bench::kLowercase, " "),
      [](ZString &view) { return view.getTokenExclude(" "); },
      [](char c) { return c != ' '; }));
  all.push_back(tokenRow(
      "getTokenExclude, 4 members, 8-byte tokens",
      tokens(kCalls, 8, bench::kLowercase, " \t,;"),
      [](ZString &view) { return view.getTokenExclude(" \t,;"); },
      [](char c) { return c != ' ' && c != '\t' && c != ',' && c != ';'; }));
  all.push_back(tokenRow(
      "getTokenExclude, 10 members, 8-byte tokens",
      tokens(kCalls, 8, bench::kLowercase, " \t,;:=|/&#"),
      [](ZString &view) { return view.getTokenExclude(" \t,;:=|/&#"); },
      [](char c) { return !separator10(c); }));
  all.push_back(tokenRow(
      "getTokenInclude, 1 member, 8-byte tokens", tokens(kCalls, 8, "a", " "),
      [](ZString &view) { return view.getTokenInclude("a"); },
      [](char c) { return c == 'a'; }));
  all.push_back(tokenRow(
      "getTokenInclude, 4 members, 8-byte tokens",
      tokens(kCalls, 8, "abcd", " "),
      [](ZString &view) { return view.getTokenInclude("abcd"); },
      [](char c) { return c >= 'a' && c <= 'd'; }));
  all.push_back(tokenRow(
      "getTokenInclude, 10 members, 8-byte tokens",
      tokens(kCalls, 8, "0123456789", " "),
      [](ZString &view) { return view.getTokenInclude("0123456789"); },
      [](char c) { return c >= '0' && c <= '9'; }));
}

Case lineRow() {
  std::mt19937 rng(bench::kSeed);
  std::string text;
  for (size_t i = 0; i < kCalls; ++i)
    text += bench::randomText(rng, 79, bench::kPrintable) + '\n';
  return Case{"goeol, 80-byte lines", within(1.1),
              [text] {
                ZString view(std::string_view{text});
                std::uint64_t sum = 0;
                for (size_t i = 0; i < kCalls; ++i)
                  sum += view.goeol().getLength();
                return sum;
              },
              [text] {
                std::string_view rest = text;
                std::uint64_t sum = 0;
                for (size_t i = 0; i < kCalls; ++i) {
                  size_t lf = rest.find('\n');
                  std::string_view line = rest.substr(0, lf);
                  rest.remove_prefix(lf == std::string_view::npos ? rest.size()
                                                                  : lf + 1);
                  if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                  sum += line.size();
                }
                return sum;
              }};
}

void addIntegerRows(std::vector<Case> &all) {
  // asInteger and asInteger64 read by the global locale, exactly, which
  // costs about 54 instructions a call that from_chars does not pay;
  // ifInteger reads without it.
  const percall::Goal localeRead = within(1.1, 54);
  auto asInteger = [](const ZString &number) { return number.asInteger(); };
  auto asInteger64 = [](const ZString &number) { return number.asInteger64(); };
  for (size_t digits = 1; digits <= 10; ++digits)
    all.push_back(integerRow<int>(digitsName("asInteger", digits), digits,
                                  localeRead, asInteger));
  for (size_t digits : {1, 10, 19})
    all.push_back(integerRow<std::int64_t>(digitsName("asInteger64", digits),
                                           digits, localeRead, asInteger64));
  for (size_t digits : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 19})
    all.push_back(ifIntegerRow(digits));
}

// Every row, in the table's order.
std::vector<Case> rows() {
  std::vector<Case> all{equalsRow(), viewRow()};
  addTokenRows(all);
  addLongTokenRows(all);
  all.push_back(whitespaceRow("skipWhitespace, 1 blank", 1));
  for (size_t run : {4, 8, 12})
    all.push_back(whitespaceRow(
        "skipWhitespace, " + std::to_string(run) + " blanks", run));
  all.push_back(lineRow());
  addIntegerRows(all);
  return all;
}

// Runs one side twice, the second time between the markers, so that the
// first call of every function (its lazy binding included) stays out of the
// count; `label` names the count in callgrind's output.
std::uint64_t counted(const percall::Side &side, const std::string &label) {
  side();
  CALLGRIND_ZERO_STATS;
  std::uint64_t summary = side();
  CALLGRIND_DUMP_STATS_AT(label.c_str());
  return summary;
}

void printLevels() {
  for (brindle::detail::ScanLevel level :
       brindle::detail::supportedScanLevels())
    std::printf("%s\n", brindle::detail::scanLevelName(level));
}

// Every row: one line per row on standard output, for percall.py, naming the
// dumps of its two counts ("percall <index> ours" and "... twin") and its
// goals; fails when the two sides' summaries differ.
int runRows() {
  const char *level =
      brindle::detail::scanLevelName(brindle::detail::currentScanLevel());
  std::vector<Case> all = rows();
  for (size_t index = 0; index < all.size(); ++index) {
    const Case &row = all[index];
    std::string label = "percall " + std::to_string(index);
    std::uint64_t ours = counted(row.ours, label + " ours");
    std::uint64_t twin = counted(row.twin, label + " twin");
    std::printf("%zu\t%s\t%s\t%zu\t%g\t%g\t%g\t%g\n", index, row.row.c_str(),
                level, kCalls, row.goal.ratio, row.goal.extra,
                row.portable.ratio, row.portable.extra);
    if (ours != twin) {
      std::fprintf(stderr, "%s: ours %llu, the twin %llu\n", row.row.c_str(),
                   static_cast<unsigned long long>(ours),
                   static_cast<unsigned long long>(twin));
      require(false, "both sides of a row give the same summary");
    }
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "--levels") == 0) {
    printLevels();
    return 0;
  }
  return runRows();
}
