// The view itself and how it meets ordinary C++: construction, output,
// whole-view operations (trimEnd also against its plain version) and
// substrings, terminated copies, copying versus assignment, std::string_view
// in both directions, and const views and arguments. Views over table rows
// end flush with a guard page, so a read past the end faults instead of
// passing unnoticed.

#include "GuardedBytes.h"
#include "LibraryOutcome.h"
#include "PlainReference.h"
#include "RandomText.h"
#include "ReferenceSweep.h"
#include "TempDir.h"
#include "ViewExamples.h"
#include "ViewFields.h"
#include <brindle/File.h>
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <charconv>
#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a predefined macro, while Clang answers through
// __has_feature.
#define BRINDLE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test sits in its own nested #if because a preprocessor without __has_feature could not parse
// the call, even behind a defined() check in the same expression.
#define BRINDLE_TEST_ASAN 1
#endif
#endif
#ifdef BRINDLE_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

using brindle::ZString;
using namespace std::string_literals;

static_assert(std::is_copy_constructible_v<ZString>);
static_assert(std::is_copy_assignable_v<ZString>);
static_assert(std::is_convertible_v<const char *, ZString>,
              "a C string passes where a view is expected");
// A std::string converts to std::string_view by itself, so the explicit string_view constructor
// alone would accept a temporary string; this holds only while that case is ruled out separately.
static_assert(!std::is_constructible_v<ZString, std::string &&>,
              "a view of a temporary string would dangle");
// With no virtual functions there is no virtual destructor either, so an object of a derived class
// must not be deleted through a ZString pointer.
static_assert(!std::is_polymorphic_v<ZString>);
static_assert(std::is_convertible_v<ZString, std::string_view>,
              "a view passes wherever a std::string_view is taken");
static_assert(std::is_constructible_v<ZString, std::string_view>);
static_assert(!std::is_convertible_v<std::string_view, ZString>,
              "only an explicit construction makes a view of a string_view");
// Only a modifiable string converts implicitly. The view points into the string's own buffer, so
// the string has to outlive it and keep that buffer.
static_assert(std::is_convertible_v<std::string &, ZString>);
static_assert(!std::is_convertible_v<const std::string &, ZString>,
              "a const string converts only explicitly, through string_view");

namespace {

std::string streamed(const ZString &view) {
  std::ostringstream os;
  os << view;
  return os.str();
}

// The work happens in the parameter: passing a ZString forces the implicit conversion at a call.
// The result points at the viewed bytes, not at the ZString, so it stays usable after a temporary
// such as view.unparsed() is gone.
std::string_view asStringView(std::string_view text) { return text; }

} // namespace

// --- Construction ------------------------------------------------------------

TEST(ZStringConstruction, DefaultIsTheEmptyViewWithNullData) {
  // Data and cursor are null here, yet str() and streaming must still give an empty result.
  ZString empty;
  EXPECT_EQ(empty.getData(), nullptr);
  EXPECT_EQ(empty.getCursor(), nullptr);
  EXPECT_EQ(empty.getLength(), 0u);
  EXPECT_EQ(empty.str(), "");
  EXPECT_EQ(streamed(empty), "");
}

TEST(ZStringConstruction, EveryConstructorViewsTheBytesInPlace) {
  // The array holds six bytes: five of text, with a zero in the middle, and the terminator. An
  // explicit length of 5 reaches past the inner zero, while the C string constructor finds only
  // "ab".
  char bytes[] = "ab\0cd";
  auto *unsignedBytes = reinterpret_cast<unsigned char *>(bytes);
  std::string text("a standard string, long enough for the heap");
  // The casts pick out each pointer overload in turn: char and unsigned char, each modifiable and
  // const.
  const ZString views[] = {
      ZString(bytes, 5),
      ZString(static_cast<const char *>(bytes), 5),
      ZString(unsignedBytes, 5),
      ZString(static_cast<const unsigned char *>(unsignedBytes), 5),
  };
  for (const ZString &view : views) {
    EXPECT_EQ(view.getData(), bytes);
    EXPECT_EQ(view.getCursor(), bytes);
    EXPECT_EQ(view.getLength(), 5u);
  }
  ZString cString(bytes); // stops at the terminator
  EXPECT_EQ(cString.getData(), bytes);
  EXPECT_EQ(cString.getLength(), 2u);
  ZString ofString(text);
  EXPECT_EQ(ofString.getData(), text.data());
  EXPECT_EQ(ofString.getLength(), text.size());
}

