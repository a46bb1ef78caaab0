// Cursor movement, tokens and scans. Every view under test ends exactly at an
// inaccessible page (GuardedBytes), so a read past its end faults.

#include "GuardedBytes.h"
#include "PlainReference.h"
#include "PrintableBytes.h"
#include "ScanLevelSweep.h"
#include <brindle/Exception.h>
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using brindle::ZString;
using namespace std::string_literals;

namespace {

// Scans start at the view's start, and again after bytes that would change
// the result of any scan that looks before the cursor. The trailing CR would
// lengthen a run of CRs at the cursor.
const std::string kPrefixes[] = {"", "MXab\0\"([{ \t\n\r"s};

// `prefix + text` flush against a guard page, the cursor after the prefix.
struct Scan {
  Scan(const std::string &prefix, const std::string &text)
      : bytes(prefix + text), view(bytes.view()) {
    view.incrementCursor(static_cast<int>(prefix.size()));
    start = view.getCursor();
  }
  // How far the cursor has moved since the scan began.
  ptrdiff_t moved() { return view.getCursor() - start; }

  GuardedBytes bytes;
  ZString view;
  char *start;
};

// The piece starts at `at` and holds exactly `expected`.
testing::AssertionResult isPieceAt(ZString piece, const char *at,
                                   const std::string &expected) {
  if (piece.getData() != at)
    return testing::AssertionFailure()
           << "piece starts " << (piece.getData() - at) << " bytes off";
  if (piece.str() != expected)
    return testing::AssertionFailure()
           << "piece is \"" << printable(piece.str()) << "\", expected \""
           << printable(expected) << "\"";
  return testing::AssertionSuccess();
}

// The default-constructed view: "nothing found".
testing::AssertionResult isNothing(ZString piece) {
  if (piece.getData() != nullptr || piece.getLength() != 0)
    return testing::AssertionFailure()
           << "expected ZString(), got \"" << printable(piece.str()) << "\"";
  return testing::AssertionSuccess();
}

// Outside the tests that choose one, the scans run at the level chosen at
// start-up: the widest, or a lower one that BRINDLE_SCAN_LEVEL names (the
// test ScanLevelFromEnvironment runs this with the variable set).
TEST(ZStringScanLevel, StartsAtTheWidestOrTheOneTheEnvironmentNames) {
  using namespace brindle::detail;
  ScanLevel expected = widestScanLevel();
  const char *named = std::getenv("BRINDLE_SCAN_LEVEL");
  for (ScanLevel level : supportedScanLevels())
    if (named && scanLevelName(level) == std::string(named))
      expected = level;
  EXPECT_EQ(currentScanLevel(), expected);
}

BRINDLE_SCAN_LEVEL_SUITE(ZStringToken);
BRINDLE_SCAN_LEVEL_SUITE(ZStringWhitespace);
BRINDLE_SCAN_LEVEL_SUITE(ZStringFind);
BRINDLE_SCAN_LEVEL_SUITE(ZStringGoeol);
BRINDLE_SCAN_LEVEL_SUITE(ZStringContainer);
BRINDLE_SCAN_LEVEL_SUITE(ZStringScan);

// --- Cursor movement ---------------------------------------------------------

TEST(ZStringCursor, IncrementCursorStopsAtBothEnds) {
  const struct Case {
    std::string text;
    int from;
    int count;
    int moved;
  } cases[] = {
      {"abc", 0, 10, 3},
      {"abcdefg", 5, -2, -2},
      {"abc", 1, 0, 0},
      {"abc", 3, 1, 0},
      // Further back than the parsed part: stops at data.
      {"abc", 2, -5, -2},
      {"abc", 1, INT_MAX, 2},
      {"abc", 1, INT_MIN, -1},
      {"", 0, 1, 0},
      {"", 0, -1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text + " from " + std::to_string(c.from) + " by " +
                 std::to_string(c.count));
    GuardedBytes bytes(c.text);
    ZString view = bytes.view();
    view.incrementCursor(c.from);
    EXPECT_EQ(view.incrementCursor(c.count), c.moved);
    EXPECT_EQ(view.getCursor(), bytes.data() + c.from + c.moved);
  }
}

TEST(ZStringCursor, NextCharAndEodAtTheEnd) {
  GuardedBytes bytes(std::string("ab"));
  ZString view = bytes.view();
  EXPECT_FALSE(view.eod());
  view.nextChar();
  view.nextChar();
  EXPECT_TRUE(view.eod());
  view.nextChar();
  EXPECT_EQ(view.getCursor(), bytes.data() + 2);
}

TEST(ZStringCursor, CharAtIsZeroOutsideTheView) {
  const struct Case {
    std::string text;
    int from;
    int index;
    char expected;
  } cases[] = {
      {"abc", 1, 0, 'b'},        {"abc", 1, 1, 'c'},
      {"abc", 1, -1, 'a'},       {"abc", 1, 2, '\0'}, // the end of the view
      {"abc", 1, -2, '\0'},                           // one byte before data
      {"abc", 3, 0, '\0'},       {"abc", 0, INT_MAX, '\0'},
      {"abc", 3, INT_MIN, '\0'}, {"", 0, 0, '\0'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.from) + " + " +
                 std::to_string(c.index));
    GuardedBytes bytes(c.text);
    ZString view = bytes.view();
    view.incrementCursor(c.from);
    EXPECT_EQ(view.charAt(c.index), c.expected);
    EXPECT_EQ(view.getCursor(), bytes.data() + c.from);
  }
}

