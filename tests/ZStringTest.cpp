// The view itself: construction, comparison, output, whole-view operations,
// terminated copies, copying versus assignment, and splitting. Views under
// comparison and splitting end flush with a guard page, so a read past the
// end of either side faults instead of passing unnoticed.

#include "GuardedBytes.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BRINDLE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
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
static_assert(!std::is_constructible_v<ZString, std::string &&>,
              "a view of a temporary string would dangle");
static_assert(!std::is_polymorphic_v<ZString>);

namespace {

// Exposes the terminated copy a view holds, which c_str() alone hands out.
class CopyHolder : public ZString {
public:
  using ZString::ZString;
  const char *terminatedCopy() const { return cdata; }
};

std::vector<std::string> texts(const std::vector<ZString> &sections) {
  std::vector<std::string> result;
  for (const ZString &section : sections)
    result.push_back(section.str());
  return result;
}

std::string streamed(const ZString &view) {
  std::ostringstream os;
  os << view;
  return os.str();
}

} // namespace

// --- Construction ------------------------------------------------------------

TEST(ZStringConstruction, DefaultIsTheEmptyViewWithNullData) {
  ZString empty;
  EXPECT_EQ(empty.getData(), nullptr);
  EXPECT_EQ(empty.getCursor(), nullptr);
  EXPECT_EQ(empty.getLength(), 0u);
  EXPECT_EQ(empty.str(), "");
  EXPECT_EQ(streamed(empty), "");
}

TEST(ZStringConstruction, EveryConstructorViewsTheBytesInPlace) {
  char bytes[] = "ab\0cd";
  auto *unsignedBytes = reinterpret_cast<unsigned char *>(bytes);
  std::string text("a standard string, long enough for the heap");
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

// --- Comparison --------------------------------------------------------------

TEST(ZStringComparison, ComparesLikeStrncmpOverTheShorterLength) {
  struct Case {
    std::string lhs, rhs;
    bool less, greater, equal, notEqual;
  };
  const Case cases[] = {
      {"abc", "abc", false, false, true, false},
      {"abc", "abd", true, false, false, true},
      {"abd", "abc", false, true, false, true},
      {"abC", "abc", true, false, false, true},
      {"\x80", "\x7f", false, true, false, true}, // bytes are unsigned
      {"\x7f", "\x80", true, false, false, true},
      {"\xff", "\x01", false, true, false, true},
      // Only the shorter length counts, so a view equals every view it
      // begins; != runs over the left view's length alone.
      {"abc", "abcdef", false, false, true, false},
      {"abcdef", "abc", false, false, true, true},
      {"ab", "abc", false, false, true, false},
      {"", "abc", false, false, true, false},
      {"abc", "", false, false, true, true},
      {"", "", false, false, true, false},
      // A zero byte both sides hold ends the comparison.
      {"a\0b"s, "a\0c"s, false, false, true, false},
      // The end of the shorter right view reads as a zero byte, which
      // matches the left's zero byte and ends != as equal.
      {"a\0b"s, "a", false, false, true, false},
      {"a\0x"s, "ab", true, false, false, true}, // zero is below every byte
      {"ab", "a\0x"s, false, true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lhs) + " vs " +
                 testing::PrintToString(c.rhs));
    GuardedBytes lhsBytes(c.lhs), rhsBytes(c.rhs);
    ZString lhs = lhsBytes.view(), rhs = rhsBytes.view();
    EXPECT_EQ(lhs < rhs, c.less);
    EXPECT_EQ(lhs > rhs, c.greater);
    EXPECT_EQ(lhs == rhs, c.equal);
    EXPECT_EQ(lhs != rhs, c.notEqual);
  }
}

TEST(ZStringComparison, NotEqualToCStringComparesLengthsFirst) {
  struct Case {
    std::string view;
    const char *text;
    bool notEqual;
  };
  const Case cases[] = {
      {"", ".", true},
      {".", ".", false},
      {"..", ".", true},
      {"", "", false},
      {"abc", "abd", true},
      {"a\0c"s, "a", true}, // the same up to the zero, but longer
      {"a\0"s, "a", true},  // the C string's terminator is not counted
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.view) + " vs " + c.text);
    GuardedBytes bytes(c.view);
    EXPECT_EQ(bytes.view() != c.text, c.notEqual);
  }
}

TEST(ZStringComparison, LessStartsAtBothCursors) {
  struct Case {
    std::string lhs;
    int lhsCursor;
    std::string rhs;
    int rhsCursor;
    bool less;
  };
  const Case cases[] = {
      {"xab", 1, "ac", 0, true}, // compares ab with ac
      {"xab", 1, "ab", 0, false},
      // The count comes from the whole lengths (4), so the left side runs out
      // after one byte and its end reads as a zero byte.
      {"xyzb", 3, "bbbb", 0, true},
      {"ab", 0, "zzza", 3, false}, // 'b' against the right side's end
      {"abc", 3, "abc", 3, false}, // both at their ends
      {"abc", 3, "abc", 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lhs + "@" + std::to_string(c.lhsCursor) + " vs " + c.rhs +
                 "@" + std::to_string(c.rhsCursor));
    GuardedBytes lhsBytes(c.lhs), rhsBytes(c.rhs);
    ZString lhs = lhsBytes.view(), rhs = rhsBytes.view();
    lhs.incrementCursor(c.lhsCursor);
    rhs.incrementCursor(c.rhsCursor);
    EXPECT_EQ(lhs < rhs, c.less);
  }
}