// --- Output ------------------------------------------------------------------

TEST(ZStringOutput, WritesEveryByteOfTheWholeView) {
  ZString view("a\0b", 3);
  view.incrementCursor(2); // the cursor plays no part
  std::ostringstream os;
  // The stream and "|" are not brindle types, so argument-dependent lookup would not find this
  // operator+; it has to be named in full. Each call hands back something the next can write to,
  // giving view, bar, view.
  brindle::operator+(brindle::operator+(os, view), "|") << view;
  EXPECT_EQ(os.str(), "a\0b|a\0b"s);
  EXPECT_EQ(view.str(), "a\0b"s);

  std::ostringstream fromString;
  // Written as a plain <<, this could resolve to the standard library's operator for std::string;
  // the qualified name makes sure brindle's overload is the one tested.
  brindle::operator<<(fromString, "x\0y"s);
  EXPECT_EQ(fromString.str(), "x\0y"s);
}

TEST(ZStringOutput, StrOfLengthClampsIntoTheView) {
  struct Case {
    int len;
    std::string expected;
  };
  const Case cases[] = {
      {INT_MIN, ""}, // negative counts clamp to 0
      {-1, ""},
      {0, ""},
      {2, "a\0"s},
      {4, "a\0cd"s},
      {5, "a\0cd"s}, // counts past the length clamp to it
      {INT_MAX, "a\0cd"s},
  };
  // The view is 4 bytes long, zero byte included, and ends at the guard page, so a count of 5 or
  // INT_MAX that was not clamped would fault on the read.
  GuardedBytes bytes("a\0cd"s);
  ZString view = bytes.view();
  for (const Case &c : cases)
    EXPECT_EQ(view.str(c.len), c.expected) << "len " << c.len;
  // A positive count on null data must clamp to the length 0 rather than read through the pointer.
  EXPECT_EQ(ZString().str(3), "");
}

// --- Whole-view operations ---------------------------------------------------

TEST(ZStringWholeView, ParsedAndUnparsedSplitAtTheCursor) {
  ZString record("11111:22222:33333:44444");
  // getLength() counts from the cursor: 23 bytes less the 6 stepped over leaves 17. Streaming
  // still writes all 23.
  record.incrementCursor(6);
  EXPECT_EQ(record.getLength(), 17u);
  ZString parsed = record.parsed(), unparsed = record.unparsed();
  EXPECT_EQ(parsed.getData(), record.getData());
  EXPECT_EQ(parsed.str(), "11111:");
  EXPECT_EQ(unparsed.getData(), record.getCursor());
  EXPECT_EQ(unparsed.str(), "22222:33333:44444");
  EXPECT_EQ(streamed(record).size(), 23u);
  record.reset();
  EXPECT_EQ(record.getLength(), 23u);
  EXPECT_EQ(record.parsed().getLength(), 0u);
  EXPECT_EQ(record.unparsed().getLength(), 23u);
}

TEST(ZStringWholeView, ResetKeepsSectionsAndSavedCursors) {
  ZString record("a:b");
  record.split(std::string(":"), 0);
  // The cursor is saved at offset 2 and then reset to 0. The later pop() brings back offset 2,
  // which leaves the single byte "b".
  record.incrementCursor(2);
  record.push();
  record.reset();
  EXPECT_EQ(record.getCursor(), record.getData());
  EXPECT_EQ(record.getList().size(), 2u);
  record.pop();
  EXPECT_EQ(record.getLength(), 1u);
}