TEST(ZStringCursor, SetCursorAcceptsBothBoundsOnly) {
  // The view is the middle of its buffer, so one byte outside either bound is
  // still a pointer into the buffer.
  GuardedBytes bytes(std::string("-abc-"));
  char *data = bytes.data() + 1;
  const struct Case {
    ptrdiff_t offset;
    bool accepted;
  } cases[] = {{0, true}, {3, true}, {-1, false}, {4, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.offset);
    ZString view(data, 3);
    view.incrementCursor(1);
    if (c.accepted) {
      view.setCursor(data + c.offset);
      EXPECT_EQ(view.getCursor(), data + c.offset);
      EXPECT_EQ(view.eod(), c.offset == 3);
      continue;
    }
    try {
      view.setCursor(data + c.offset);
      ADD_FAILURE() << "no exception";
    } catch (const brindle::Exception &e) {
      EXPECT_EQ(e.text, "Cursor out of range on setCursor.");
    }
    EXPECT_EQ(view.getCursor(), data + 1);
  }
}

// --- Saved cursors -----------------------------------------------------------

TEST(ZStringStack, PopRestoresInReverseOrder) {
  GuardedBytes bytes(std::string("key = value\n"));
  ZString view = bytes.view();
  view.push();
  (void)view.getTokenExclude(" ");
  view.push();
  view.skipWhitespace();
  EXPECT_TRUE(view.ifNext("="));
  (void)view.goeol();
  view.pop();
  EXPECT_EQ(view.getCursor(), bytes.data() + 3);
  view.pop();
  EXPECT_EQ(view.getCursor(), bytes.data());
}

TEST(ZStringStack, PopOnEmptyStackLeavesCursor) {
  GuardedBytes bytes(std::string("abc"));
  ZString view = bytes.view();
  view.incrementCursor(2);
  view.pop();
  EXPECT_EQ(view.getCursor(), bytes.data() + 2);
  view.push();
  view.pop();
  view.pop(); // the one saved cursor is gone already
  EXPECT_EQ(view.getCursor(), bytes.data() + 2);
}

