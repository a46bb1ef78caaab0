// find: the table of searches from the cursor, searches after runs of every
// length that matters to the vector loops, and the sweep against the plain
// search from every cursor, at each scan level. Views and needles end flush
// with a guard page, so a read past the end of either faults.

#include "GuardedBytes.h"
#include "PlainReference.h"
#include "PrintableBytes.h"
#include "RandomText.h"
#include "ReferenceSweep.h"
#include "ScanLevelSweep.h"
#include "ViewExamples.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

using brindle::ZString;
using namespace std::string_literals;

namespace {

BRINDLE_SCAN_LEVEL_SUITE(ZStringFind);
BRINDLE_SCAN_LEVEL_SUITE(DifferentialFind);

} // namespace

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

TEST_P(ZStringFind, OverRunsOfEveryLength) {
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

// --- Against the plain search -----------------------------------------------

namespace {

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

} // namespace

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

// Text that meets the needle's first byte every other byte leaves the search
// led by memchr within a few bytes, and the search returns to memchr after
// each dense stretch; a match at every offset over the first stretches,
// some across their ends, is found where it starts.
TEST_P(DifferentialFind, MatchesAcrossDenseStretches) {
  const size_t kOffsets = 13000;
  for (size_t n : {2, 3, 5, 40}) {
    const std::string needle = "a" + std::string(n - 2, 'c') + "z";
    GuardedBytes comparator(needle);
    const std::string filler = cycle("ab", kOffsets + n);
    std::string text = filler;
    for (size_t at = 0; at < kOffsets; ++at) {
      text.replace(at, n, needle);
      ZString view(text.data(), text.size());
      ASSERT_EQ(view.find(comparator.view()), static_cast<int>(at))
          << "needle of " << n << " bytes at " << at;
      text.replace(at, n, filler, at, n);
    }
  }
}
