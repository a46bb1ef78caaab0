// split: the table of cuts at a delimiter up to a limit, where sections
// point and how long they last, and the sweep against the plain split from
// every cursor and over one view split again and again, at each scan level.
// Views and delimiters end flush with a guard page, so a read past the end
// of either faults.

#include "GuardedBytes.h"
#include "PlainReference.h"
#include "PrintableBytes.h"
#include "ReferenceSweep.h"
#include "ScanLevelSweep.h"
#include "ViewExamples.h"
#include "scan/SplitLimits.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using brindle::ZString;
using namespace std::string_literals;

namespace {

struct SplitCase {
  std::string text;
  std::string delimiter;
  size_t maxSize;
  std::vector<std::string> sections;
};

const SplitCase splitCases[] = {
    {"11111:22222:33333:44444", ":", 1, {"11111", "22222:33333:44444"}},
    {"11111:22222:33333:44444", ":", 2, {"11111", "22222", "33333:44444"}},
    {"11111:22222:33333:44444", ":", 0, {"11111", "22222", "33333", "44444"}},
    {"abc", ":", 0, {"abc"}},
    {"", ":", 0, {""}},
    {"", "", 3, {""}}, // the empty view is one empty section, whatever else
    {":", ":", 0, {"", ""}},
    {":a:", ":", 0, {"", "a", ""}},
    {"a::b", ":", 0, {"a", "", "b"}},
    {"a:", ":", 0, {"a", ""}},
    {"abc", "", 3, {"", "", "", "abc"}}, // an empty delimiter never advances
    {"ab--cd", "--", 0, {"ab", "cd"}},
    {"ab--c", "--", 0, {"ab", "c"}},
    {"a", "--", 0, {"a"}},
    {"a-", "--", 0, {"a-"}},
    {"---", "--", 0, {"", "-"}}, // matches do not overlap
    {"a\0b"s, "\0"s, 0, {"a", "b"}},
    // strncmp stops at the zero byte both hold, so the byte after it is
    // not compared, yet the cut still swallows the delimiter's full width.
    {"ax\0zb"s, "x\0y"s, 0, {"a", "b"}},
    // Three bytes must remain for a match, even though strncmp would stop
    // at the zero byte after two.
    {"ax\0"s, "x\0y"s, 0, {"ax\0"s}},
};

} // namespace

TEST(ZStringSplit, CutsAtTheDelimiterUpToTheLimit) {
  for (const SplitCase &c : splitCases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " at " +
                 testing::PrintToString(c.delimiter) + " limit " +
                 std::to_string(c.maxSize));
    GuardedBytes bytes(c.text), delimiterBytes(c.delimiter);
    ZString view = bytes.view(), delimiter = delimiterBytes.view();
    auto &sections = view.split(delimiter, c.maxSize);
    EXPECT_EQ(&sections, &view.getList());
    EXPECT_EQ(texts(sections), c.sections);
    EXPECT_EQ(view.getCursor(), view.getData());
  }
}

TEST(ZStringSplit, BytesBeforeTheCursorBelongToNoSection) {
  for (const SplitCase &c : splitCases) {
    // A cursor at the end of a non-empty view is not the empty view.
    if (c.text.empty())
      continue;
    // The prefix holds the delimiter, which must not be cut at.
    std::string prefix = c.delimiter + "#";
    SCOPED_TRACE(testing::PrintToString(prefix + c.text) + " at " +
                 testing::PrintToString(c.delimiter));
    GuardedBytes bytes(prefix + c.text);
    ZString view = bytes.view();
    view.incrementCursor(static_cast<int>(prefix.size()));
    EXPECT_EQ(texts(view.split(c.delimiter, c.maxSize)), c.sections);
    EXPECT_EQ(view.getCursor(), view.getData());
    EXPECT_EQ(view.getLength(), prefix.size() + c.text.size());
  }
}

TEST(ZStringSplit, CursorAtTheEndOfANonEmptyView) {
  struct Case {
    std::string delimiter;
    size_t maxSize;
    std::vector<std::string> sections;
  };
  const Case cases[] = {
      {":", 0, {""}},
      {"--", 0, {""}},
      {"", 2, {"", "", ""}}, // the empty delimiter still matches at the end
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.delimiter));
    GuardedBytes bytes(std::string("abc"));
    ZString view = bytes.view();
    view.incrementCursor(3);
    EXPECT_EQ(texts(view.split(c.delimiter, c.maxSize)), c.sections);
    EXPECT_EQ(view.getLength(), 3u);
  }
}

TEST(ZStringSplit, SectionsPointIntoTheViewedBytes) {
  char bytes[] = "11111:22222:33333:44444";
  ZString record(bytes);
  record.incrementCursor(6);
  auto &sections = record.split(std::string(":"), 0);
  ASSERT_EQ(sections.size(), 3u);
  for (size_t i = 0; i < sections.size(); ++i) {
    EXPECT_EQ(sections[i].getData(), bytes + 6 * (i + 1));
    EXPECT_EQ(sections[i].getCursor(), sections[i].getData());
    EXPECT_EQ(sections[i].getLength(), 5u);
    EXPECT_EQ(&record[static_cast<int>(i)], &sections[i]);
  }
  EXPECT_EQ(record.getLength(), 23u);
}