TEST(ZStringStack, PopClampsSavedCursorIntoTheView) {
  GuardedBytes bytes(std::string("abcdef\r\n"));
  char *data = bytes.data();

  ZString reaimed = bytes.view();
  reaimed.incrementCursor(7);
  reaimed.push();
  reaimed.setZString(ZString(data + 2, 3)); // "cde"
  reaimed.pop();
  EXPECT_EQ(reaimed.getCursor(), data + 5) << "after the end: clamped to it";

  ZString shifted = bytes.view();
  shifted.push();
  shifted.setZString(ZString(data + 2, 3));
  shifted.pop();
  EXPECT_EQ(shifted.getCursor(), data + 2) << "before data: clamped to data";

  ZString trimmed = bytes.view();
  trimmed.incrementCursor(8);
  trimmed.push();
  EXPECT_TRUE(trimmed.ifCRLF());
  trimmed.reset();
  trimmed.pop();
  EXPECT_EQ(trimmed.getCursor(), data + 6) << "cut off by ifCRLF";
}

// --- Tokens and whitespace ---------------------------------------------------

TEST_P(ZStringToken, StopsAtTheFirstByteOutsideTheRun) {
  enum Op { Include, Exclude, ExcludeString };
  const struct Case {
    Op op;
    std::string set;
    std::string text;
    std::string token; // the cursor ends right after it
  } cases[] = {
      {Include, "0123456789", "123abc", "123"},
      {Include, "0123456789", "abc", ""},
      {Include, "0123456789", "2024", "2024"},
      {Include, "0123456789", "", ""},
      {Include, "", "abc", ""},
      {Include, "a", "aa\0a"s, "aa"}, // a zero byte is never a member
      {Include, "\xe9", "\xe9\xe9z", "\xe9\xe9"}, // bytes above 127
      {Exclude, " ", "abc", "abc"},
      {Exclude, "(", "test(this", "test"},
      {Exclude, "(", "(abc", ""},
      {Exclude, ",;", "ab;c,d", "ab"},
      {Exclude, "", "abc", "abc"},
      {Exclude, " ", "", ""},
      {Exclude, " ", "a\0b c"s, "a\0b"s}, // so a zero byte never ends it
      {Exclude, "\xe9", "ab\xe9z", "ab"},
      {ExcludeString, " (", "ab(c d", "ab"},
      {ExcludeString, " \0("s, "ab(c d", "ab(c"}, // '(' follows the zero byte
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE("set \"" + printable(c.set) + "\" over \"" +
                   printable(c.text) + "\" after \"" + printable(prefix) +
                   "\"");
      Scan scan(prefix, c.text);
      ZString &view = scan.view;
      ZString token = c.op == Include   ? view.getTokenInclude(c.set.c_str())
                      : c.op == Exclude ? view.getTokenExclude(c.set.c_str())
                                        : view.getTokenExclude(c.set);
      EXPECT_TRUE(isPieceAt(token, scan.start, c.token));
      EXPECT_EQ(scan.moved(), static_cast<ptrdiff_t>(c.token.size()));
    }
  }
}

TEST_P(ZStringWhitespace, SkipsBlankLfAndTabOnly) {
  const struct Case {
    std::string text;
    int skipped;
  } cases[] = {
      {"  \t\nabc", 4}, {"   ", 3},   {"\r\nabc", 0}, // CR is not whitespace
      {"\v\f", 0},      {" \0 "s, 1}, {"", 0},
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE(printable(c.text) + " after " + printable(prefix));
      Scan scan(prefix, c.text);
      EXPECT_EQ(scan.view.skipWhitespace(), c.skipped);
      EXPECT_EQ(scan.moved(), c.skipped);
    }
  }
}

// --- Literal tests -----------------------------------------------------------

