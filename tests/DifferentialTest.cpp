// ZString's scans, searches, splits and integer conversion against the plain
// byte-at-a-time algorithms of PlainReference.h, on seeded random and
// adversarial inputs: the same pieces, cursors and values are required. The
// bytes lie flush against a guard page, so a load past a view's end faults,
// and the scans run once at each vector level this machine supports.

#include "GuardedBytes.h"
#include "LibraryOutcome.h"
#include "PlainReference.h"
#include "PrintableBytes.h"
#include "RandomText.h"
#include "ScanLevelSweep.h"
#include "SplitLimits.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using brindle::ZString;

namespace plain {

void PrintTo(const Span &span, std::ostream *os) {
  *os << "{offset " << span.offset << ", length " << span.length << "}";
}

void PrintTo(const Outcome &outcome, std::ostream *os) {
  *os << "piece ";
  if (outcome.piece)
    PrintTo(*outcome.piece, os);
  else
    *os << "none";
  *os << ", cursor " << outcome.cursor << ", value " << outcome.value;
}

void PrintTo(const Sections &split, std::ostream *os) {
  *os << split.sections.size() << " sections";
  for (const Span &span : split.sections) {
    *os << " ";
    PrintTo(span, os);
  }
  *os << ", cursor " << split.cursor;
}

} // namespace plain

namespace {

using Random = std::mt19937;

BRINDLE_SCAN_LEVEL_SUITE(DifferentialTokens);
BRINDLE_SCAN_LEVEL_SUITE(DifferentialWhitespace);
BRINDLE_SCAN_LEVEL_SUITE(DifferentialFind);
BRINDLE_SCAN_LEVEL_SUITE(DifferentialSplit);
BRINDLE_SCAN_LEVEL_SUITE(DifferentialGoeol);
BRINDLE_SCAN_LEVEL_SUITE(DifferentialContainer);

// Lengths up to `longest`, one in four short, so that both the byte-wise
// tail and the vector loops are reached.
size_t randomLength(Random &random, size_t longest) {
  return below(random, 4) == 0 ? below(random, 40) : below(random, longest + 1);
}

// The cursors worth trying on n bytes: every one on short texts; on longer
// ones the first and last 33, which start vectors of 16 and 32 bytes at
// every alignment near both ends, and the middle.
std::vector<size_t> cursorsFor(size_t n) {
  std::vector<size_t> cursors;
  for (size_t cursor = 0; cursor <= n; ++cursor)
    if (n <= 80 || cursor <= 33 || cursor + 33 >= n || cursor == n / 2)
      cursors.push_back(cursor);
  return cursors;
}

using LibraryCall = std::function<plain::Outcome(ZString &view)>;
using ReferenceCall = std::function<plain::Outcome(
    const char *bytes, size_t length, size_t cursor)>;

// Runs both on a guarded copy of `text` from every cursor of cursorsFor.
void expectSameFromEachCursor(const std::string &text, const std::string &what,
                              const LibraryCall &library,
                              const ReferenceCall &reference) {
  GuardedBytes bytes(text);
  for (size_t cursor : cursorsFor(text.size())) {
    ZString view = bytes.view();
    view.setCursor(view.getData() + cursor);
    plain::Outcome got = library(view);
    plain::Outcome want = reference(bytes.data(), bytes.size(), cursor);
    ASSERT_EQ(want, got) << what << " over \"" << printable(text)
                         << "\" from cursor " << cursor;
  }
}

// --- Token scans -------------------------------------------------------------

// Bytes that differ from a member in one nibble bit or in the top bit, and
// the zero byte: where a wrong row or bit of a lookup table would show.
std::string neighboursOf(const std::string &members) {
  std::string neighbours(1, '\0');
  for (unsigned char m : members)
    for (unsigned flip : {0x01u, 0x10u, 0x40u, 0x80u})
      if (members.find(static_cast<char>(m ^ flip)) == std::string::npos)
        neighbours += static_cast<char>(m ^ flip);
  return neighbours;
}

std::string randomSet(Random &random, size_t size) {
  bool asciiOnly = below(random, 2) == 0;
  std::string set;
  while (set.size() < size) {
    auto byte = static_cast<char>(1 + below(random, asciiOnly ? 127 : 255));
    if (set.find(byte) == std::string::npos)
      set += byte;
  }
  return set;
}

// getTokenInclude and both getTokenExclude forms with the set `set`; the
// standard-string form gets bytes after a zero byte that must not count.
void expectSameTokens(const std::string &text, const std::string &set) {
  const char *members = set.c_str();
  std::string withIgnoredTail = set + std::string(1, '\0') + "\x01 ab\xff";
  std::string what = "set \"" + printable(set) + "\"";
  ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
      text, "getTokenInclude " + what,
      [&](ZString &view) {
        return observed(view, view.getTokenInclude(members));
      },
      [&](const char *bytes, size_t length, size_t cursor) {
        return plain::getTokenInclude(bytes, length, cursor, members);
      }));
  ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
      text, "getTokenExclude " + what,
      [&](ZString &view) {
        return observed(view, view.getTokenExclude(members));
      },
      [&](const char *bytes, size_t length, size_t cursor) {
        return plain::getTokenExclude(bytes, length, cursor, members);
      }));
  ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
      text, "getTokenExclude(std::string) " + what,
      [&](ZString &view) {
        return observed(view, view.getTokenExclude(withIgnoredTail));
      },
      [&](const char *bytes, size_t length, size_t cursor) {
        return plain::getTokenExclude(bytes, length, cursor, members);
      }));
}