TEST(ZStringSplit, LimitZeroMeans255Cuts) {
  struct Case {
    size_t maxSize;
    size_t sections;
    size_t lastLength;
  };
  const Case cases[] = {
      {0, 256, 45}, // not unlimited: 45 delimiters remain uncut
      {255, 256, 45}, {299, 300, 1}, {300, 301, 0}, {1000, 301, 0},
  };
  GuardedBytes bytes(std::string(300, ':'));
  ZString view = bytes.view();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.maxSize);
    auto &sections = view.split(std::string(":"), c.maxSize);
    ASSERT_EQ(sections.size(), c.sections);
    for (size_t i = 0; i + 1 < sections.size(); ++i)
      EXPECT_EQ(sections[i].getLength(), 0u) << "section " << i;
    EXPECT_EQ(sections.back().str(), std::string(c.lastLength, ':'));
  }
}

TEST(ZStringSplit, SecondSplitReplacesTheFirst) {
  ZString record("11111:22222:33333:44444");
  record.split(std::string(":"), 0);
  record.split(std::string("3:"), 0);
  EXPECT_EQ(texts(record.getList()),
            (std::vector<std::string>{"11111:22222:3333", "44444"}));
}

TEST(ZStringSplit, SectionsOutliveAStandardStringDelimiter) {
  const std::string delimiter(40, '-'); // on the heap, so ASan sees its end
  std::string text = "left" + delimiter + "right";
  ZString view(text);
  {
    // A copy of its own, destroyed before the sections are read.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    std::string gone = delimiter;
    view.split(gone, 0);
  }
  ASSERT_EQ(view.getList().size(), 2u);
  EXPECT_EQ(view[0].getData(), text.data());
  EXPECT_EQ(view[0].str(), "left");
  EXPECT_EQ(view[1].str(), "right");
}

TEST(ZStringSplit, ViewDelimiterUsesItsUnparsedLengthFromItsData) {
  ZString delimiter(":-x");
  delimiter.incrementCursor(1);
  ZString view("a:-b:xc-x");
  // getLength() is 2, and the 2 bytes come from data: ":-", not "-x".
  EXPECT_EQ(texts(view.split(delimiter, 0)),
            (std::vector<std::string>{"a", "b:xc-x"}));
  EXPECT_EQ(delimiter.getLength(), 2u);
}

TEST(ZStringSplit, DelimiterMayBeTheViewOrOneOfItsSections) {
  ZString record("x:y:x");
  record.split(std::string(":"), 0);
  // The delimiter lives in the list that the split replaces.
  EXPECT_EQ(texts(record.split(record[0], 0)),
            (std::vector<std::string>{"", ":y:", ""}));
  EXPECT_EQ(texts(record.split(record, 0)), (std::vector<std::string>{"", ""}));
}

// --- Against the plain split ------------------------------------------------

namespace {

BRINDLE_SCAN_LEVEL_SUITE(DifferentialSplit);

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

} // namespace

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

namespace {

// Leaves some sections owning storage, as a caller's loop may: a terminated
// copy, a saved cursor, or sections of their own; and moves the cursor of
// some that own nothing.
void giveSomeSectionsStorage(std::vector<ZString> &sections, Random &random) {
  for (ZString &section : sections) {
    switch (below(random, 6)) {
    case 0: section.c_str(); break;
    case 1: section.push(); break;
    case 2: section.split(":", 0); break;
    case 3: section.incrementCursor(1); break;
    default: // most own nothing
      break;
    }
  }
}

} // namespace

// One view split again and again, as a loop over records splits it: each
// split writes over the sections of the one before, which may be fewer,
// more, or owners of storage, with views from the cursor on both sides of
// the length that a one-byte split cuts in one pass, and of the eight bytes
// its search tests at once. The bytes end flush with a guard page, or begin
// flush with one, so a read past either end faults.
TEST_P(DifferentialSplit, OneViewSplitAgainAndAgain) {
  using brindle::detail::kShortSplitBytes;
  const size_t lengths[] = {0,
                            1,
                            7,
                            8,
                            9,
                            kShortSplitBytes - 1,
                            kShortSplitBytes,
                            kShortSplitBytes + 1,
                            2 * kShortSplitBytes};
  const size_t limits[] = {0, 1, 3, 1000};
  Random random(7117);
  ZString view;
  for (int trial = 0; trial < 600; ++trial) {
    size_t length = below(random, 3) == 0
                        ? lengths[below(random, std::size(lengths))]
                        : randomLength(random, kShortSplitBytes + 40);
    GuardedBytes bytes(
        randomText(random, length, "ab", ":", below(random, 2) ? 0.3 : 0.02),
        below(random, 2) ? Guard::after : Guard::before);
    size_t cursor = below(random, length + 1);
    size_t maxSize = limits[below(random, std::size(limits))];
    view.setZString(bytes.view());
    view.setCursor(view.getData() + cursor);
    if (below(random, 8) == 0)
      view.c_str();
    const std::vector<ZString> &list = view.split(":", maxSize);
    ASSERT_EQ(plain::split(bytes.data(), length, cursor, ":", 1, maxSize),
              observedSplit(view, list))
        << "trial " << trial << ", limit " << maxSize << ", over \""
        << printable(std::string(bytes.data(), length)) << "\" from cursor "
        << cursor;
    for (const ZString &section : list)
      ASSERT_TRUE(section.getList().empty()) << "trial " << trial;
    // Before the bytes go, while the sections may still read them.
    giveSomeSectionsStorage(view.getList(), random);
  }
}
