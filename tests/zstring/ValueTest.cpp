// Value tests and conversion: startsWith, the equals overloads, asInteger,
// asInteger64, ifInteger and boolValue; the two whole-view conversions
// against the stream extraction they follow and ifInteger against
// std::from_chars, on seeded random and adversarial texts, word by word at
// every length and alignment, and while the global locale changes. The views
// over table rows end flush with a guard page, so a read past a view's end
// faults instead of passing unnoticed.

#include "ChildProcess.h"
#include "GroupingLocale.h"
#include "GuardedBytes.h"
#include "LibraryOutcome.h"
#include "PlainReference.h"
#include "PrintableBytes.h"
#include "RandomText.h"
#include "ReferenceSweep.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using brindle::ZString;
using namespace std::string_literals;

namespace {

// Moves the view's cursor to its end; the whole-view operations ignore it.
void moveCursorToEnd(ZString &view) { view.incrementCursor(INT_MAX); }

// `read` of a view of `bytes` gives `expected` from the view's start and with
// its cursor at the end, and so does stream extraction into an `Int`.
template <class Int, class Read>
void expectWholeViewReads(const std::string &bytes, Int expected, Read read) {
  SCOPED_TRACE(testing::PrintToString(bytes));
  EXPECT_EQ(plain::extracted<Int>(bytes.data(), bytes.size()), expected)
      << "table drifted from the stream";
  GuardedBytes guarded(bytes);
  ZString view = guarded.view();
  EXPECT_EQ(read(view), expected);
  moveCursorToEnd(view);
  EXPECT_EQ(read(view), expected) << "cursor at the end";
}

} // namespace

// --- asInteger ---------------------------------------------------------------

TEST(ZStringAsInteger, ReadsAsStreamExtractionDoes) {
  struct Case {
    std::string bytes;
    int expected;
  };
  const Case cases[] = {
      {"42", 42},
      {"  42", 42},
      {" \t\n\v\f\r42", 42}, // every byte the classic locale calls space
      {std::string{'\x1c', '5'}, 0}, // a C0 separator is no classic space
      {std::string{'\xa0', '5'}, 0}, // nor is a byte above 0x7f
      {"+42", 42},
      {"-7", -7},
      {"-0", 0},
      {"42abc", 42},
      {"42 17", 42},
      {"017", 17},                   // no octal
      {"000000000000000000042", 42}, // leading zeros never overflow
      {"3.9", 3},
      {"1e3", 1},
      {"1,000", 1}, // no grouping in the classic locale
      {"0x1F", 0},  // no hexadecimal: the number ends after its 0
      {std::string{'4', '\0', '2'}, 4},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"0002147483647", INT_MAX},
      {"4294967296", INT_MAX},
      {"9223372036854775808", INT_MAX},
      {"99999999999999999999", INT_MAX}, // beyond even long long
      {"999999999999999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-0000002147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"-4294967296", INT_MIN},
      {"-9223372036854775809", INT_MIN},
      {"-99999999999999999999", INT_MIN},
      {"+0", 0},
      {"", 0},
      {" \t\n", 0},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {"- 5", 0}, // no blank between sign and digits
      {"+-5", 0},
      {std::string{'\0', '5'}, 0},
  };
  for (const Case &c : cases)
    expectWholeViewReads(c.bytes, c.expected,
                         [](const ZString &view) { return view.asInteger(); });
}

// --- asInteger64 -------------------------------------------------------------