// Texts mostly of members (long include runs) and mostly of non-members
// (long exclude runs), with the other kind sprinkled in at several rates.
// Up to 400 bytes: the longest vector rounds take 128 bytes, after a first
// stretch of up to 64.
void expectSameTokensOnRandomTexts(Random &random, const std::string &set) {
  std::string others = neighboursOf(set);
  for (double rare : {0.3, 0.03, 0.003}) {
    size_t length = randomLength(random, 400);
    ASSERT_NO_FATAL_FAILURE(
        expectSameTokens(randomText(random, length, set, others, rare), set));
    ASSERT_NO_FATAL_FAILURE(
        expectSameTokens(randomText(random, length, others, set, rare), set));
  }
}

// A long run of members ended by each of their neighbours, and by bytes from
// both ends of the byte values, somewhere past the first vectors: a lookup
// that takes any of them for a member runs past the run's end.
void expectEveryNeighbourEndsLongRuns(Random &random, const std::string &set) {
  std::string enders = neighboursOf(set) + "\x80\xff";
  for (char ender : enders) {
    if (set.find(ender) != std::string::npos)
      continue;
    std::string text = randomText(random, 320, set);
    text[64 + below(random, 256)] = ender;
    ASSERT_NO_FATAL_FAILURE(expectSameTokens(text, set));
  }
}

TEST_P(DifferentialTokens, RandomSetsOfOneToTwentyBytes) {
  Random random(6001);
  for (size_t trial = 0; trial < 100; ++trial)
    ASSERT_NO_FATAL_FAILURE(expectSameTokensOnRandomTexts(
        random, randomSet(random, 1 + trial % 20)));
}

TEST_P(DifferentialTokens, SetsThatShareNibbles) {
  const std::string sets[] = {
      "\x01\x81",     // one low nibble in both halves of the byte values
      "\x7f\x80\xff", // the edges of both halves
      "\x0a\x1a\x2a\x3a\x4a\x5a\x6a\x7a\x8a\x9a\xaa\xba\xca\xda\xea\xfa",
      "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f",
      "\xff",
      " ",
      "0123456789",
      " \t\r\n\v\f:;,.|-+=_/\\()[]{}", // 24 members, beyond the usual sizes
  };
  Random random(6002);
  for (const std::string &set : sets) {
    ASSERT_NO_FATAL_FAILURE(expectEveryNeighbourEndsLongRuns(random, set));
    for (int trial = 0; trial < 4; ++trial)
      ASSERT_NO_FATAL_FAILURE(expectSameTokensOnRandomTexts(random, set));
  }
}

// Members below 0x80 with one low nibble each are looked up by a shuffle in
// long runs; next to them, sets that just miss that layout.
TEST_P(DifferentialTokens, SetsWithOneMemberPerNibble) {
  const std::string sets[] = {
      "ab",
      " \t\n",
      "\x10\x7f\x01",     // nibble 0, the top ASCII byte
      "abcdefghijklmnop", // all sixteen nibbles
      "0123456789=",
      "ab\x83",           // a member from 0x80 on
      "abq",              // a shared nibble
      "abcdefghijklmnoq", // sixteen members, one nibble shared
  };
  Random random(6003);
  for (const std::string &set : sets) {
    ASSERT_NO_FATAL_FAILURE(expectEveryNeighbourEndsLongRuns(random, set));
    for (int trial = 0; trial < 4; ++trial)
      ASSERT_NO_FATAL_FAILURE(expectSameTokensOnRandomTexts(random, set));
  }
}