TEST(ZStringWholeView, SetZStringTakesTheArgumentsUnparsedLength) {
  char bytes[] = "abcdef";
  ZString source(bytes);
  source.incrementCursor(3);
  ZString target("x:y");
  target.split(std::string(":"), 0);
  // The length comes from the source's cursor but the data from its start: 6 bytes with the cursor
  // at 3 leave 3, so the target shows "abc" and not "def". The target's own sections stay as they
  // were and still view "x:y".
  target.setZString(source);
  EXPECT_EQ(target.getData(), bytes);
  EXPECT_EQ(target.getCursor(), bytes);
  EXPECT_EQ(target.str(), "abc");
  EXPECT_EQ(texts(target.getList()), (std::vector<std::string>{"x", "y"}));
}

// --- trimEnd -----------------------------------------------------------------

TEST(ZStringTrimEnd, DropsTrailingBlanksTabsCrsAndLfs) {
  const struct Case {
    std::string text;
    int cursor; // before the call
    std::string rest;
    int cursorAfter;
  } cases[] = {
      {"value  \t\r\n", 0, "value", 0},
      {"value", 0, "value", 0},
      {" a b", 0, " a b", 0}, // leading and inner blanks stay
      {"a\r\n\n \t\r", 0, "a", 0},
      {" \t\r\n", 0, "", 0},
      {"", 0, "", 0},
      {"x\v\f", 0, "x\v\f", 0}, // not VT or FF
      {"x\0 "s, 0, "x\0"s, 0},  // nor a zero byte
      {"ab  ", 4, "ab", 2},     // a cursor at the old end: the new end
      {"ab  ", 3, "ab", 2},
      {"ab  ", 2, "ab", 2},
      {"ab  ", 1, "ab", 1},
      {"  ", 1, "", 0},
  };
  // The bytes end at a guard page, and then start at one, since the scan
  // runs backwards.
  for (Guard guard : {Guard::after, Guard::before}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(printable(c.text) + " cursor " + std::to_string(c.cursor));
      GuardedBytes bytes(c.text, guard);
      ZString view = bytes.view();
      view.incrementCursor(c.cursor);
      view.trimEnd();
      // trimEnd() leaves the cursor where it can, so the full extent is read from a copy with its
      // cursor reset; view itself keeps the cursor under test.
      ZString whole(view);
      whole.reset();
      // The plain version gets the same bytes and cursor. The checks after it use the values
      // written in the table, so a mistake shared by both implementations would still show.
      EXPECT_EQ(observed(view, whole),
                plain::trimEnd(bytes.data(), bytes.size(), size_t(c.cursor)));
      EXPECT_TRUE(isPieceAt(whole, bytes.data(), c.rest));
      // A cursor inside the dropped bytes moves back to the new end: for "ab  " a cursor of 3
      // becomes 2, while 1 stays 1.
      EXPECT_EQ(view.getCursor(), bytes.data() + c.cursorAfter);
    }
  }
  ZString empty;
  empty.trimEnd();
  EXPECT_TRUE(isNothing(empty));
}

TEST(ZStringTrimEnd, KeepsSectionsSavedCursorsAndTheTerminatedCopy) {
  // Six bytes, of which the last three go. The cursor at 5 is therefore pulled back to 3.
  GuardedBytes bytes(std::string("a:b \r\n"));
  ZString view = bytes.view();
  view.split(":", 0);
  const char *copy = view.c_str();
  view.incrementCursor(5);
  view.push(); // in the bytes that go
  view.trimEnd();
  EXPECT_EQ(view.str(), "a:b");
  EXPECT_EQ(view.getCursor(), bytes.data() + 3);
  // Each section carries its own length, so trimming the parent does not shorten the last one.
  EXPECT_EQ(texts(view.getList()), (std::vector<std::string>{"a", "b \r\n"}));
  // The terminated copy is neither released nor rebuilt by trimEnd(), so it still holds the text
  // from before the trim.
  EXPECT_EQ(ViewFields::terminatedCopy(view), copy);
  EXPECT_STREQ(copy, "a:b \r\n");
  view.reset();
  // The saved cursor was offset 5, now outside the view, so pop() has to clamp it to 3.
  view.pop();
  EXPECT_EQ(view.getCursor(), bytes.data() + 3) << "saved past the new end";
}