TEST(ZStringAsInteger64, ReadsAsStreamExtractionDoesIntoAnInt64) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::string bytes;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"42", 42},
      {" \t\n\v\f\r-7", -7},
      {"+42 kB", 42},
      {"2147483648", 2147483648}, // past the int bounds
      {"-2147483649", -2147483649},
      {"4294967296", 4294967296},
      {"1234567890123456789", 1234567890123456789}, // nineteen digits
      {"9223372036854775807", max},
      {"9223372036854775808", max},
      {"10000000000000000000", max}, // twenty digits, below 2^64
      {"18446744073709551615", max},
      {"18446744073709551616", max}, // 2^64
      {"999999999999999999999999999999", max},
      {"-9223372036854775807", min + 1},
      {"-9223372036854775808", min},
      {"-9223372036854775809", min},
      {"-99999999999999999999", min},
      {"000000009223372036854775807", max}, // the zeros fill the first word
      {"0000000000000000000000000042", 42},
      {"1,000", 1},
      {"0x1F", 0},
      {"3.9", 3},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"- 5", 0},
      {"+-5", 0},
  };
  for (const Case &c : cases)
    expectWholeViewReads(c.bytes, c.expected, [](const ZString &view) {
      return view.asInteger64();
    });
  EXPECT_EQ(ZString().asInteger64(), 0);
}

// --- ifInteger ---------------------------------------------------------------

TEST(ZStringIfInteger, ReadsASignAndDigitsAtTheCursor) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const struct Case {
    std::string bytes;
    int cursor;                        // before the call
    std::optional<std::int64_t> value; // none: false
    int cursorAfter;
  } cases[] = {
      {"42 kB", 0, 42, 2},
      {"-17,", 0, -17, 3},
      {"+5", 0, 5, 2},
      {"007", 0, 7, 3},
      {"-0", 0, 0, 2},
      {"rx 42 tx", 3, 42, 5},
      {"1,000", 0, 1, 1}, // no grouping, whatever the locale
      {"3.9", 0, 3, 1},
      {"4\0002"s, 0, 4, 1},
      {"1234567890123456789x", 0, 1234567890123456789, 19},
      {"9223372036854775807", 0, max, 19},
      {"-9223372036854775808", 0, min, 20},
      {"00000000000000000000009223372036854775807", 0, max, 41},
      {" 42", 0, std::nullopt, 0}, // no whitespace skipped
      {"", 0, std::nullopt, 0},
      {"abc", 0, std::nullopt, 0},
      {"42", 2, std::nullopt, 2}, // at the end
      {"-", 0, std::nullopt, 0},
      {"+", 0, std::nullopt, 0},
      {"+-5", 0, std::nullopt, 0},
      {"--5", 0, std::nullopt, 0},
      {"- 5", 0, std::nullopt, 0},
      {"\xd9", 0, std::nullopt, 0},
      // Too large: a digit stands at the cursor, or after the sign.
      {"9223372036854775808", 0, std::nullopt, 0},
      {"-9223372036854775809", 0, std::nullopt, 0},
      {"+9223372036854775808", 0, std::nullopt, 0},
      {"18446744073709551616", 0, std::nullopt, 0},
      {"99999999999999999999999", 0, std::nullopt, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(printable(c.bytes) + " cursor " + std::to_string(c.cursor));
    GuardedBytes bytes(c.bytes);
    plain::Outcome want =
        plain::ifInteger(bytes.data(), bytes.size(), size_t(c.cursor));
    EXPECT_EQ(want.piece.has_value(), c.value.has_value())
        << "table drifted from std::from_chars";
    ZString view = bytes.view();
    view.incrementCursor(c.cursor);
    ASSERT_EQ(observedIfInteger(view), want);
    EXPECT_EQ(view.getCursor(), bytes.data() + c.cursorAfter);
    if (c.value) {
      EXPECT_EQ(want.value, *c.value);
    }
  }
  std::int64_t value = 7;
  ZString empty;
  EXPECT_FALSE(empty.ifInteger(value));
  EXPECT_EQ(value, 7);
}

TEST(ZStringIfInteger, NumberAfterNumberToTheEnd) {
  GuardedBytes bytes(std::string("eth0 4294967296 -3 +17 0"));
  ZString row = bytes.view();
  row.getTokenExclude(" ");
  std::vector<std::int64_t> numbers;
  std::int64_t value = 0;
  while (row.skipWhitespace() > 0 && row.ifInteger(value))
    numbers.push_back(value);
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{4294967296, -3, 17, 0}));
  EXPECT_TRUE(row.eod());
}