TEST_P(DifferentialTokens, EmptySetAndEmptyView) {
  ASSERT_NO_FATAL_FAILURE(expectSameTokens("", ""));
  ASSERT_NO_FATAL_FAILURE(expectSameTokens("", "ab"));
  ASSERT_NO_FATAL_FAILURE(expectSameTokens(std::string("ab\0cd", 5), ""));
}

// --- Whitespace --------------------------------------------------------------

TEST_P(DifferentialWhitespace, BlankLfTabRunsAmongTheirNeighbours) {
  // CR, VT and FF are not whitespace here; the rest share a nibble with it.
  const std::string notWhitespace("\r\v\f\0a\xa0\x89\x8a\x29\x2a\x19", 11);
  Random random(6003);
  for (int trial = 0; trial < 60; ++trial) {
    for (double rare : {0.3, 0.03, 0.003}) {
      std::string text = randomText(random, randomLength(random, 200), " \n\t",
                                    notWhitespace, rare);
      ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
          text, "skipWhitespace",
          [](ZString &view) {
            int skipped = view.skipWhitespace();
            return observed(view, ZString(), skipped);
          },
          plain::skipWhitespace));
    }
  }
}

TEST_P(DifferentialWhitespace, ShortAndLongRunsFlushAgainstTheEnd) {
  // Runs about as long as the inline byte loop, and longer, both before a
  // non-blank and as the view's last bytes.
  for (int n : {1, 2, 3, 4, 5, 6, 17}) {
    std::string run;
    for (int i = 0; i < n; ++i)
      run += " \t\n"[i % 3];
    std::string text = "a";
    text.append(run).append("b").append(run);
    ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
        text, "skipWhitespace",
        [](ZString &view) {
          int skipped = view.skipWhitespace();
          return observed(view, ZString(), skipped);
        },
        plain::skipWhitespace));
  }
}

// --- find --------------------------------------------------------------------

// find with a comparator whose unparsed part is `needle`, its cursor moved
// past `skipped` bytes of its own.
void expectSameFind(const std::string &text, const std::string &needle,
                    const std::string &skipped) {
  GuardedBytes comparatorBytes(skipped + needle);
  ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
      text, "find \"" + printable(needle) + "\"",
      [&](ZString &view) {
        ZString comparator = comparatorBytes.view();
        comparator.incrementCursor(static_cast<int>(skipped.size()));
        int distance = view.find(comparator);
        return observed(view, ZString(), distance);
      },
      [&](const char *bytes, size_t length, size_t cursor) {
        return plain::find(bytes, length, cursor,
                           comparatorBytes.data() + skipped.size(),
                           needle.size());
      }));
}

// A needle taken from the text: found as it is, or changed in one byte, or
// holding a zero byte, or running past the text's end.
std::string needleFrom(Random &random, const std::string &text) {
  size_t start = below(random, text.size() + 1);
  size_t width = below(random, std::min<size_t>(text.size() - start, 40) + 1);
  std::string needle = text.substr(start, width);
  switch (below(random, 5)) {
  case 0:
    if (!needle.empty())
      needle[below(random, needle.size())] ^= 1;
    break;
  case 1: needle.insert(below(random, needle.size() + 1), 1, '\0'); break;
  case 2: needle = text.substr(start) + "a"; break;
  default: break;
  }
  return needle;
}

TEST_P(DifferentialFind, RandomNeedlesFromTheText) {
  Random random(6004);
  for (int trial = 0; trial < 150; ++trial) {
    for (double rare : {0.2, 0.01}) {
      std::string text = randomText(random, randomLength(random, 160), "ab",
                                    std::string("\0c\x80", 3), rare);
      std::string skipped(below(random, 3), 'x');
      ASSERT_NO_FATAL_FAILURE(
          expectSameFind(text, needleFrom(random, text), skipped));
    }
  }
}