TEST(ZStringIfNext, CStringConsumedOnlyOnMatch) {
  const struct Case {
    std::string text;
    const char *value;
    bool matches;
  } cases[] = {
      {"abc", "ab", true},
      // A match may end at the end of the view.
      {"abc", "abc", true},
      {"abc", "", true},
      {"", "", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {"", "a", false},
      {"a\0b"s, "a", true},
      {"\0b"s, "b", false},
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE(printable(c.text) + " next " + c.value + " after " +
                   printable(prefix));
      Scan scan(prefix, c.text);
      EXPECT_EQ(scan.view.ifNext(c.value), c.matches);
      EXPECT_EQ(scan.moved(),
                c.matches ? static_cast<ptrdiff_t>(std::strlen(c.value)) : 0);
    }
  }
}

TEST(ZStringIfNext, ViewComparesItsUnparsedPartAsStrncmp) {
  const struct Case {
    std::string text;
    std::string value;
    int valueCursor;
    bool matches;
  } cases[] = {
      {"abc", "ab", 0, true},
      {"abc", "xab", 1, true}, // only the value's unparsed part counts
      {"abc", "ab", 2, true},  // nothing left to compare: matches at once
      {"abc", "abd", 0, false},
      {"abc", "abcd", 0, false},
      {"a\0x"s, "a\0y"s, 0, true}, // both hold a zero byte: equal from there
      {"ab", "a\0"s, 0, false},
      {"a", "a\0"s, 0, false}, // the length test comes first
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE(printable(c.text) + " next " + printable(c.value) +
                   " from " + std::to_string(c.valueCursor) + " after " +
                   printable(prefix));
      Scan scan(prefix, c.text);
      GuardedBytes valueBytes(c.value);
      ZString value = valueBytes.view();
      value.incrementCursor(c.valueCursor);
      EXPECT_EQ(scan.view.ifNext(value), c.matches);
      EXPECT_EQ(scan.moved(),
                c.matches ? static_cast<ptrdiff_t>(value.getLength()) : 0);
      EXPECT_EQ(value.getCursor(), valueBytes.data() + c.valueCursor);
    }
  }
}

TEST(ZStringIfNext, NeverMatchesBytesPastTheEnd) {
  // The view is the first byte of "ab": the 'b' that follows it is no part.
  GuardedBytes bytes(std::string("ab"));
  ZString view(bytes.data(), 1);
  EXPECT_FALSE(view.ifNext("ab"));
  ZString whole = bytes.view();
  EXPECT_FALSE(view.ifNext(whole));
  EXPECT_EQ(view.find(whole), 0);
  EXPECT_EQ(view.getCursor(), bytes.data());
}

TEST(ZStringIfEqualsCount, MovesBothCursorsPastTheCommonRun) {
  const struct Case {
    std::string text;
    std::string comparator;
    int count;
  } cases[] = {
      {"abcd", "abxy", 2},
      {"abc", "ab", 2},
      {"ab", "abc", 2},
      {"abc", "abc", 3},
      {"x", "y", 0},
      {"", "abc", 0},
      {"abc", "", 0},
      // Zero bytes are ordinary here.
      {"a\0b"s, "a\0c"s, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(printable(c.text) + " with " + printable(c.comparator));
    GuardedBytes bytes(c.text);
    GuardedBytes comparatorBytes(c.comparator);
    ZString view = bytes.view();
    ZString comparator = comparatorBytes.view();
    EXPECT_EQ(view.ifEqualsCount(comparator), c.count);
    EXPECT_EQ(view.getCursor(), bytes.data() + c.count);
    EXPECT_EQ(comparator.getCursor(), comparatorBytes.data() + c.count);
  }
}

// --- Search ------------------------------------------------------------------

TEST_P(ZStringFind, DistanceToFirstMatchOrZero) {
  const struct Case {
    std::string text;
    std::string needle;
    int needleCursor;
    int distance; // the cursor ends this far on
  } cases[] = {
      {"this is a test string for MX 250xyzabc", "MX", 0, 26},
      {"abc", "a", 0, 0}, // at the cursor
      {"abc", "x", 0, 0}, // absent: the same answer
      {"abc", "c", 0, 2}, // ending at the end of the view
      {"abc", "bc", 0, 1},
      {"abc", "cd", 0, 0}, // would run past the end
      {"abc", "", 0, 0},
      {"", "a", 0, 0},
      {"", "", 0, 0},
      {"aab", "ab", 0, 1},
      {"abababc", "ababc", 0, 2},
      {"abc", "zzbc", 2, 1},   // seeks the needle's unparsed part, "bc"
      {"abc", "xbc", 3, 0},    // its unparsed part is empty
      {"a\0bMX"s, "MX", 0, 3}, // a zero byte in the view is passed over
      {"ab\0c"s, "\0"s, 0, 2},
      {"ab\0z"s, "b\0q"s, 0, 1}, // bytes after a shared zero byte don't count
      {"ab\0"s, "b\0q"s, 0, 0},  // but the needle's whole length must fit
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE(printable(c.text) + " find " + printable(c.needle) +
                   " from " + std::to_string(c.needleCursor) + " after " +
                   printable(prefix));
      Scan scan(prefix, c.text);
      GuardedBytes needleBytes(c.needle);
      ZString needle = needleBytes.view();
      needle.incrementCursor(c.needleCursor);
      EXPECT_EQ(scan.view.find(needle), c.distance);
      EXPECT_EQ(scan.moved(), c.distance);
      EXPECT_EQ(needle.getCursor(), needleBytes.data() + c.needleCursor);
    }
  }
}

