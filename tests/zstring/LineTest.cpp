// Lines: goeol's table of line ends and carriage returns, lines after runs
// of every length that matters to the vector loops, ifCRLF, and the sweeps
// against the plain goeol from every cursor, at each scan level. Every view
// under test ends exactly at an inaccessible page (GuardedBytes), so a read
// past its end faults.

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
#include <vector>

using brindle::ZString;
using namespace std::string_literals;

namespace {

BRINDLE_SCAN_LEVEL_SUITE(ZStringGoeol);
BRINDLE_SCAN_LEVEL_SUITE(DifferentialGoeol);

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

} // namespace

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

TEST_P(ZStringGoeol, OverRunsOfEveryLength) {
  for (size_t n : runLengths()) {
    SCOPED_TRACE(n);
    const std::string run = cycle("ab\0\xe9"s, n);
    const auto count = static_cast<ptrdiff_t>(n);
    const struct Ending {
      std::string after;
      ptrdiff_t consumed;
    } endings[] = {{"", 0},   {"\nz", 1},    {"\r\nz", 2},  {"\rz", 2},
                   {"\r", 1}, {"\rz\nz", 3}, {"\r\r\nz", 3}};
    for (const auto &e : endings) {
      SCOPED_TRACE(printable(e.after));
      Scan line("", run + e.after);
      EXPECT_TRUE(isPieceAt(line.view.goeol(), line.start, run));
      EXPECT_EQ(line.moved(), count + e.consumed);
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

// --- Against the plain goeol -------------------------------------------------

namespace {

// goeol and its plain version over `text` from each cursor.
void expectSameLines(const std::string &text) {
  ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
      text, "goeol", [](ZString &view) { return observed(view, view.goeol()); },
      plain::goeol));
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

} // namespace

TEST_P(DifferentialGoeol, AllShortInputsFromEveryCursor) {
  for (const auto &text : allShortLines())
    ASSERT_NO_FATAL_FAILURE(expectSameLines(text));
}

TEST_P(DifferentialGoeol, CrLfMixesFromEachCursor) {
  Random random(6006);
  for (int trial = 0; trial < 120; ++trial) {
    for (double rare : {0.5, 0.1, 0.01}) {
      std::string text = randomText(random, randomLength(random, 200), "ab",
                                    std::string("\r\n\0\r", 4), rare);
      ASSERT_NO_FATAL_FAILURE(expectSameLines(text));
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
        ASSERT_NO_FATAL_FAILURE(expectSameLines(text));
      }
}