TEST(DifferentialIfInteger, FromEachCursorAgainstFromChars) {
  Random random(6010);
  for (int trial = 0; trial < 400; ++trial) {
    std::string text = randomText(random, randomLength(random, 60),
                                  "0123456789", "+- x\0"s, 0.15);
    ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
        text, "ifInteger", observedIfInteger, plain::ifInteger));
  }
}

TEST(ZStringAsInteger, StopsAtTheViewsEnd) {
  // The bytes after each view would change the number if they were read.
  const char text[] = "  -2147483648999";
  EXPECT_EQ(ZString(text, 2).asInteger(), 0);
  EXPECT_EQ(ZString(text, 4).asInteger(), -2);
  EXPECT_EQ(ZString(text, 13).asInteger(), INT_MIN);
  EXPECT_EQ(ZString().asInteger(), 0);
}

TEST(ZStringAsInteger, FollowsTheStreamUnderAGroupingGlobalLocale) {
  ScopedGlobalLocale grouping(groupingLocale());
  ASSERT_EQ(plain::asInteger("1,000"), 1000)
      << "the grouping locale is not in effect";
  const char *const inputs[] = {
      "1,000",
      "12,345,678",
      "-2,147,483,648",
      "2,147,483,648",
      "1,00",
      "10,00,000",
      "1,,000",
      ",5",
      "5,",
      " 42",
      "42",
      "abc",
      "-",
      "0x1F",
      "3.9",
      "99999999999999999999",
  };
  for (const char *input : inputs) {
    SCOPED_TRACE(input);
    GuardedBytes bytes{std::string(input)};
    EXPECT_EQ(bytes.view().asInteger(), plain::asInteger(input));
  }
}

// --- The integer calls word by word -------------------------------------------

// asInteger, asInteger64 and ifInteger read up to eight digits at once as one
// word. Held against stream extraction and std::from_chars (PlainReference.h)
// at every length from 1 to 24 bytes and
// from every start, so that each digit falls at every place of a word and the
// word at every alignment; the bytes end flush against a guard page, so a
// load past the view's end faults. The digits differ from each other, so
// digits taken in the wrong order give another value whatever the machine's
// byte order.

namespace {

const size_t kLongest = 24;

// Bytes that end a number and lie close to the digits in value or in bits: a
// word-wide test that takes one of them for a digit reads on.
const std::string kNonDigits("/: \x00\x7f\xb0\xb9\xba\xcf\xff", 10);

// asInteger, asInteger64 and ifInteger of the bytes [begin, end) of `bytes`,
// which must be what stream extraction and std::from_chars give.
void expectSameValue(const GuardedBytes &bytes, size_t begin, size_t end) {
  const char *from = bytes.data() + begin;
  const size_t length = end - begin;
  ZString view(from, length);
  SCOPED_TRACE("\"" + printable(std::string(from, length)) + "\"");
  ASSERT_EQ(plain::asInteger(from, length), view.asInteger()) << "asInteger";
  ASSERT_EQ(plain::asInteger64(from, length), view.asInteger64())
      << "asInteger64";
  ASSERT_EQ(plain::ifInteger(from, length, 0), observedIfInteger(view))
      << "ifInteger";
}

// Every view of `text` that ends at the guard page.
void expectSameFromEveryStart(const std::string &text) {
  GuardedBytes bytes(text);
  for (size_t begin = 0; begin < text.size(); ++begin)
    ASSERT_NO_FATAL_FAILURE(expectSameValue(bytes, begin, text.size()));
}

} // namespace