TEST_P(ZStringFind, LeavesTheMatchUnparsed) {
  GuardedBytes bytes(std::string("this is a test string for MX 250xyzabc"));
  ZString view = bytes.view();
  EXPECT_EQ(view.find(ZString("MX")), 26);
  EXPECT_EQ(view.unparsed().str(), "MX 250xyzabc");
}

// --- Blocks, lines and containers --------------------------------------------

TEST(ZStringReadBlock, AtMostTheUnparsedPart) {
  const struct Case {
    std::string text;
    size_t size;
    std::string block; // the cursor ends right after it
  } cases[] = {
      {"abcdef", 3, "abc"},
      {"abcdef", 0, ""},
      {"abcdef", 6, "abcdef"},
      {"abcdef", 7, "abcdef"}, // beyond the unparsed part: what there is
      {"abcdef", SIZE_MAX, "abcdef"},
      {"", 1, ""},
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE(c.text + " block " + std::to_string(c.size) + " after " +
                   printable(prefix));
      Scan scan(prefix, c.text);
      EXPECT_TRUE(isPieceAt(scan.view.readBlock(c.size), scan.start, c.block));
      EXPECT_EQ(scan.moved(), static_cast<ptrdiff_t>(c.block.size()));
    }
  }
}

struct GoeolCase {
  std::string text;
  std::string line;
  int cursor; // where the cursor ends
};

const GoeolCase kGoeolCases[] = {
    {"abc\r\nxyz", "abc", 5},
    {"abc\nxyz", "abc", 4},
    {"\nxyz", "", 1},
    {"abc", "abc", 3},
    {"", "", 0},
    {"a\n\r\n", "a", 2},
    {"ab\rcd\nef", "ab", 6},   // cut at the CR, consumed up to the LF
    {"a\rb\rc\nd", "a\rb", 6}, // cut at the last CR met
    {"a\rb", "a", 3},          // no LF: still cut at the CR
    {"abc\r", "abc", 4},
    {"\r", "", 1},
    {"\r\n", "", 2},
    {"ab\r\rc\nd", "ab", 6}, // the second CR is passed over untested
    {"ab\r\r", "ab", 4},
    {"ab\r\r\r", "ab\r\r", 5}, // in a run only every other CR is met
    {"ab\r\r\r\nx", "ab\r\r", 6},
    {"ab\r\r\r\r\nx", "ab\r\r", 7},
    {"\r\r\n", "", 3},
    {"\r\rx\r\n", "\r\rx", 5}, // the last run of CRs decides
};

