// The cursor: moving it, reading at it, setting it, saving and restoring it,
// taking a block at it, and every cursor operation on the default view.
// Every view under test ends exactly at an inaccessible page (GuardedBytes),
// so a read past its end faults.

#include "GuardedBytes.h"
#include "PrintableBytes.h"
#include "ScanLevelSweep.h"
#include "ViewExamples.h"
#include <brindle/Exception.h>
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

using brindle::ZString;

// --- Cursor movement ---------------------------------------------------------

TEST(ZStringCursor, IncrementCursorStopsAtBothEnds) {
  // `moved` is the signed distance actually travelled, which falls short of `count` when a bound
  // is in the way. The extreme counts start from cursor 1, where 1 + INT_MAX does not fit in an
  // int, so the clamp has to hold without relying on that sum.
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
    // The reported distance and the real position are checked separately. For "abc" from 2 by -5
    // the move is -2, so the cursor must be at data + 2 - 2, the first byte.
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
  // A third step on a two-byte view must do nothing, or the cursor would pass the end and eod()
  // could no longer be relied on to stop a loop.
  view.nextChar();
  EXPECT_EQ(view.getCursor(), bytes.data() + 2);
}

TEST(ZStringCursor, CharAtIsZeroOutsideTheView) {
  const struct Case {
    std::string text;
    int from;
    // Counted from the cursor, not from the start of the view, so negative values reach bytes
    // already parsed: from 1, index -1 reads byte 0, while -2 would be byte -1 and yields zero.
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
    // Relative to the view's first byte. 3 is accepted because the end is a valid resting place
    // for the cursor, although no byte can be read there.
    ptrdiff_t offset;
    bool accepted;
  } cases[] = {{0, true}, {3, true}, {-1, false}, {4, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.offset);
    ZString view(data, 3);
    // Starting at 1, an offset no case uses, makes both outcomes visible: an accepted call has to
    // move the cursor, and a rejected one has to leave it here.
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
    // A throwing setCursor changes nothing, so a caller that catches the exception can go on from
    // the old position.
    EXPECT_EQ(view.getCursor(), data + 1);
  }
}

// --- Saved cursors -----------------------------------------------------------

TEST(ZStringStack, PopRestoresInReverseOrder) {
  GuardedBytes bytes(std::string("key = value\n"));
  ZString view = bytes.view();
  view.push();
  (void)view.getTokenExclude(" ");
  // The token ended before the space, so this saves offset 3 on top of the 0 saved first. The pops
  // below must return 3 and then 0, however far the calls in between have moved.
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
  // Offset 7 lies beyond the new view, which covers offsets 2 to 5. Saved cursors outlive
  // setZString, so pop has to fit them to the view as it is at that moment.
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
  // ifCRLF itself pulls a cursor at the old end back to the new one. Moving away first ensures
  // that the final position comes from pop clamping the saved 8 to 6.
  trimmed.reset();
  trimmed.pop();
  EXPECT_EQ(trimmed.getCursor(), data + 6) << "cut off by ifCRLF";
}

// --- Blocks ------------------------------------------------------------------

TEST(ZStringReadBlock, AtMostTheUnparsedPart) {
  const struct Case {
    std::string text;
    // The bytes asked for, which may exceed what is left. SIZE_MAX would wrap around if it were
    // added to a nonzero cursor offset, so the limit has to come from the bytes remaining.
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
      // The cursor advances by the length of the block returned, not by the size requested: asking
      // for 7 bytes of "abcdef" moves it 6.
      EXPECT_EQ(scan.moved(), static_cast<ptrdiff_t>(c.block.size()));
    }
  }
}

// --- The default view --------------------------------------------------------

namespace {

// Only the default-view test needs this fixture, since it calls the scanning methods; the tests
// above run once each.
BRINDLE_SCAN_LEVEL_SUITE(ZStringScan);

} // namespace

TEST_P(ZStringScan, DefaultViewYieldsNothing) {
  // One view goes through all the calls in turn, with a null cursor throughout, so none of them
  // may read through it or move it.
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
  // An empty text matches even here, as there is no byte to compare, whereas "a" needs one byte
  // and fails.
  EXPECT_TRUE(view.ifNext(""));
  ZString other;
  EXPECT_EQ(view.ifEqualsCount(other), 0);
  // 0 is also the answer for a match at the cursor, so this result alone does not tell a caller
  // that nothing was found.
  EXPECT_EQ(view.find(ZString("a")), 0);
  EXPECT_EQ(view.readBlock(1).getLength(), 0u);
  EXPECT_EQ(view.goeol().getLength(), 0u);
  EXPECT_FALSE(view.ifCRLF());
  EXPECT_TRUE(isNothing(view.getContainer()));
  // Checked last, so it covers every call above: a single stray step would have left the cursor
  // non-null.
  EXPECT_EQ(view.getCursor(), nullptr);
}