TEST(IntegerParse, DigitsOfEveryLengthFromEveryStart) {
  std::mt19937 random(7001);
  for (size_t length = 1; length <= kLongest; ++length)
    for (const char *digits : {"0123456789", "9", "0", "12"})
      ASSERT_NO_FATAL_FAILURE(
          expectSameFromEveryStart(randomText(random, length, digits)));
}

// A digit after the view's end must not count: every view of a run of
// digits, the guard page only after the last.
TEST(IntegerParse, DigitsAfterTheViewDoNotCount) {
  std::mt19937 random(7002);
  for (size_t length = 1; length <= kLongest; ++length) {
    GuardedBytes bytes(randomText(random, length, "123456789"));
    for (size_t begin = 0; begin < length; ++begin)
      for (size_t end = begin + 1; end <= length; ++end)
        ASSERT_NO_FATAL_FAILURE(expectSameValue(bytes, begin, end));
  }
}

TEST(IntegerParse, EachNonDigitEndsTheNumberAtEveryPlace) {
  std::mt19937 random(7003);
  for (size_t length = 1; length <= kLongest; ++length)
    for (size_t place = 0; place < length; ++place)
      for (char nonDigit : kNonDigits) {
        std::string text = randomText(random, length, "0123456789");
        text[place] = nonDigit;
        GuardedBytes bytes(text);
        ASSERT_NO_FATAL_FAILURE(expectSameValue(bytes, 0, length));
      }
}

TEST(IntegerParse, SignsAndWhitespaceBeforeDigitsOfEveryLength) {
  std::mt19937 random(7004);
  for (size_t length = 1; length <= kLongest; ++length)
    for (const char *lead : {"-", "+", " ", "\t-", " +"})
      ASSERT_NO_FATAL_FAILURE(expectSameFromEveryStart(
          lead + randomText(random, length, "0123456789")));
}

// --- asInteger and the global locale -----------------------------------------

// asInteger reads a number as std::istream >> int does under the global locale
// of the moment: its quick classic path must never outlive a switch to
// another locale, nor hang a child forked while other threads parse. Each
// result is checked against a fresh std::istringstream, which takes the
// global locale when it is made.

namespace {

// Texts that the classic and the grouping locale read differently, and some
// that both read alike.
const std::vector<std::string> kTexts = {"1,000", "-12,345,678", "1,00",
                                         "42",    " +7,777",     "abc"};

// What std::istream >> int reads from `text` under `locale`.
int streamRead(const std::string &text, const std::locale &locale) {
  std::istringstream stream(text);
  stream.imbue(locale);
  int value = 0;
  stream >> value;
  return value;
}

} // namespace

TEST(IntegerLocale, EachSwitchOfTheGlobalLocaleIsSeenByTheNextCall) {
  ScopedGlobalLocale restore(std::locale::classic());
  for (int round = 0; round < 6; ++round) {
    std::locale::global(round % 2 ? groupingLocale() : std::locale::classic());
    for (const std::string &text : kTexts) {
      ZString view(text.data(), text.size());
      EXPECT_EQ(view.asInteger(), plain::asInteger(text))
          << "'" << text << "' in round " << round;
      EXPECT_EQ(view.asInteger64(), plain::asInteger64(text))
          << "asInteger64 of '" << text << "' in round " << round;
    }
  }
}