TEST(ZStringComparison, OtherOperatorsIgnoreTheCursors) {
  ZString lhs("abc"), rhs("abd");
  lhs.incrementCursor(2);
  rhs.incrementCursor(1);
  EXPECT_TRUE(rhs > lhs);
  EXPECT_FALSE(lhs == rhs);
  EXPECT_TRUE(lhs != rhs);
  EXPECT_TRUE(lhs != "ab");
  EXPECT_FALSE(lhs != "abc");
}

// --- Output ------------------------------------------------------------------

TEST(ZStringOutput, WritesEveryByteOfTheWholeView) {
  ZString view("a\0b", 3);
  view.incrementCursor(2); // the cursor plays no part
  std::ostringstream os;
  brindle::operator+(brindle::operator+(os, view), "|") << view;
  EXPECT_EQ(os.str(), "a\0b|a\0b"s);
  EXPECT_EQ(view.str(), "a\0b"s);

  std::ostringstream fromString;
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
  GuardedBytes bytes("a\0cd"s);
  ZString view = bytes.view();
  for (const Case &c : cases)
    EXPECT_EQ(view.str(c.len), c.expected) << "len " << c.len;
  EXPECT_EQ(ZString().str(3), "");
}

// --- Whole-view operations ---------------------------------------------------

TEST(ZStringWholeView, ParsedAndUnparsedSplitAtTheCursor) {
  ZString record("11111:22222:33333:44444");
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
  target.setZString(source);
  EXPECT_EQ(target.getData(), bytes);
  EXPECT_EQ(target.getCursor(), bytes);
  EXPECT_EQ(target.str(), "abc");
  EXPECT_EQ(texts(target.getList()), (std::vector<std::string>{"x", "y"}));
}

namespace {

// A substring of `whole` starting `start` bytes after its data and holding
// `expected`, or, for a null `expected`, the empty view ZString().
void expectSubstring(ZString piece, ZString &whole, int start,
                     const char *expected) {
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
    view.incrementCursor(1); // the cursor plays no part
    const char *copy = view.c_str();
    EXPECT_EQ(std::string(copy, c.expected.size()), c.expected);
  }
  ZString empty;
  EXPECT_EQ(std::string(empty.c_str(), 1), "\0"s);
}

TEST(ZStringCStr, EachCallReleasesThePreviousCopy) {
  CopyHolder view("abc");
  const char *first = view.c_str();
  const char *second = view.c_str();
  EXPECT_EQ(view.terminatedCopy(), second);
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
  CopyHolder source("abc");
  const char *made = source.c_str();

  CopyHolder copied(source);
  EXPECT_EQ(copied.terminatedCopy(), nullptr);

  CopyHolder fresh;
  fresh = source;
  EXPECT_EQ(fresh.terminatedCopy(), nullptr);

  CopyHolder holding("xyz");
  const char *own = holding.c_str();
  holding = source;
  EXPECT_EQ(holding.terminatedCopy(), own); // kept until its next c_str()
  EXPECT_STREQ(holding.c_str(), "abc");
  EXPECT_STREQ(copied.c_str(), "abc");

  EXPECT_EQ(source.terminatedCopy(), made);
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
  copy.reset();
  copy.pop(); // nothing saved: stays at the start
  EXPECT_EQ(copy.getCursor(), copy.getData());
}

TEST(ZStringCopy, AssignmentTakesSectionsOverTheSameBytes) {
  ZString source("11111:22222");
  auto &sections = source.split(std::string(":"), 0);
  source.incrementCursor(3);
  source.push();
  ZString target("x:y:z");
  target.split(std::string(":"), 0);
  target = source;
  EXPECT_EQ(target.getCursor(), source.getCursor());
  ASSERT_EQ(target.getList().size(), 2u);
  for (size_t i = 0; i < sections.size(); ++i) {
    EXPECT_EQ(target.getList()[i].getData(), sections[i].getData());
    EXPECT_EQ(target.getList()[i].getLength(), sections[i].getLength());
  }
  target.reset();
  target.pop(); // the saved cursor came along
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
  colons.split(std::string(":"), 0);
  record[1] = colons;
  record = record[1];
  EXPECT_EQ(record.getData(), colons.getData());
  EXPECT_EQ(record.getList().size(), 20u);

  record = record.getList().back();
  EXPECT_EQ(record.getLength(), 0u);
  EXPECT_TRUE(record.getList().empty());
}

// --- Splitting ---------------------------------------------------------------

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