TEST_P(ZStringGoeol, LineEndsAndCarriageReturns) {
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : kGoeolCases) {
      SCOPED_TRACE(printable(c.text) + " after " + printable(prefix));
      Scan scan(prefix, c.text);
      EXPECT_TRUE(isPieceAt(scan.view.goeol(), scan.start, c.line));
      EXPECT_EQ(scan.moved(), c.cursor);
    }
  }
}

TEST_P(ZStringGoeol, ReadsLineAfterLine) {
  GuardedBytes bytes(std::string("one\r\ntwo\nthree"));
  ZString view = bytes.view();
  EXPECT_EQ(view.goeol().str(), "one");
  EXPECT_EQ(view.goeol().str(), "two");
  EXPECT_EQ(view.goeol().str(), "three");
  EXPECT_TRUE(view.eod());
  EXPECT_TRUE(isPieceAt(view.goeol(), bytes.data() + bytes.size(), ""));
}

// Every string of up to 6 bytes over a, CR and LF, from every cursor.
std::vector<std::string> allShortLines() {
  std::vector<std::string> all{""};
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].size() < 6)
      for (char ch : {'a', '\r', '\n'})
        all.push_back(all[i] + ch);
  return all;
}

TEST_P(ZStringGoeol, MatchesByteWiseStepsOnAllShortInputs) {
  for (const auto &text : allShortLines()) {
    GuardedBytes bytes(text);
    for (size_t from = 0; from <= text.size(); ++from) {
      SCOPED_TRACE(printable(text) + " from " + std::to_string(from));
      plain::Outcome expected = plain::goeol(bytes.data(), bytes.size(), from);
      ZString view = bytes.view();
      view.incrementCursor(static_cast<int>(from));
      ZString line = view.goeol();
      ASSERT_TRUE(isPieceAt(line, bytes.data() + from,
                            text.substr(from, expected.piece->length)));
      ASSERT_EQ(view.getCursor(), bytes.data() + expected.cursor);
    }
  }
}

