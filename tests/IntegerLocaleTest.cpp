// asInteger reads a number as std::istream >> int does under the global locale
// of the moment: its quick classic path must never outlive a switch to
// another locale, nor hang a child forked while other threads parse. Each
// result is checked against a fresh std::istringstream, which takes the
// global locale when it is made.

#include "ChildProcess.h"
#include "GroupingLocale.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using brindle::ZString;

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

// The same under the global locale of the moment.
int streamRead(const std::string &text) {
  return streamRead(text, std::locale());
}

TEST(IntegerLocale, EachSwitchOfTheGlobalLocaleIsSeenByTheNextCall) {
  ScopedGlobalLocale restore(std::locale::classic());
  for (int round = 0; round < 6; ++round) {
    std::locale::global(round % 2 ? groupingLocale() : std::locale::classic());
    for (const std::string &text : kTexts)
      EXPECT_EQ(ZString(text.data(), text.size()).asInteger(), streamRead(text))
          << "'" << text << "' in round " << round;
  }
}

TEST(IntegerLocale, ReadsByOneLocaleOrTheOtherWhileAThreadSwitchesThem) {
  ScopedGlobalLocale restore(std::locale::classic());
  ScopedAlarm bounded(60);
  std::vector<int> classic, grouped;
  for (const std::string &text : kTexts) {
    classic.push_back(streamRead(text, std::locale::classic()));
    grouped.push_back(streamRead(text, groupingLocale()));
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
      int got = ZString(kTexts[i].data(), kTexts[i].size()).asInteger();
      wrong = wrong || (got != classic[i] && got != grouped[i]);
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
  std::atomic<bool> done{false};
  std::vector<std::thread> parsers;
  for (int n = 0; n < 3; ++n)
    parsers.emplace_back([&done] {
      ZString number("12345");
      while (!done.load(std::memory_order_relaxed))
        ASSERT_EQ(number.asInteger(), 12345);
    });
  for (int child = 0; child < 20; ++child)
    EXPECT_EQ(
        inChild(::fork, [] { return ZString("-1,000").asInteger() == -1; }),
        kChildPassed);
  done = true;
  for (std::thread &parser : parsers)
    parser.join();
}

} // namespace