TEST(DifferentialTrimEnd, FromEachCursor) {
  Random random(6011);
  for (int trial = 0; trial < 300; ++trial) {
    // The second set mixes the four bytes trimEnd() drops with \v and a zero byte, which it must
    // keep. The s suffix is needed for that zero to count as part of the string.
    std::string text =
        randomText(random, randomLength(random, 80), "ab", " \t\r\n\v\0"s, 0.6);
    // A fatal failure inside a helper only returns from the helper; this wrapper also ends the
    // test, so the remaining trials do not run after it.
    ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
        text, "trimEnd",
        [](ZString &view) {
          view.trimEnd();
          ZString whole(view);
          whole.reset();
          return observed(view, whole);
        },
        plain::trimEnd));
  }
}

namespace {

// A substring of `whole` starting `start` bytes after its data and holding
// `expected`, or, for a null `expected`, the empty view ZString().
void expectSubstring(ZString piece, ZString &whole, int start,
                     const char *expected) {
  // The null case comes first and never uses start, since adding a value such as INT_MAX or -1 to
  // the data pointer would itself be undefined.
  if (!expected) {
    EXPECT_EQ(piece.getData(), nullptr);
    EXPECT_EQ(piece.getLength(), 0u);
  } else {
    EXPECT_EQ(piece.getData(), whole.getData() + start);
    EXPECT_EQ(piece.str(), expected);
  }
}

} // namespace