TEST_P(DifferentialFind, AdversarialTexts) {
  const std::string run(700, 'a');
  struct Case {
    std::string text;
    std::string needle;
  } const cases[] = {
      {run + "b", "ab"},
      {run + "b", std::string(31, 'a') + "b"},
      {run + "b", std::string(32, 'a') + "b"},
      {run + "b", std::string(40, 'a') + "b"},
      // First and last bytes agree everywhere: every position is a candidate.
      {run + "aba", "aba"},
      {run + "a" + std::string(30, 'b') + "a",
       "a" + std::string(30, 'b') + "a"},
      {run, std::string(20, 'a') + "ba"},
      // strncmp stops at a zero byte, but the whole width must still fit.
      {std::string("xxa\0", 4), std::string("a\0b", 3)},
      {std::string("xxa\0z", 5), std::string("a\0b", 3)},
      {std::string("\0\0\0", 3), std::string("\0", 1)},
      {"abc", ""},
      {"", ""},
      {"", "a"},
      {"ab", "abc"},
  };
  for (const Case &c : cases) {
    ASSERT_NO_FATAL_FAILURE(expectSameFind(c.text, c.needle, ""));
    ASSERT_NO_FATAL_FAILURE(expectSameFind(c.text, c.needle, "zz"));
  }
}

// --- split -------------------------------------------------------------------

// Both split forms with `delimiter` (its cursor moved past `skipped` bytes
// for the view form, which compares the bytes from its start) and a limit.
void expectSameSplit(const std::string &text, const std::string &delimiter,
                     size_t skipped, size_t maxSize) {
  GuardedBytes bytes(text);
  GuardedBytes delimiterBytes(delimiter);
  for (size_t cursor : cursorsFor(text.size())) {
    for (bool viaString : {false, true}) {
      ZString view = bytes.view();
      view.setCursor(view.getData() + cursor);
      ZString separator = delimiterBytes.view();
      size_t moved = viaString ? 0 : skipped;
      separator.incrementCursor(static_cast<int>(moved));
      const std::vector<ZString> &list = viaString
                                             ? view.split(delimiter, maxSize)
                                             : view.split(separator, maxSize);
      plain::Sections got = observedSplit(view, list);
      plain::Sections want = plain::split(bytes.data(), bytes.size(), cursor,
                                          delimiterBytes.data(),
                                          delimiter.size() - moved, maxSize);
      ASSERT_EQ(want, got) << "split at \"" << printable(delimiter) << "\""
                           << (viaString ? " (string)" : "") << " skipping "
                           << moved << ", limit " << maxSize << ", over \""
                           << printable(text) << "\" from cursor " << cursor;
    }
  }
}

TEST_P(DifferentialSplit, RandomTextsDelimitersAndLimits) {
  const std::string delimiters[] = {
      ":", "::",    "a:",  ":a", std::string("\0", 1), std::string(":\0z", 3),
      "",  "ab:ab", "aaaa"};
  using brindle::detail::kDefaultSplitCuts;
  const size_t limits[] = {
      0, 1, 2, 3, 5, kDefaultSplitCuts, kDefaultSplitCuts + 1, 1000};
  Random random(6005);
  for (int trial = 0; trial < 120; ++trial) {
    for (double rare : {0.3, 0.02}) {
      std::string text = randomText(random, randomLength(random, 160), "ab",
                                    std::string(":\0", 2), rare);
      std::string delimiter =
          below(random, 3) == 0
              ? needleFrom(random, text)
              : delimiters[below(random, std::size(delimiters))];
      size_t skipped = below(random, delimiter.size() + 1);
      ASSERT_NO_FATAL_FAILURE(expectSameSplit(
          text, delimiter, skipped, limits[below(random, std::size(limits))]));
    }
  }
}

TEST_P(DifferentialSplit, DelimitersAtBothEndsAndInLongRuns) {
  const std::string colons(300, ':');
  const struct Case {
    std::string text;
    std::string delimiter;
    size_t maxSize;
  } cases[] = {
      {colons, ":", 0}, // 255 empty sections, 45 colons left
      {colons, "::", 0},
      // More cuts than one batch of sections holds.
      {colons + colons, ":", 300},
      {colons + colons, ":", 1000},
      {colons + colons, "::", 1000},
      {":" + std::string(100, 'a') + ":", ":", 0},
      {"aaaaaaa", "aa", 0}, // matches never overlap
      {"", ":", 0},
      {":", ":", 0},
      {"abc", "", 3}, // empty delimiter: empty sections at the cursor
  };
  for (const Case &c : cases)
    ASSERT_NO_FATAL_FAILURE(expectSameSplit(c.text, c.delimiter, 0, c.maxSize));
}

// --- goeol -------------------------------------------------------------------

