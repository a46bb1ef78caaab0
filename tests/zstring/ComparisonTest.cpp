// The comparison operators: between two views, as strncmp over the shorter
// length with the cursor counted only by <, and the one meaning of each
// comparison between a view and a C string, a std::string or a
// std::string_view, in both orders. The README's "Surprises" states the same
// meanings. The views of the tables between two views end flush with a guard
// page, so a read past the end of either side faults.

#include "GuardedBytes.h"
#include "PlainReference.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>

using brindle::ZString;
using namespace std::string_literals;

namespace {

// The view operators' == rule, from the plain reference: equal over the
// shorter of the two lengths.
bool prefixEqual(std::string_view a, std::string_view b) {
  return plain::equal(a.data(), a.size(), b.data(), b.size());
}

// The view operators' != rule between two views, from the plain reference:
// a difference within the left side's length, the right side's end reading
// as a zero byte.
bool differsWithinLeft(std::string_view left, std::string_view right) {
  return plain::notEqual(left.data(), left.size(), right.data(), right.size());
}

// The members are read through GetParam(), which cppcheck does not follow.
struct Pair {
  // cppcheck-suppress unusedStructMember
  const char *view; // the view's bytes
  // cppcheck-suppress unusedStructMember
  const char *other; // the other side's bytes
};

// Each pair is tried with the view's cursor at 0 and moved to its end: no
// comparison in this table depends on the cursor.
const Pair kPairs[] = {
    {"abc", "abc"},    {"abc", "abcdef"}, // a prefix: == holds both ways, yet
                                          // not exactly equal
    {"abcdef", "abc"}, {"abc", "abd"},    {"abd", "abc"},
    {"", "abc"}, // the empty view equals every text under ==
    {"abc", ""},
};

// How a failure message shows a pair: "abc" vs "abcdef".
void PrintTo(const Pair &pair, std::ostream *os) {
  *os << '"' << pair.view << "\" vs \"" << pair.other << '"';
}

// The pair as the end of a test's name: abc_abcdef, "empty" standing for "".
std::string pairName(const ::testing::TestParamInfo<Pair> &info) {
  auto word = [](const char *bytes) {
    return *bytes ? std::string(bytes) : std::string("empty");
  };
  return word(info.param.view) + "_" + word(info.param.other);
}

class ZStringMixedComparison : public ::testing::TestWithParam<Pair> {
protected:
  // The view under test, with its cursor moved as the parameter asks.
  ZString view(bool cursorAtEnd) {
    ZString result(GetParam().view);
    if (cursorAtEnd)
      result.incrementCursor(static_cast<int>(result.getLength()));
    return result;
  }
};

} // namespace

// --- Between two views ------------------------------------------------------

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

// --- With C strings, standard strings and string views ----------------------

TEST_P(ZStringMixedComparison, ViewsCStringsAndStringsFollowTheViewRules) {
  const std::string_view a = GetParam().view;
  const std::string_view b = GetParam().other;
  const char *cString = GetParam().other;
  std::string string(GetParam().other);
  const bool prefix = prefixEqual(a, b);
  for (bool cursorAtEnd : {false, true}) {
    SCOPED_TRACE(cursorAtEnd ? "cursor at the end" : "cursor at the start");
    const ZString v = view(cursorAtEnd);
    const ZString other(GetParam().other);
    EXPECT_EQ(v == other, prefix);
    EXPECT_EQ(v != other, differsWithinLeft(a, b));

    EXPECT_EQ(v == cString, prefix);
    EXPECT_EQ(cString == v, prefix);
    EXPECT_EQ(v != cString, a != b); // the one exact test among them
    EXPECT_EQ(cString != v, !prefix);

    EXPECT_EQ(v == string, prefix);
    EXPECT_EQ(string == v, prefix);
    EXPECT_EQ(v == std::string(GetParam().other), prefix);
    EXPECT_EQ(std::string(GetParam().other) == v, prefix);
    EXPECT_EQ(v != string, differsWithinLeft(a, b));
    EXPECT_EQ(v != std::string(GetParam().other), differsWithinLeft(a, b));
    EXPECT_EQ(string != v, !prefix);
  }
}

TEST_P(ZStringMixedComparison, StringViewsCompareTheWholeViewExactly) {
  const std::string_view a = GetParam().view;
  const std::string_view b = GetParam().other;
  for (bool cursorAtEnd : {false, true}) {
    SCOPED_TRACE(cursorAtEnd ? "cursor at the end" : "cursor at the start");
    const ZString v = view(cursorAtEnd);
    EXPECT_EQ(v == b, a == b);
    EXPECT_EQ(b == v, a == b);
    EXPECT_EQ(v != b, a != b);
    EXPECT_EQ(b != v, a != b);
    EXPECT_EQ(v < b, a < b);
    EXPECT_EQ(b < v, b < a);
    EXPECT_EQ(v > b, a > b);
    EXPECT_EQ(v <= b, a <= b);
    EXPECT_EQ(v >= b, a >= b);
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ZStringMixedComparison,
                         ::testing::ValuesIn(kPairs), pairName);

TEST(ZStringMixedComparison,
     OrderingWithCStringsAndStringsFollowsTheViewRules) {
  // "abc" is neither less nor greater than "abcdef" for views (equal within
  // three bytes), while a std::string_view puts it first.
  ZString shorter("abc");
  std::string longer("abcdef");
  EXPECT_FALSE(shorter < "abcdef");
  EXPECT_FALSE(shorter > "abcdef");
  EXPECT_FALSE(shorter < longer);
  EXPECT_TRUE(shorter < std::string_view(longer));
  // < starts at the cursor: moved on, the view compares "bc" with "ac".
  EXPECT_TRUE(shorter < "ac");
  shorter.nextChar();
  EXPECT_FALSE(shorter < "ac");
  EXPECT_FALSE(shorter > "abcdef"); // > still starts at both starts
}

TEST(ZStringMixedComparison, StringViewKeysKeepPrefixesApart) {
  ZString shortKey("abc");
  ZString longKey("abcdef");
  std::map<std::string_view, int> counts;
  ++counts[shortKey];
  ++counts[longKey];
  ++counts[ZString("abc")];
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts["abc"], 2);
  EXPECT_TRUE(shortKey == longKey) << "the reason views make poor map keys";
}
