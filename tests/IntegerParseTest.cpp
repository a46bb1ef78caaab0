// asInteger reads up to eight digits at once as one word. Held against
// stream extraction (PlainReference.h) at every length from 1 to 24 bytes and
// from every start, so that each digit falls at every place of a word and the
// word at every alignment; the bytes end flush against a guard page, so a
// load past the view's end faults. The digits differ from each other, so
// digits taken in the wrong order give another value whatever the machine's
// byte order.

#include "GuardedBytes.h"
#include "PlainReference.h"
#include "PrintableBytes.h"
#include "RandomText.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

using brindle::ZString;

namespace {

const size_t kLongest = 24;

// Bytes that end a number and lie close to the digits in value or in bits: a
// word-wide test that takes one of them for a digit reads on.
const std::string kNonDigits("/: \x00\x7f\xb0\xb9\xba\xcf\xff", 10);

// asInteger of the bytes [begin, end) of `bytes`, which must be what stream
// extraction gives.
void expectSameValue(const GuardedBytes &bytes, size_t begin, size_t end) {
  ZString view(bytes.data() + begin, end - begin);
  ASSERT_EQ(plain::asInteger(bytes.data() + begin, end - begin),
            view.asInteger())
      << "asInteger of \""
      << printable(std::string(bytes.data() + begin, end - begin)) << "\"";
}

// Every view of `text` that ends at the guard page.
void expectSameFromEveryStart(const std::string &text) {
  GuardedBytes bytes(text);
  for (size_t begin = 0; begin < text.size(); ++begin)
    ASSERT_NO_FATAL_FAILURE(expectSameValue(bytes, begin, text.size()));
}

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

} // namespace