TEST_P(DifferentialGoeol, CrLfMixesFromEachCursor) {
  Random random(6006);
  for (int trial = 0; trial < 120; ++trial) {
    for (double rare : {0.5, 0.1, 0.01}) {
      std::string text = randomText(random, randomLength(random, 200), "ab",
                                    std::string("\r\n\0\r", 4), rare);
      ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
          text, "goeol",
          [](ZString &view) { return observed(view, view.goeol()); },
          plain::goeol));
    }
  }
}

TEST_P(DifferentialGoeol, LineAfterLineToTheEnd) {
  Random random(6007);
  for (int trial = 0; trial < 100; ++trial) {
    std::string text =
        randomText(random, randomLength(random, 400), "abc", "\r\n\n\n", 0.05);
    GuardedBytes bytes(text);
    ZString view = bytes.view();
    size_t cursor = 0;
    while (!view.eod()) {
      plain::Outcome want = plain::goeol(bytes.data(), bytes.size(), cursor);
      ASSERT_EQ(want, observed(view, view.goeol()))
          << "over \"" << printable(text) << "\" from cursor " << cursor;
      cursor = want.cursor;
    }
  }
}

TEST_P(DifferentialGoeol, CrLfLinesWithStrayCarriageReturns) {
  // CR LF endings beside CR CR LF, CR x LF and a lone CR, flush against the
  // end of the view or followed by more.
  const std::string endings[] = {"\r\n", "\r\r\n", "\rx\n", "\r", "\r\r", "\n"};
  for (const auto &first : endings)
    for (const auto &second : endings)
      for (const char *tail : {"", "z"}) {
        std::string text = "ab";
        text.append(first).append("cd").append(second).append(tail);
        ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
            text, "goeol",
            [](ZString &view) { return observed(view, view.goeol()); },
            plain::goeol));
      }
}

// --- getContainer ------------------------------------------------------------

TEST_P(DifferentialContainer, NestedAndUnclosedContainers) {
  const std::string brackets("()[]{}\"\0", 8);
  Random random(6008);
  for (int trial = 0; trial < 150; ++trial) {
    for (double rare : {0.5, 0.1, 0.01}) {
      std::string text =
          brackets[below(random, 7)] +
          randomText(random, randomLength(random, 200), "ab", brackets, rare);
      ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
          text, "getContainer",
          [](ZString &view) { return observed(view, view.getContainer()); },
          plain::getContainer));
    }
  }
}

// --- asInteger ---------------------------------------------------------------

void expectSameInteger(const std::string &text) {
  GuardedBytes bytes(text);
  ZString view = bytes.view();
  ASSERT_EQ(plain::asInteger(bytes.data(), bytes.size()), view.asInteger())
      << "asInteger of \"" << printable(text) << "\"";
}

TEST(DifferentialInteger, WhitespaceSignsDigitsAndTails) {
  const std::string spaces[] = {"", " ", "\t\n", "\v\f\r ",
                                std::string("\0 ", 2)};
  const std::string signs[] = {"", "+", "-", "+-", "--", " -", "- "};
  const std::string tails[] = {
      "", "abc", " 17", ".9", "e3", std::string("\0 5", 3), "x"};
  Random random(6009);
  for (int trial = 0; trial < 3000; ++trial) {
    std::string digits =
        randomText(random, below(random, 26), "0123456789", "0", 0.3);
    ASSERT_NO_FATAL_FAILURE(
        expectSameInteger(spaces[below(random, std::size(spaces))] +
                          signs[below(random, std::size(signs))] + digits +
                          tails[below(random, std::size(tails))]));
  }
}

// Digits are read up to eight at a time: every byte value must end the
// number at every place in such a word, and the digits after it must not
// count.
TEST(DifferentialInteger, EveryByteEndsTheNumberAtEveryPlace) {
  const std::string digits = "9876543210";
  for (size_t count = 0; count <= digits.size(); ++count)
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = digits.substr(0, count);
      text += static_cast<char>(byte);
      text += "57";
      ASSERT_NO_FATAL_FAILURE(expectSameInteger(text));
    }
}

TEST(DifferentialInteger, AtAndBeyondTheBounds) {
  for (const char *text :
       {"2147483647", "2147483648", "-2147483648", "-2147483649",
        "0002147483647", "-0000002147483648", "4294967296", "-4294967296",
        "9223372036854775808", "-9223372036854775809",
        "999999999999999999999999999999", "+0", "-0", "", "-", "+"})
    ASSERT_NO_FATAL_FAILURE(expectSameInteger(text));
}

} // namespace