TEST(IntegerLocale, ReadsByOneLocaleOrTheOtherWhileAThreadSwitchesThem) {
  ScopedGlobalLocale restore(std::locale::classic());
  ScopedAlarm bounded(60);
  // Filled by index: growing a vector<int> here would put this file's
  // checked copy of that code (the asan build's -D_GLIBCXX_SANITIZE_VECTOR)
  // in place of the unchecked one GoogleTest's prebuilt library grows its own
  // vector<int> with, and GoogleTest's next growth would report an overflow.
  std::vector<int> classic(kTexts.size()), grouped(kTexts.size());
  for (size_t i = 0; i < kTexts.size(); ++i) {
    classic[i] = streamRead(kTexts[i], std::locale::classic());
    grouped[i] = streamRead(kTexts[i], groupingLocale());
  }
  ASSERT_NE(classic[0], grouped[0]) << "the grouping locale groups nothing";

  std::atomic<bool> done{false};
  std::thread switcher([&done] {
    for (unsigned n = 0; !done.load(std::memory_order_relaxed); ++n)
      std::locale::global(n % 2 ? groupingLocale() : std::locale::classic());
  });
  // Until both locales have been seen, and at least a while beyond.
  bool sawClassic = false, sawGrouped = false, wrong = false;
  for (int pass = 0; !wrong && (pass < 20000 || !sawClassic || !sawGrouped);
       ++pass) {
    for (size_t i = 0; i < kTexts.size(); ++i) {
      ZString view(kTexts[i].data(), kTexts[i].size());
      int got = view.asInteger();
      std::int64_t got64 = view.asInteger64();
      wrong = wrong || (got != classic[i] && got != grouped[i]) ||
              (got64 != classic[i] && got64 != grouped[i]);
      if (classic[i] != grouped[i]) {
        sawClassic = sawClassic || got == classic[i];
        sawGrouped = sawGrouped || got == grouped[i];
      }
    }
  }
  done = true;
  switcher.join();
  EXPECT_FALSE(wrong) << "a result that neither locale gives";
}

TEST(IntegerLocale, AChildForkedWhileThreadsParseReadsNumbersAtOnce) {
  ScopedAlarm bounded(60);
  const int kParsers = 3;
  std::atomic<bool> done{false};
  std::atomic<int> atWork{0};
  std::vector<std::thread> parsers;
  for (int n = 0; n < kParsers; ++n)
    parsers.emplace_back([&done, &atWork] {
      ZString number("12345");
      EXPECT_EQ(number.asInteger(), 12345);
      ++atWork;
      while (!done.load(std::memory_order_relaxed))
        ASSERT_EQ(number.asInteger(), 12345);
    });
  // Every parser has made its first call before the first fork: under a
  // sanitizer, a child forked while a new thread makes its first allocations
  // may wait for ever on a lock of the sanitizer's allocator.
  while (atWork.load() < kParsers)
    std::this_thread::yield();
  for (int child = 0; child < 20; ++child)
    EXPECT_EQ(
        inChild(::fork, [] { return ZString("-1,000").asInteger() == -1; }),
        kChildPassed);
  done = true;
  for (std::thread &parser : parsers)
    parser.join();
}

// --- boolValue ---------------------------------------------------------------

TEST(ZStringBoolValue, FalseOnlyForFalseZeroOrNothing) {
  struct Case {
    std::string bytes;
    bool expected;
  };
  const Case cases[] = {
      {"false", false},
      {"0", false},
      {"", false},
      {"False", true},
      {"FALSE", true},
      {"00", true},
      {" 0", true}, // no trimming
      {"0 ", true},
      {"false\n", true},
      {"no", true},
      {"off", true},
      {"true", true},
      {"1", true},
      {std::string(1, '\0'), true}, // one zero byte is not the empty view
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    GuardedBytes bytes(c.bytes);
    ZString view = bytes.view();
    EXPECT_EQ(view.boolValue(), c.expected);
    moveCursorToEnd(view);
    EXPECT_EQ(view.boolValue(), c.expected) << "cursor at the end";
  }
  EXPECT_FALSE(ZString().boolValue());
  const char text[] = "falsehood";
  EXPECT_FALSE(ZString(text, 5).boolValue());
}

// --- equals ------------------------------------------------------------------

