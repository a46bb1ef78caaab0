// How a view meets ordinary C++: const views and const or temporary
// arguments, std::string_view in both directions, and the one meaning of each
// comparison between a view and a view, a C string, a std::string or a
// std::string_view, in both orders. The README's "Surprises" states the same
// meanings.

#include "PlainReference.h"
#include "TempDir.h"
#include <brindle/File.h>
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <charconv>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

using brindle::ZString;

static_assert(std::is_convertible_v<ZString, std::string_view>,
              "a view passes wherever a std::string_view is taken");
static_assert(std::is_constructible_v<ZString, std::string_view>);
static_assert(!std::is_convertible_v<std::string_view, ZString>,
              "only an explicit construction makes a view of a string_view");
static_assert(std::is_convertible_v<std::string &, ZString>);
static_assert(!std::is_convertible_v<const std::string &, ZString>,
              "a const string converts only explicitly, through string_view");

namespace {

std::string_view asStringView(std::string_view text) { return text; }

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
                         ::testing::ValuesIn(kPairs));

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

// --- std::string_view --------------------------------------------------------

TEST(ZStringStringView, ConversionIsTheWholeViewWhereverTheCursorStands) {
  char bytes[] = "12:34";
  ZString view(bytes);
  view.incrementCursor(3);
  std::string_view whole = view;
  EXPECT_EQ(whole.data(), bytes);
  EXPECT_EQ(whole, "12:34");
  EXPECT_EQ(asStringView(view.unparsed()), "34");
  EXPECT_EQ(asStringView(view.parsed()), "12:");
  EXPECT_TRUE(std::string_view(ZString()).empty());
}

TEST(ZStringStringView, ZeroBytesStayInTheConversion) {
  const char bytes[] = {'a', '\0', 'b'};
  EXPECT_EQ(std::string_view(ZString(bytes, 3)), std::string_view(bytes, 3));
}

TEST(ZStringStringView, FromCharsReadsAViewThroughDataAndSize) {
  ZString record("uid=1000;");
  ASSERT_TRUE(record.ifNext("uid="));
  std::string_view digits = record.getTokenInclude("0123456789");
  int value = 0;
  auto result =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  EXPECT_EQ(result.ec, std::errc());
  EXPECT_EQ(value, 1000);
  EXPECT_EQ(result.ptr, digits.data() + digits.size());
}

TEST(ZStringStringView, ExplicitConstructionViewsTheSameBytes) {
  std::string text("key=value");
  std::string_view source(text);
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
  EXPECT_TRUE(view == ZString("false"));
}

TEST(ZStringConst, OnlyReadArgumentsMayBeTemporaries) {
  ZString record("a--b--c");
  EXPECT_EQ(record.split(ZString("--"), 0).size(), 3u);
  const ZString dash("-");
  ZString text("-x");
  EXPECT_TRUE(text.ifNext(dash));
  EXPECT_TRUE(text.ifNext(ZString("x")));
  EXPECT_TRUE(text.eod());
}

TEST(FileConst, NameAndWrittenViewMayBeConstOrTemporary) {
  TempDir dir;
  std::string path = dir.file("const.txt");
  const ZString name(path.c_str());
  {
    brindle::File out(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    out.write(ZString("one,"));
    out.write("two");
  }
  EXPECT_EQ(readFile(path), "one,two");
  const brindle::File in(path.c_str(), O_RDONLY, 0);
  EXPECT_EQ(in.size, 7u);
  EXPECT_EQ(in.asString().size(), 7u);
  EXPECT_FALSE(in.eof());
}
