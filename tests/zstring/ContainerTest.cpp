// getContainer and getContainerContents: the tables of quotes and nested
// brackets, containers around runs of every length that matters to the vector
// loops, and the sweeps against the plain versions from every cursor, at each
// scan level. Every view under test ends exactly at an inaccessible page
// (GuardedBytes), so a read past its end faults.

#include "GuardedBytes.h"
#include "PlainReference.h"
#include "PrintableBytes.h"
#include "RandomText.h"
#include "ReferenceSweep.h"
#include "ScanLevelSweep.h"
#include "ViewExamples.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

using brindle::ZString;
using namespace std::string_literals;

namespace {

BRINDLE_SCAN_LEVEL_SUITE(ZStringContainer);
BRINDLE_SCAN_LEVEL_SUITE(DifferentialContainer);

} // namespace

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

TEST_P(ZStringContainer, ContentsLeaveOutTheDelimiters) {
  const struct Case {
    std::string text;
    std::optional<std::string> contents; // none: ZString()
    int cursor;                          // where the cursor ends
  } cases[] = {
      {"(a(b)c)rest", "a(b)c", 7},
      {"{ port = 8080 }x", " port = 8080 ", 15},
      {"[a]", "a", 3},
      {"()", "", 2}, // empty contents, yet a piece between the two
      {"\"ab\"cd\"", "ab", 4},
      {"\"\"", "", 2},
      {"([)]", "[", 3},
      {"(a\0b)x"s, "a\0b"s, 5},
      {"(abc", std::nullopt, 4}, // unclosed: consumed to the end
      {"\"", std::nullopt, 1},
      {"abc", std::nullopt, 0}, // no opener: the cursor stays
      {"", std::nullopt, 0},
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE(printable(c.text) + " after " + printable(prefix));
      Scan scan(prefix, c.text);
      plain::Outcome want = plain::getContainerContents(
          scan.bytes.data(), scan.bytes.size(), prefix.size());
      ZString contents = scan.view.getContainerContents();
      EXPECT_EQ(observed(scan.view, contents), want);
      if (c.contents)
        EXPECT_TRUE(isPieceAt(contents, scan.start + 1, *c.contents));
      else
        EXPECT_TRUE(isNothing(contents));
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

TEST_P(ZStringContainer, OverRunsOfEveryLength) {
  for (size_t n : runLengths()) {
    SCOPED_TRACE(n);
    const std::string run = cycle("ab\0\xe9"s, n);
    const auto count = static_cast<ptrdiff_t>(n);
    Scan closed("", "(" + run + ")z");
    EXPECT_EQ(closed.view.getContainer().getLength(), n + 2);
    EXPECT_EQ(closed.moved(), count + 2);
    Scan unclosed("", "(" + run);
    EXPECT_TRUE(isNothing(unclosed.view.getContainer()));
    EXPECT_EQ(unclosed.moved(), count + 1);
  }
}

// --- Against the plain getContainer -----------------------------------------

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
      ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
          text, "getContainerContents",
          [](ZString &view) {
            return observed(view, view.getContainerContents());
          },
          plain::getContainerContents));
    }
  }
}