TEST(ZStringEquals, CStringMustBeTheWholeView) {
  struct Case {
    std::string bytes;
    const char *value;
    bool expected;
  };
  const Case cases[] = {
      {"abc", "abc", true},
      {"abcd", "abc", false},
      {"ab", "abc", false},
      {"abC", "abc", false},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      {std::string("a\0", 2), "a", false}, // a zero byte equals no C string
      {std::string("\0", 1), "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " vs " + c.value);
    std::string mutableValue(c.value);
    GuardedBytes bytes(c.bytes);
    ZString view = bytes.view();
    EXPECT_EQ(view.equals(c.value), c.expected);
    EXPECT_EQ(view.equals(mutableValue.data()), c.expected) << "char *";
    view.nextChar();
    char *cursor = view.getCursor();
    EXPECT_EQ(view.equals(c.value), c.expected) << "cursor moved";
    // What the const declaration promises, checked; cppcheck takes it on trust.
    // cppcheck-suppress knownConditionTrueFalse
    EXPECT_EQ(view.getCursor(), cursor);
  }
}

TEST(ZStringEquals, StdStringComparesZeroBytesLikeAnyOther) {
  struct Case {
    std::string bytes;
    std::string value;
    bool expected;
  };
  const Case cases[] = {
      {"abc", "abc", true},
      {"abc", "abc ", false},
      {"abc", "ab", false},
      {"", "", true},
      {"", "a", false},
      {std::string("a\0b", 3), std::string("a\0b", 3), true},
      // Equal as C strings, yet the bytes after the zero byte differ.
      {std::string("a\0b", 3), std::string("a\0c", 3), false},
      {std::string("a\0", 2), "a", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " vs " +
                 testing::PrintToString(c.value));
    std::string value = c.value;
    GuardedBytes bytes(c.bytes);
    ZString view = bytes.view();
    EXPECT_EQ(view.equals(value), c.expected);
    moveCursorToEnd(view);
    EXPECT_EQ(view.equals(value), c.expected) << "cursor at the end";
    // What the const declaration promises, checked; cppcheck takes it on trust.
    // cppcheck-suppress knownConditionTrueFalse
    EXPECT_EQ(value, c.value);
  }
}

TEST(ZStringEquals, ViewUsesTheOthersRemainingLengthAndItsStart) {
  struct Case {
    std::string mine;
    int myCursor;
    std::string other;
    int otherCursor;
    bool expected;
  };
  const Case cases[] = {
      {"abc", 0, "abc", 0, true},
      {"abc", 2, "abc", 0, true}, // this view's cursor plays no part
      {"abc", 0, "abd", 0, false},
      {"ab", 0, "abc", 0, false},
      {"abc", 0, "ab", 0, false},
      // Three bytes remain after the other's cursor; its first three are abc.
      {"abc", 0, "abcde", 2, true},
      // The bytes compared start at the other's data, not its cursor.
      {"cde", 0, "abcde", 2, false},
      {"abc", 0, "abc", 1, false},
      {"", 0, "abc", 3, true}, // no byte is compared
      {"abc", 0, "abc", 3, false},
      {"", 0, "", 0, true},
      // A zero byte held by both ends the comparison as equal.
      {std::string("a\0x", 3), 0, std::string("a\0y", 3), 0, true},
      {std::string("a\0x", 3), 0, "abx", 0, false},
      {std::string("\0", 1), 0, "a", 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.mine) + "@" +
                 std::to_string(c.myCursor) + " vs " +
                 testing::PrintToString(c.other) + "@" +
                 std::to_string(c.otherCursor));
    GuardedBytes mineBytes(c.mine), otherBytes(c.other);
    ZString mine = mineBytes.view(), other = otherBytes.view();
    mine.incrementCursor(c.myCursor);
    other.incrementCursor(c.otherCursor);
    char *myCursor = mine.getCursor(), *otherCursor = other.getCursor();
    EXPECT_EQ(mine.equals(other), c.expected);
    // What the const declaration promises, checked; cppcheck takes it on trust.
    // cppcheck-suppress knownConditionTrueFalse
    EXPECT_EQ(mine.getCursor(), myCursor);
    // cppcheck-suppress knownConditionTrueFalse
    EXPECT_EQ(other.getCursor(), otherCursor);
  }
}