TEST(ZStringIfCRLF, TrimsOneLfThenOneCr) {
  const struct Case {
    std::string text;
    int cursor; // before the call
    bool trimmed;
    std::string rest;
    int cursorAfter;
  } cases[] = {
      {"abc\r\n", 0, true, "abc", 0},
      {"abc\n", 0, true, "abc", 0},
      {"abc\r", 0, true, "abc", 0},
      {"abc\n\n", 0, true, "abc\n", 0},
      {"abc\n\r", 0, true, "abc\n", 0}, // only the CR goes
      {"abc", 0, false, "abc", 0},
      {"", 0, false, "", 0},
      {"\n", 0, true, "", 0},
      {"\r\n", 0, true, "", 0},
      {"\r\r\n", 0, true, "\r", 0},
      {"abc\r\n", 5, true, "abc", 3}, // cursor at the old end: the new end
      {"abc\r\n", 4, true, "abc", 3},
      {"abc\r\n", 2, true, "abc", 2},
      {"abc", 3, false, "abc", 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(printable(c.text) + " cursor " + std::to_string(c.cursor));
    GuardedBytes bytes(c.text);
    ZString view = bytes.view();
    view.incrementCursor(c.cursor);
    EXPECT_EQ(view.ifCRLF(), c.trimmed);
    EXPECT_TRUE(isPieceAt(view, bytes.data(), c.rest));
    EXPECT_EQ(view.getCursor(), bytes.data() + c.cursorAfter);
  }
}

TEST_P(ZStringContainer, NestingQuotesAndMixedBrackets) {
  const struct Case {
    std::string text;
    std::optional<std::string> container; // none: ZString()
    int cursor;                           // where the cursor ends
  } cases[] = {
      {"(a(b)c)rest", "(a(b)c)", 7},
      {"{a{b}c}d", "{a{b}c}", 7},
      {"[a]", "[a]", 3},
      {"()", "()", 2},
      {"\"ab\"cd\"", "\"ab\"", 4}, // quotes never nest
      {"\"\"", "\"\"", 2},
      {"([)]", "([)", 3}, // only its own opening byte nests
      {"{[}]", "{[}", 3},
      {"\"a(b\"", "\"a(b\"", 5}, // brackets inside quotes are plain bytes
      {"(a\0b)x"s, "(a\0b)"s, 5},
      {"(\"(\")", std::nullopt, 5}, // and quotes inside brackets, too
      {"(abc", std::nullopt, 4},    // unclosed: consumed to the end
      {"((a)", std::nullopt, 4},
      {"\"", std::nullopt, 1},
      {"abc", std::nullopt, 0}, // no opener: the cursor stays
      {")abc", std::nullopt, 0},
      {"<a>", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE(printable(c.text) + " after " + printable(prefix));
      Scan scan(prefix, c.text);
      ZString container = scan.view.getContainer();
      if (c.container)
        EXPECT_TRUE(isPieceAt(container, scan.start, *c.container));
      else
        EXPECT_TRUE(isNothing(container));
      EXPECT_EQ(scan.moved(), c.cursor);
    }
  }
}

TEST_P(ZStringContainer, AfterATokenLeavesTheTail) {
  GuardedBytes bytes(
      std::string("test(this is a container (with a nesting))012345"));
  ZString view = bytes.view();
  EXPECT_EQ(view.getTokenExclude("(").str(), "test");
  ZString container = view.getContainer();
  EXPECT_EQ(container.getLength(), 38u);
  EXPECT_EQ(container.str(), "(this is a container (with a nesting))");
  EXPECT_EQ(view.unparsed().str(), "012345");
}

// --- Scans over awkward extents ----------------------------------------------

TEST_P(ZStringScan, DefaultViewYieldsNothing) {
  ZString view;
  EXPECT_TRUE(view.eod());
  EXPECT_EQ(view.incrementCursor(1), 0);
  EXPECT_EQ(view.incrementCursor(-1), 0);
  view.nextChar();
  EXPECT_EQ(view.charAt(0), '\0');
  EXPECT_EQ(view.getTokenInclude("a").getLength(), 0u);
  EXPECT_EQ(view.getTokenExclude("a").getLength(), 0u);
  EXPECT_EQ(view.skipWhitespace(), 0);
  EXPECT_FALSE(view.ifNext("a"));
  EXPECT_TRUE(view.ifNext(""));
  ZString other;
  EXPECT_EQ(view.ifEqualsCount(other), 0);
  EXPECT_EQ(view.find(ZString("a")), 0);
  EXPECT_EQ(view.readBlock(1).getLength(), 0u);
  EXPECT_EQ(view.goeol().getLength(), 0u);
  EXPECT_FALSE(view.ifCRLF());
  EXPECT_TRUE(isNothing(view.getContainer()));
  EXPECT_EQ(view.getCursor(), nullptr);
}

// Lengths 0 to 72 cover every tail of scans that work 16 or 32 bytes at a
// time; 5000 crosses a page.
std::vector<size_t> runLengths() {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 72; ++n)
    lengths.push_back(n);
  lengths.push_back(5000);
  return lengths;
}

// `n` bytes repeating `pattern`.
std::string cycle(const std::string &pattern, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i)
    out += pattern[i % pattern.size()];
  return out;
}