TEST(ZStringSubstring, FromStartToTheEnd) {
  struct Case {
    int start;
    const char *expected; // null: the empty view ZString()
  };
  // The text is 36 bytes long, so 35 is the last valid start. A start of exactly 36 already gives
  // ZString(), not an empty piece at the end.
  const Case cases[] = {
      {0, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {10, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {35, "Z"},
      {36, nullptr},
      {1000, nullptr},
      {INT_MAX, nullptr},
      {-1, nullptr},
      {INT_MIN, nullptr},
  };
  ZString alphabet("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  alphabet.incrementCursor(5); // counted from data, not the cursor
  for (const Case &c : cases) {
    SCOPED_TRACE(c.start);
    expectSubstring(alphabet.substring(c.start), alphabet, c.start, c.expected);
  }
}

TEST(ZStringSubstring, FromStartForAtMostLen) {
  struct Case {
    int start, len;
    const char *expected; // null: the empty view ZString()
  };
  // Adding start and len for {35, INT_MAX} would overflow an int, so the clamp has to work from
  // the bytes that remain. A negative len gives ZString() here, whereas str() treats a negative
  // count as 0.
  const Case cases[] = {
      {0, 3, "012"},
      {10, 3, "ABC"},
      {30, 100, "UVWXYZ"}, // clamped to the end
      {35, INT_MAX, "Z"},
      {5, 0, ""}, // an empty piece at data + 5, not ZString()
      {36, 1, nullptr},
      {INT_MAX, INT_MAX, nullptr},
      {-1, 3, nullptr},
      {3, -1, nullptr},
      {INT_MIN, INT_MAX, nullptr},
  };
  ZString alphabet("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.len));
    expectSubstring(alphabet.substring(c.start, c.len), alphabet, c.start,
                    c.expected);
  }
}

// --- Terminated copies -------------------------------------------------------

TEST(ZStringCStr, CopiesAsStrncpyDoes) {
  struct Case {
    std::string bytes;
    std::string expected; // all length + 1 bytes
  };
  const Case cases[] = {
      {"abc", "abc\0"s},
      {"", "\0"s},
      {"a\0b"s, "a\0\0\0"s}, // from the first zero byte on, all zero
      {"\0\xff"s, "\0\0\0"s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    GuardedBytes bytes(c.bytes);
    ZString view = bytes.view();
    // The empty row has no byte to step over, and its copy must still be the lone terminator.
    view.incrementCursor(1); // the cursor plays no part
    const char *copy = view.c_str();
    // Building the string with an explicit size compares every byte of the copy, including the
    // zero padding that a C string comparison would stop at.
    EXPECT_EQ(std::string(copy, c.expected.size()), c.expected);
  }
  ZString empty;
  // Even with null data the result is a readable terminator, not a null pointer.
  EXPECT_EQ(std::string(empty.c_str(), 1), "\0"s);
}

TEST(ZStringCStr, EachCallReleasesThePreviousCopy) {
  ZString view("abc");
  const char *first = view.c_str();
  // A view holds one copy at a time, so a pointer from c_str() is good only until the next c_str()
  // on the same view. From here on first is used just as an address and never read through.
  const char *second = view.c_str();
  EXPECT_EQ(ViewFields::terminatedCopy(view), second);
  EXPECT_STREQ(second, "abc");
#ifdef BRINDLE_TEST_ASAN
  // Freed memory is poisoned while it waits in quarantine.
  EXPECT_TRUE(__asan_address_is_poisoned(first)) << "first copy still live";
  EXPECT_FALSE(__asan_address_is_poisoned(second));
#else
  (void)first;
#endif
}

// Run under LeakSanitizer: each copy must be released exactly once, by the
// view that made it, whatever copies and assignments happen in between.
TEST(ZStringCStr, CopiesAndAssignmentsNeverTakeTheSourcesCopy) {
  ZString source("abc");
  const char *made = source.c_str();

  ZString copied(source);
  EXPECT_EQ(ViewFields::terminatedCopy(copied), nullptr);

  ZString fresh;
  // Declared and assigned in two steps on purpose: written as one statement it would run the copy
  // constructor again instead of the assignment.
  fresh = source;
  EXPECT_EQ(ViewFields::terminatedCopy(fresh), nullptr);

  ZString holding("xyz");
  // This copy holds "xyz". After the assignment it is still held although the view now shows
  // "abc", so a pointer taken earlier can disagree with the view; the next c_str() replaces it
  // with the new text.
  const char *own = holding.c_str();
  holding = source;
  // kept until its next c_str()
  EXPECT_EQ(ViewFields::terminatedCopy(holding), own);
  EXPECT_STREQ(holding.c_str(), "abc");
  EXPECT_STREQ(copied.c_str(), "abc");

  // The other views have built copies of their own by now, and the source's must be unchanged.
  EXPECT_EQ(ViewFields::terminatedCopy(source), made);
  EXPECT_STREQ(made, "abc");
}

// --- Copying versus assignment -----------------------------------------------

TEST(ZStringCopy, CopyKeepsTheCursorButNoSectionsOrSavedCursors) {
  ZString source("11111:22222");
  source.split(std::string(":"), 0);
  source.incrementCursor(3);
  source.push();
  ZString copy(source);
  EXPECT_EQ(copy.getData(), source.getData());
  EXPECT_EQ(copy.getCursor(), source.getCursor());
  EXPECT_TRUE(copy.getList().empty());
  // Resetting first makes a wrongly copied saved cursor visible: pop() would then move from 0 to
  // 3.
  copy.reset();
  copy.pop(); // nothing saved: stays at the start
  EXPECT_EQ(copy.getCursor(), copy.getData());
}

TEST(ZStringCopy, AssignmentTakesSectionsOverTheSameBytes) {
  ZString source("11111:22222");
  // The reference is to the source's own list, which lets the loop below compare the target's
  // sections with the originals one by one.
  auto &sections = source.split(std::string(":"), 0);
  source.incrementCursor(3);
  source.push();
  ZString target("x:y:z");
  target.split(std::string(":"), 0);
  target = source;
  EXPECT_EQ(target.getCursor(), source.getCursor());
  ASSERT_EQ(target.getList().size(), 2u);
  for (size_t i = 0; i < sections.size(); ++i) {
    // Equal data pointers show that the copied sections view the source's bytes and that no text
    // was duplicated.
    EXPECT_EQ(target.getList()[i].getData(), sections[i].getData());
    EXPECT_EQ(target.getList()[i].getLength(), sections[i].getLength());
  }
  target.reset();
  target.pop(); // the saved cursor came along
  EXPECT_EQ(target.getCursor(), source.getData() + 3);
}

// Saved cursors alone, with no sections, still make the source more than a
// plain view: assignment carries them.
TEST(ZStringCopy, AssignmentTakesSavedCursorsWithoutSections) {
  ZString source("11111:22222");
  // The saved cursor is 3 and the current one becomes 3 + 4 = 7. Assignment must carry both, so
  // the target starts at 7 and pop() takes it to 3.
  source.incrementCursor(3);
  source.push();
  source.incrementCursor(4);
  ZString target("x:y:z");
  target = source;
  EXPECT_TRUE(target.getList().empty());
  EXPECT_EQ(target.getCursor(), source.getData() + 7);
  target.pop();
  EXPECT_EQ(target.getCursor(), source.getData() + 3);
}

TEST(ZStringCopy, AssigningAPlainViewDropsSectionsAndSavedCursors) {
  ZString target("x:y:z");
  target.split(std::string(":"), 0);
  target.incrementCursor(2);
  target.push();
  char plain[] = "plain";
  target = ZString(plain);
  EXPECT_EQ(target.getData(), plain);
  EXPECT_EQ(target.getLength(), 5u);
  EXPECT_TRUE(target.getList().empty());
  // The cursor is moved to 4 so that a saved cursor left over from the old text would show up as a
  // move away from it.
  target.incrementCursor(4);
  target.pop(); // nothing saved any more: the cursor stays
  EXPECT_EQ(target.getCursor(), plain + 4);
}

TEST(ZStringCopy, AssigningItselfOrItsOwnSectionIsSafe) {
  ZString record("11111:22222:33333");
  record.split(std::string(":"), 0);
  ZString &alias = record;
  record = alias;
  EXPECT_EQ(texts(record.getList()),
            (std::vector<std::string>{"11111", "22222", "33333"}));

  // The source lives in the list the assignment replaces, and carries a
  // longer list of its own, so replacing the storage first would free it.
  ZString colons(":::::::::::::::::::");
  // Nineteen separators give twenty empty sections, far more than the three in record.
  colons.split(std::string(":"), 0);
  // Assignment carries sections along, so this element of record's list now has a list of its own.
  record[1] = colons;
  record = record[1];
  EXPECT_EQ(record.getData(), colons.getData());
  EXPECT_EQ(record.getList().size(), 20u);

  // Again the source is inside the list being replaced, but this one is an empty section without
  // sections, so the list has to be dropped only after its data and length have been taken.
  record = record.getList().back();
  EXPECT_EQ(record.getLength(), 0u);
  EXPECT_TRUE(record.getList().empty());
}

// --- std::string_view --------------------------------------------------------

TEST(ZStringStringView, ConversionIsTheWholeViewWhereverTheCursorStands) {
  char bytes[] = "12:34";
  ZString view(bytes);
  view.incrementCursor(3);
  std::string_view whole = view;
  EXPECT_EQ(whole.data(), bytes);
  EXPECT_EQ(whole, "12:34");
  // The conversion ignores the cursor, so code that wants only the rest of a view has to pass
  // unparsed().
  EXPECT_EQ(asStringView(view.unparsed()), "34");
  EXPECT_EQ(asStringView(view.parsed()), "12:");
  EXPECT_TRUE(std::string_view(ZString()).empty());
}

TEST(ZStringStringView, ZeroBytesStayInTheConversion) {
  // The array has no terminator, so the length of 3 is the only thing that bounds the view.
  const char bytes[] = {'a', '\0', 'b'};
  EXPECT_EQ(std::string_view(ZString(bytes, 3)), std::string_view(bytes, 3));
}

TEST(ZStringStringView, FromCharsReadsAViewThroughDataAndSize) {
  ZString record("uid=1000;");
  // Matching "uid=" also steps over it, which puts the cursor on the first digit. The token then
  // takes the run of digits and stops before the semicolon.
  ASSERT_TRUE(record.ifNext("uid="));
  std::string_view digits = record.getTokenInclude("0123456789");
  int value = 0;
  auto result =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  EXPECT_EQ(result.ec, std::errc());
  EXPECT_EQ(value, 1000);
  // from_chars reports where it stopped; reaching the end of the token means all four digits were
  // used.
  EXPECT_EQ(result.ptr, digits.data() + digits.size());
}

TEST(ZStringStringView, ExplicitConstructionViewsTheSameBytes) {
  std::string text("key=value");
  std::string_view source(text);
  // The piece starts 4 bytes in, so the view's data is text.data() + 4, and its cursor starts
  // there as well rather than at the start of the string.
  ZString view(source.substr(4));
  EXPECT_EQ(view.getData(), text.data() + 4);
  EXPECT_EQ(view.getCursor(), view.getData());
  EXPECT_EQ(view.str(), "value");
  EXPECT_EQ(ZString(std::string_view()).getLength(), 0u);
}

// --- Const views and arguments that are only read ----------------------------

TEST(ZStringConst, AConstViewAnswersEveryQuestion) {
  char bytes[] = "false:17";
  ZString source(bytes);
  source.split(":", 0);
  // With the cursor on "17", getLength(), charAt() and startsWith() answer from the cursor, while
  // str(), substring() and equals() work on the whole view.
  source.incrementCursor(6);
  const ZString &view = source;
  EXPECT_EQ(view.getData(), bytes);
  EXPECT_EQ(view.getCursor(), bytes + 6);
  EXPECT_EQ(view.getLength(), 2u);
  EXPECT_FALSE(view.eod());
  EXPECT_EQ(view.charAt(0), '1');
  EXPECT_EQ(view.parsed().str(), "false:");
  EXPECT_EQ(view.unparsed().str(), "17");
  EXPECT_EQ(view.substring(6).str(), "17");
  EXPECT_EQ(view.substring(0, 5).str(), "false");
  EXPECT_EQ(view.str(), "false:17");
  EXPECT_EQ(view.str(5), "false");
  EXPECT_TRUE(view.startsWith("1"));
  EXPECT_TRUE(view.equals("false:17"));
  EXPECT_TRUE(view.equals(bytes));
  EXPECT_TRUE(view.equals(ZString("false:17")));
  EXPECT_TRUE(view.equals(std::string("false:17")));
  EXPECT_EQ(view.getList().size(), 2u);
  EXPECT_EQ(view[0].str(), "false");
  EXPECT_FALSE(view[0].boolValue());
  EXPECT_EQ(view[1].asInteger(), 17);
  // This holds although equals() matches the whole "false:17", so == and equals() are not
  // interchangeable on a view that has been split.
  EXPECT_TRUE(view == ZString("false"));
}

TEST(ZStringConst, OnlyReadArgumentsMayBeTemporaries) {
  ZString record("a--b--c");
  // The two dashes count as one separator. Splitting at each single dash would give five sections
  // instead of three.
  EXPECT_EQ(record.split(ZString("--"), 0).size(), 3u);
  const ZString dash("-");
  ZString text("-x");
  // Each match moves the cursor past what it found, so the dash and then the x use up the text and
  // eod() becomes true.
  EXPECT_TRUE(text.ifNext(dash));
  EXPECT_TRUE(text.ifNext(ZString("x")));
  EXPECT_TRUE(text.eod());
}

TEST(FileConst, NameAndWrittenViewMayBeConstOrTemporary) {
  TempDir dir;
  std::string path = dir.file("const.txt");
  const ZString name(path.c_str());
  {
    // The inner block ends the writer's lifetime before the file is read back.
    brindle::File out(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    out.write(ZString("one,"));
    out.write("two");
  }
  EXPECT_EQ(readFile(path), "one,two");
  const brindle::File in(path.c_str(), O_RDONLY, 0);
  // "one," and "two" make 4 + 3 = 7 bytes.
  EXPECT_EQ(in.size, 7u);
  EXPECT_EQ(in.asString().size(), 7u);
  // Still false after asString() has handed out all the bytes, so taking the content as a string
  // does not count as reading to the end.
  EXPECT_FALSE(in.eof());
}