TEST(ZStringEquals, ViewEqualsItselfOnlyWithItsCursorAtTheStart) {
  GuardedBytes bytes(std::string("abc"));
  ZString view = bytes.view();
  EXPECT_TRUE(view.equals(view));
  view.nextChar();
  EXPECT_FALSE(view.equals(view));
  view.reset();
  EXPECT_TRUE(view.equals(view));
}

TEST(ZStringEquals, EmptyViewOverloads) {
  ZString empty;
  ZString otherEmpty;
  std::string emptyString, letter("a");
  EXPECT_TRUE(empty.equals(""));
  EXPECT_FALSE(empty.equals("a"));
  EXPECT_TRUE(empty.equals(emptyString));
  EXPECT_FALSE(empty.equals(letter));
  EXPECT_TRUE(empty.equals(otherEmpty));
}

// --- startsWith --------------------------------------------------------------

TEST(ZStringStartsWith, TestsTheUnparsedPartFromTheCursor) {
  struct Case {
    std::string bytes;
    int cursor;
    const char *value;
    bool expected;
  };
  const Case cases[] = {
      {"abc", 0, "ab", true},
      {"abc", 0, "abc", true},
      {"abc", 0, "", true},
      {"abc", 0, "A", false},
      {"abc", 1, "bc", true},
      {"abc", 1, "ab", false}, // the bytes before the cursor take no part
      {"abc", 3, "", true},
      {"", 0, "", true},
      {"", 0, "a", false},
      {std::string("\0b", 2), 0, "b", false},
      {std::string("a\0", 2), 0, "a", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + "@" +
                 std::to_string(c.cursor) + " vs " + c.value);
    GuardedBytes bytes(c.bytes);
    ZString view = bytes.view();
    view.incrementCursor(c.cursor);
    char *cursor = view.getCursor();
    EXPECT_EQ(view.startsWith(c.value), c.expected);
    // What the const declaration promises, checked; cppcheck takes it on trust.
    // cppcheck-suppress knownConditionTrueFalse
    EXPECT_EQ(view.getCursor(), cursor);
  }
  EXPECT_TRUE(ZString().startsWith(""));
  EXPECT_FALSE(ZString().startsWith("a"));
}

TEST(ZStringStartsWith, NeverMatchesPastTheEnd) {
  // Each value is one byte longer than the unparsed part, so comparing it
  // whole would touch the guard page.
  GuardedBytes bytes(std::string("abc"));
  ZString view = bytes.view();
  const char *const past[] = {"abcd", "bcd", "cd", "d"};
  for (int cursor = 0; cursor <= 3; ++cursor) {
    view.reset();
    view.incrementCursor(cursor);
    SCOPED_TRACE(cursor);
    EXPECT_FALSE(view.startsWith(past[cursor]));
  }
  EXPECT_TRUE(view.startsWith("")) << "at the end";
  // The byte after the view would complete the match.
  const char text[] = "abcd";
  EXPECT_FALSE(ZString(text, 2).startsWith("abc"));
}

// --- The integer calls against the stream and std::from_chars ---------------

namespace {

void expectSameInteger(const std::string &text) {
  GuardedBytes bytes(text);
  ASSERT_NO_FATAL_FAILURE(expectSameValue(bytes, 0, text.size()));
}

} // namespace

TEST(DifferentialInteger, WhitespaceSignsDigitsAndTails) {
  const std::string spaces[] = {"", " ", "\t\n", "\v\f\r ",
                                std::string("\0 ", 2)};
  const std::string signs[] = {"", "+", "-", "+-", "--", " -", "- "};
  const std::string tails[] = {
      "", "abc", " 17", ".9", "e3", std::string("\0 5", 3), "x"};
  std::mt19937 random(6009);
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