TEST_P(ZStringScan, TokensOverRunsOfEveryLength) {
  const std::string high = "a~\x80\xe9\xff";
  struct Run {
    bool include;
    std::string set;
    std::string pattern; // the token: n bytes repeating this
    std::string tail;    // then the byte that ends it, if any, and more
  } const runs[] = {
      {true, "x" + high, high, ""},
      {true, "x" + high, high, "\xfe"}, // a high byte that is no member
      {true, "x" + high, high, "\0"s},
      {true, "a", "a", "\x80"},      // no high member at all
      {true, "\x80", "\x80", "\0"s}, // differs from the member by its top bit
      {false, "b", high + '\0', ""},
      {false, "b", high + '\0', "b"},
      {false, "xb\xfe", high + '\0', "\xfe"},
      // Over plain runs a vector test that misses the ending member has no
      // earlier stop that would hand the rest to the byte-wise test; the
      // text goes on after the ending member.
      {false, "xb\xfe", "a", "\xfe\xff"},
      {false, "\x80", "a", "\x80\xff"},
      {false, "xb", "a", "b\xff"},
  };
  for (size_t n : runLengths()) {
    for (const auto &r : runs) {
      SCOPED_TRACE(std::to_string(n) + " of \"" + printable(r.pattern) +
                   "\" then \"" + printable(r.tail) + "\", set \"" +
                   printable(r.set) + "\"");
      Scan scan("", cycle(r.pattern, n) + r.tail);
      ZString token = r.include ? scan.view.getTokenInclude(r.set.c_str())
                                : scan.view.getTokenExclude(r.set.c_str());
      EXPECT_EQ(token.getLength(), n);
      EXPECT_EQ(scan.moved(), static_cast<ptrdiff_t>(n));
    }
    for (const std::string &tail : {""s, "\r"s, "x"s}) {
      Scan blanks("", cycle(" \t\n", n) + tail);
      EXPECT_EQ(blanks.view.skipWhitespace(), static_cast<int>(n));
    }
  }
}

TEST_P(ZStringScan, LinesAndContainersOverRunsOfEveryLength) {
  for (size_t n : runLengths()) {
    SCOPED_TRACE(n);
    const std::string run = cycle("ab\0\xe9"s, n);
    const auto count = static_cast<ptrdiff_t>(n);
    const struct Ending {
      std::string after;
      ptrdiff_t consumed;
    } endings[] = {{"", 0}, {"\nz", 1}, {"\r\nz", 2}, {"\rz", 2}};
    for (const auto &e : endings) {
      SCOPED_TRACE(printable(e.after));
      Scan line("", run + e.after);
      EXPECT_TRUE(isPieceAt(line.view.goeol(), line.start, run));
      EXPECT_EQ(line.moved(), count + e.consumed);
    }
    Scan closed("", "(" + run + ")z");
    EXPECT_EQ(closed.view.getContainer().getLength(), n + 2);
    EXPECT_EQ(closed.moved(), count + 2);
    Scan unclosed("", "(" + run);
    EXPECT_TRUE(isNothing(unclosed.view.getContainer()));
    EXPECT_EQ(unclosed.moved(), count + 1);
  }
}

TEST_P(ZStringScan, FindOverRunsOfEveryLength) {
  const std::string longNeedle = std::string(40, 'c') + "d";
  struct Search {
    std::string pattern; // n bytes repeating this come first
    std::string after;
    std::string needle;
    bool found; // at n; else 0
  } const searches[] = {
      {"a\0"s, "b", "b", true},
      {"a\0"s, "bc", "bc", true},
      {"a\0"s, "b", "bc", false},
      {"a", "b\0q"s, "b\0z"s, true}, // equal up to the shared zero byte
      {"a", "b\0"s, "b\0z"s, false}, // but the needle's length must fit
      {"c", longNeedle, longNeedle, true},
      {"a", longNeedle.substr(1), longNeedle, false},
      {"bac", "bxc", "bxc", true}, // every b..c is a near miss
  };
  for (size_t n : runLengths()) {
    for (const auto &s : searches) {
      SCOPED_TRACE(std::to_string(n) + " of \"" + printable(s.pattern) +
                   "\" then \"" + printable(s.after) + "\"");
      Scan scan("", cycle(s.pattern, n) + s.after);
      GuardedBytes needle(s.needle);
      const int expected = s.found ? static_cast<int>(n) : 0;
      EXPECT_EQ(scan.view.find(needle.view()), expected);
      EXPECT_EQ(scan.moved(), expected);
    }
  }
}

} // namespace
