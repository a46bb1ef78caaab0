// Tokens and the tests at the cursor: getTokenInclude, getTokenExclude,
// skipWhitespace, ifNext and ifEqualsCount. Each scan has its table of
// examples, its runs of every length that matters to the vector loops, and
// its sweep against the plain version from every cursor, at each scan level.
// Every view under test ends exactly at an inaccessible page (GuardedBytes),
// so a read past its end faults.

#include "GuardedBytes.h"
#include "PlainReference.h"
#include "PrintableBytes.h"
#include "RandomText.h"
#include "ReferenceSweep.h"
#include "ScanLevelSweep.h"
#include "ViewExamples.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/time.h>

using brindle::ZString;
using namespace std::string_literals;

namespace {

BRINDLE_SCAN_LEVEL_SUITE(ZStringToken);
BRINDLE_SCAN_LEVEL_SUITE(ZStringWhitespace);
BRINDLE_SCAN_LEVEL_SUITE(DifferentialTokens);
BRINDLE_SCAN_LEVEL_SUITE(DifferentialWhitespace);
BRINDLE_SCAN_LEVEL_SUITE(ByteSetScan);
BRINDLE_SCAN_LEVEL_SUITE(KeptSets);

} // namespace

// --- Tokens ------------------------------------------------------------------

TEST_P(ZStringToken, StopsAtTheFirstByteOutsideTheRun) {
  enum Op { Include, Exclude, ExcludeString };
  const struct Case {
    Op op;
    std::string set;
    std::string text;
    std::string token; // the cursor ends right after it
  } cases[] = {
      {Include, "0123456789", "123abc", "123"},
      {Include, "0123456789", "abc", ""},
      {Include, "0123456789", "2024", "2024"},
      {Include, "0123456789", "", ""},
      {Include, "", "abc", ""},
      {Include, "a", "aa\0a"s, "aa"}, // a zero byte is never a member
      {Include, "\xe9", "\xe9\xe9z", "\xe9\xe9"}, // bytes above 127
      {Exclude, " ", "abc", "abc"},
      {Exclude, "(", "test(this", "test"},
      {Exclude, "(", "(abc", ""},
      {Exclude, ",;", "ab;c,d", "ab"},
      {Exclude, "", "abc", "abc"},
      {Exclude, " ", "", ""},
      {Exclude, " ", "a\0b c"s, "a\0b"s}, // so a zero byte never ends it
      {Exclude, "\xe9", "ab\xe9z", "ab"},
      {ExcludeString, " (", "ab(c d", "ab"},
      {ExcludeString, " \0("s, "ab(c d", "ab(c"}, // '(' follows the zero byte
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE("set \"" + printable(c.set) + "\" over \"" +
                   printable(c.text) + "\" after \"" + printable(prefix) +
                   "\"");
      Scan scan(prefix, c.text);
      ZString &view = scan.view;
      ZString token = c.op == Include   ? view.getTokenInclude(c.set.c_str())
                      : c.op == Exclude ? view.getTokenExclude(c.set.c_str())
                                        : view.getTokenExclude(c.set);
      EXPECT_TRUE(isPieceAt(token, scan.start, c.token));
      EXPECT_EQ(scan.moved(), static_cast<ptrdiff_t>(c.token.size()));
    }
  }
}

TEST_P(ZStringToken, OverRunsOfEveryLength) {
  const std::string high = "a~\x80\xe9\xff";
  struct Run {
    bool include;
    std::string set;
    std::string pattern; // the token: n bytes repeating this
    std::string tail;    // then the byte that ends it, if any, and more
  } const runs[] = {
      {true, "x" + high, high, ""},
      {true, "x" + high, high, "\xfe"}, // a high byte that is no member
      {true, "x" + high, high, "\0"s},
      {true, "a", "a", "\x80"},      // no high member at all
      {true, "\x80", "\x80", "\0"s}, // differs from the member by its top bit
      {false, "b", high + '\0', ""},
      {false, "b", high + '\0', "b"},
      {false, "xb\xfe", high + '\0', "\xfe"},
      // Over plain runs a vector test that misses the ending member has no
      // earlier stop that would hand the rest to the byte-wise test; the
      // text goes on after the ending member.
      {false, "xb\xfe", "a", "\xfe\xff"},
      {false, "\x80", "a", "\x80\xff"},
      {false, "xb", "a", "b\xff"},
  };
  for (size_t n : runLengths()) {
    for (const auto &r : runs) {
      SCOPED_TRACE(std::to_string(n) + " of \"" + printable(r.pattern) +
                   "\" then \"" + printable(r.tail) + "\", set \"" +
                   printable(r.set) + "\"");
      Scan scan("", cycle(r.pattern, n) + r.tail);
      ZString token = r.include ? scan.view.getTokenInclude(r.set.c_str())
                                : scan.view.getTokenExclude(r.set.c_str());
      EXPECT_EQ(token.getLength(), n);
      EXPECT_EQ(scan.moved(), static_cast<ptrdiff_t>(n));
    }
  }
}

namespace {

// Bytes that differ from a member in one nibble bit or in the top bit, and
// the zero byte: where a wrong row or bit of a lookup table would show.
std::string neighboursOf(const std::string &members) {
  std::string neighbours(1, '\0');
  for (unsigned char m : members)
    for (unsigned flip : {0x01u, 0x10u, 0x40u, 0x80u})
      if (members.find(static_cast<char>(m ^ flip)) == std::string::npos)
        neighbours += static_cast<char>(m ^ flip);
  return neighbours;
}

std::string randomSet(Random &random, size_t size) {
  bool asciiOnly = below(random, 2) == 0;
  std::string set;
  while (set.size() < size) {
    auto byte = static_cast<char>(1 + below(random, asciiOnly ? 127 : 255));
    if (set.find(byte) == std::string::npos)
      set += byte;
  }
  return set;
}

// getTokenInclude and both getTokenExclude forms with the set `set`; the
// standard-string form gets bytes after a zero byte that must not count.
void expectSameTokens(const std::string &text, const std::string &set) {
  const char *members = set.c_str();
  std::string withIgnoredTail = set + std::string(1, '\0') + "\x01 ab\xff";
  ReferenceCall include = [&](const char *bytes, size_t length, size_t cursor) {
    return plain::getTokenInclude(bytes, length, cursor, members);
  };
  ReferenceCall exclude = [&](const char *bytes, size_t length, size_t cursor) {
    return plain::getTokenExclude(bytes, length, cursor, members);
  };
  const struct Form {
    std::string name;
    LibraryCall library;
    ReferenceCall reference;
  } forms[] = {
      {"getTokenInclude",
       [&](ZString &view) {
         return observed(view, view.getTokenInclude(members));
       },
       include},
      {"getTokenExclude",
       [&](ZString &view) {
         return observed(view, view.getTokenExclude(members));
       },
       exclude},
      {"getTokenExclude(std::string)",
       [&](ZString &view) {
         return observed(view, view.getTokenExclude(withIgnoredTail));
       },
       exclude},
  };
  for (const Form &form : forms)
    ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
        text, form.name + " set \"" + printable(set) + "\"", form.library,
        form.reference));
}

// Texts mostly of members (long include runs) and mostly of non-members
// (long exclude runs), with the other kind sprinkled in at several rates.
// Up to 400 bytes: the longest vector rounds take 128 bytes, after a first
// stretch of up to 64.
void expectSameTokensOnRandomTexts(Random &random, const std::string &set) {
  std::string others = neighboursOf(set);
  for (double rare : {0.3, 0.03, 0.003}) {
    size_t length = randomLength(random, 400);
    ASSERT_NO_FATAL_FAILURE(
        expectSameTokens(randomText(random, length, set, others, rare), set));
    ASSERT_NO_FATAL_FAILURE(
        expectSameTokens(randomText(random, length, others, set, rare), set));
  }
}

// A long run of members ended by each of their neighbours, and by bytes from
// both ends of the byte values, somewhere past the first vectors: a lookup
// that takes any of them for a member runs past the run's end.
void expectEveryNeighbourEndsLongRuns(Random &random, const std::string &set) {
  std::string enders = neighboursOf(set) + "\x80\xff";
  for (char ender : enders) {
    if (set.find(ender) != std::string::npos)
      continue;
    std::string text = randomText(random, 320, set);
    text[64 + below(random, 256)] = ender;
    ASSERT_NO_FATAL_FAILURE(expectSameTokens(text, set));
  }
}

} // namespace

TEST_P(DifferentialTokens, RandomSetsOfOneToTwentyBytes) {
  Random random(6001);
  for (size_t trial = 0; trial < 100; ++trial)
    ASSERT_NO_FATAL_FAILURE(expectSameTokensOnRandomTexts(
        random, randomSet(random, 1 + trial % 20)));
}

TEST_P(DifferentialTokens, SetsThatShareNibbles) {
  const std::string sets[] = {
      "\x01\x81",     // one low nibble in both halves of the byte values
      "\x7f\x80\xff", // the edges of both halves
      "\x0a\x1a\x2a\x3a\x4a\x5a\x6a\x7a\x8a\x9a\xaa\xba\xca\xda\xea\xfa",
      "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f",
      "\xff",
      " ",
      "0123456789",
      " \t\r\n\v\f:;,.|-+=_/\\()[]{}", // 24 members, beyond the usual sizes
  };
  Random random(6002);
  for (const std::string &set : sets) {
    ASSERT_NO_FATAL_FAILURE(expectEveryNeighbourEndsLongRuns(random, set));
    for (int trial = 0; trial < 4; ++trial)
      ASSERT_NO_FATAL_FAILURE(expectSameTokensOnRandomTexts(random, set));
  }
}

// Members below 0x80 with one low nibble each are looked up by a shuffle in
// long runs; next to them, sets that just miss that layout.
TEST_P(DifferentialTokens, SetsWithOneMemberPerNibble) {
  const std::string sets[] = {
      "ab",
      " \t\n",
      "\x10\x7f\x01",     // nibble 0, the top ASCII byte
      "abcdefghijklmnop", // all sixteen nibbles
      "0123456789=",
      "ab\x83",           // a member from 0x80 on
      "abq",              // a shared nibble
      "abcdefghijklmnoq", // sixteen members, one nibble shared
  };
  Random random(6003);
  for (const std::string &set : sets) {
    ASSERT_NO_FATAL_FAILURE(expectEveryNeighbourEndsLongRuns(random, set));
    for (int trial = 0; trial < 4; ++trial)
      ASSERT_NO_FATAL_FAILURE(expectSameTokensOnRandomTexts(random, set));
  }
}

TEST_P(DifferentialTokens, EmptySetAndEmptyView) {
  ASSERT_NO_FATAL_FAILURE(expectSameTokens("", ""));
  ASSERT_NO_FATAL_FAILURE(expectSameTokens("", "ab"));
  ASSERT_NO_FATAL_FAILURE(expectSameTokens(std::string("ab\0cd", 5), ""));
}

// --- Byte-set shapes ---------------------------------------------------------

// Byte-set scans on sets whose shape picks a path of its own: the empty set,
// and a set holding 0x80 beside members that each have a low nibble of their
// own. Every text ends exactly at an inaccessible page (GuardedBytes).

namespace {

// The lengths of the tokens taken from the start of `text` with `set`, in
// the order getTokenInclude, getTokenExclude.
struct TokenLengths {
  size_t include;
  size_t exclude;
};

TokenLengths tokenLengths(const std::string &text, const char *set) {
  GuardedBytes bytes(text);
  ZString including = bytes.view();
  ZString excluding = bytes.view();
  return {including.getTokenInclude(set).getLength(),
          excluding.getTokenExclude(set).getLength()};
}

} // namespace

TEST_P(ByteSetScan, EmptySetHoldsNoZeroByte) {
  // The set ends at its first zero byte; a scan that read on would take the
  // second one for a member and stop at the text's zero byte.
  const char set[] = {'\0', '\0'};
  for (const std::string &text : {"ab\0cd"s, "\0"s, "abcd"s}) {
    SCOPED_TRACE(text.size());
    TokenLengths lengths = tokenLengths(text, set);
    EXPECT_EQ(lengths.include, 0u);
    EXPECT_EQ(lengths.exclude, text.size());
  }
}

TEST_P(ByteSetScan, SetWithByte0x80AmongOneMemberPerNibble) {
  // 0x80 shares its low nibble with no other member, yet lies above the
  // bytes the one-shuffle lookup can hold. Runs long enough to leave the
  // first vectors behind, with 0x80 first, inside and last.
  const std::string sets[] = {"\x80"
                              "ab",
                              "ab\x80", "abcdefg\x80",
                              "\x80"
                              "bcdefghijklmno"};
  for (const std::string &set : sets) {
    const std::string others = "pq";
    for (size_t run : {40u, 200u, 700u}) {
      SCOPED_TRACE(testing::Message()
                   << "set of " << set.size() << ", run " << run);
      std::string members;
      for (size_t i = 0; i < run; ++i)
        members += set[(i * 7 + 3) % set.size()];
      // Members, then one that is not; non-members, then 0x80.
      std::string included = members + "p";
      std::string excluded = std::string(run, others[run % 2]) + "\x80";
      EXPECT_EQ(tokenLengths(included, set.c_str()).include, run);
      EXPECT_EQ(tokenLengths(excluded, set.c_str()).exclude, run);
    }
  }
}

// --- Sets kept from scan to scan -------------------------------------------

// A scan may keep what it built for a set for the next scan with the same
// bytes, wherever they lie. These tests change the set's bytes in place,
// cycle through more sets than are kept, and scan from other threads and
// from a signal handler while a scan is under way, each result checked
// against the byte-by-byte model.

namespace {

// The token lengths the plain model gives for `set`, as tokenLengths().
TokenLengths modelLengths(const std::string &text, const char *set) {
  return {plain::getTokenInclude(text.data(), text.size(), 0, set).cursor,
          plain::getTokenExclude(text.data(), text.size(), 0, set).cursor};
}

bool sameLengths(const TokenLengths &a, const TokenLengths &b) {
  return a.include == b.include && a.exclude == b.exclude;
}

// Scans `text` with `set` from views of its own, without GuardedBytes, which
// a signal handler may not make.
TokenLengths plainTokenLengths(const std::string &text, const char *set) {
  ZString including(text.data(), text.size());
  ZString excluding(text.data(), text.size());
  return {including.getTokenInclude(set).getLength(),
          excluding.getTokenExclude(set).getLength()};
}

// A text of the members of `set` then a byte that is none of them, and
// after that `set`'s first member: each scan's answer moves with the set.
std::string textFor(const std::string &set) {
  return set + set + "~" + set.substr(0, 1);
}

} // namespace

TEST_P(KeptSets, BytesChangedInPlaceAreScannedAnew) {
  // Every byte of sets of 4 to 20 bytes, changed in turn in the same
  // buffer: a set told apart by only some of its bytes would be answered
  // with the table of the one before.
  for (size_t count = 4; count <= 20; ++count) {
    std::string original;
    for (size_t i = 0; i < count; ++i)
      original += static_cast<char>('A' + i);
    std::vector<char> set(original.begin(), original.end());
    set.push_back('\0');
    const std::string text = textFor(original);
    for (size_t changed = 0; changed < count; ++changed) {
      SCOPED_TRACE(testing::Message()
                   << "set of " << count << ", byte " << changed);
      std::copy(original.begin(), original.end(), set.begin());
      EXPECT_TRUE(sameLengths(tokenLengths(text, set.data()),
                              modelLengths(text, set.data())));
      set[changed] = 'z';
      EXPECT_TRUE(sameLengths(tokenLengths(text, set.data()),
                              modelLengths(text, set.data())));
    }
  }
}

TEST_P(KeptSets, MoreSetsInTurnThanAreKept) {
  Random random(6010);
  std::vector<std::string> sets;
  for (size_t i = 0; i < 9; ++i)
    sets.push_back(randomSet(random, 4 + i));
  for (int round = 0; round < 3; ++round)
    for (const std::string &set : sets) {
      SCOPED_TRACE(printable(set));
      std::string text = textFor(set) + randomText(random, 40, set + "xyz");
      EXPECT_TRUE(sameLengths(tokenLengths(text, set.c_str()),
                              modelLengths(text, set.c_str())));
    }
}

namespace {

// What the signal handler scans, and what it found wrong.
const char *const kHandlerSet = "0123456789";
const std::string kHandlerText = "31415926x5";
volatile std::sig_atomic_t handlerScans = 0;
volatile std::sig_atomic_t handlerWrong = 0;

void scanInHandler(int /*signal*/) {
  ZString including(kHandlerText.data(), kHandlerText.size());
  ZString excluding(kHandlerText.data(), kHandlerText.size());
  if (including.getTokenInclude(kHandlerSet).getLength() != 8 ||
      excluding.getTokenExclude(kHandlerSet).getLength() != 0)
    handlerWrong = 1;
  handlerScans = handlerScans + 1;
}

// Scans with sets of its own until `stop`, checking each against the model;
// the count of wrong answers.
size_t scanUntil(const std::atomic<bool> &stop, unsigned seed) {
  Random random(seed);
  std::vector<std::string> sets;
  for (size_t i = 0; i < 6; ++i)
    sets.push_back(randomSet(random, 4 + 2 * i));
  size_t wrong = 0;
  for (size_t i = 0; !stop.load(); ++i) {
    const std::string &set = sets[i % sets.size()];
    std::string text = textFor(set);
    if (!sameLengths(plainTokenLengths(text, set.c_str()),
                     modelLengths(text, set.c_str())))
      ++wrong;
  }
  return wrong;
}

} // namespace

TEST_P(KeptSets, ThreadsAndASignalHandlerScanAmidScans) {
  // Three threads scan with sets of their own while a timer's handler,
  // which lands on any of them, scans with another set in the middle of
  // their scans. Each thread stops after a bounded time.
  handlerScans = 0;
  handlerWrong = 0;
  struct sigaction action {
  }, previous{};
  action.sa_handler = scanInHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGALRM, &action, &previous);
  itimerval period{{0, 200}, {0, 200}};
  setitimer(ITIMER_REAL, &period, nullptr);

  std::atomic<bool> stop{false};
  std::vector<size_t> wrong(3);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < wrong.size(); ++t)
    threads.emplace_back([&, t] { wrong[t] = scanUntil(stop, 6020 + t); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop = true;
  for (std::thread &thread : threads)
    thread.join();

  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  std::signal(SIGALRM, SIG_IGN);
  sigaction(SIGALRM, &previous, nullptr);
  for (size_t count : wrong)
    EXPECT_EQ(count, 0u);
  EXPECT_EQ(handlerWrong, 0);
  EXPECT_GT(handlerScans, 0);
}

// --- Whitespace --------------------------------------------------------------

TEST_P(ZStringWhitespace, SkipsBlankLfAndTabOnly) {
  const struct Case {
    std::string text;
    int skipped;
  } cases[] = {
      {"  \t\nabc", 4}, {"   ", 3},   {"\r\nabc", 0}, // CR is not whitespace
      {"\v\f", 0},      {" \0 "s, 1}, {"", 0},
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE(printable(c.text) + " after " + printable(prefix));
      Scan scan(prefix, c.text);
      EXPECT_EQ(scan.view.skipWhitespace(), c.skipped);
      EXPECT_EQ(scan.moved(), c.skipped);
    }
  }
}

TEST_P(ZStringWhitespace, OverRunsOfEveryLength) {
  for (size_t n : runLengths()) {
    for (const std::string &tail : {""s, "\r"s, "x"s}) {
      SCOPED_TRACE(std::to_string(n) + " blanks then \"" + printable(tail) +
                   "\"");
      Scan blanks("", cycle(" \t\n", n) + tail);
      EXPECT_EQ(blanks.view.skipWhitespace(), static_cast<int>(n));
    }
  }
}

TEST_P(ZStringWhitespace, EveryOtherByteEndsARunAtEachPlaceInAWord) {
  // Runs of up to two words and a byte, so that the ending byte falls on
  // every place of the first word and of the second, and then past them.
  for (int value = 0; value < 256; ++value) {
    const char ender = static_cast<char>(value);
    if (ender == ' ' || ender == '\n' || ender == '\t')
      continue;
    for (size_t n = 0; n <= 19; ++n) {
      SCOPED_TRACE(std::to_string(n) + " blanks then byte " +
                   std::to_string(value));
      Scan run("", cycle(" \t\n", n) + ender + "        ");
      EXPECT_EQ(run.view.skipWhitespace(), static_cast<int>(n));
    }
  }
}

namespace {

// skipWhitespace and its plain version over `text` from each cursor.
void expectSameWhitespace(const std::string &text) {
  ASSERT_NO_FATAL_FAILURE(expectSameFromEachCursor(
      text, "skipWhitespace",
      [](ZString &view) {
        int skipped = view.skipWhitespace();
        return observed(view, ZString(), skipped);
      },
      plain::skipWhitespace));
}

} // namespace

TEST_P(DifferentialWhitespace, BlankLfTabRunsAmongTheirNeighbours) {
  // CR, VT and FF are not whitespace here; the rest share a nibble with it.
  const std::string notWhitespace("\r\v\f\0a\xa0\x89\x8a\x29\x2a\x19", 11);
  Random random(6003);
  for (int trial = 0; trial < 60; ++trial) {
    for (double rare : {0.3, 0.03, 0.003}) {
      std::string text = randomText(random, randomLength(random, 200), " \n\t",
                                    notWhitespace, rare);
      ASSERT_NO_FATAL_FAILURE(expectSameWhitespace(text));
    }
  }
}

TEST_P(DifferentialWhitespace, ShortAndLongRunsFlushAgainstTheEnd) {
  // Runs about as long as the inline byte tests and the two words after
  // them, and longer, both before a non-blank and as the view's last bytes.
  for (int n : {1, 2, 3, 4, 5, 6, 9, 10, 11, 17, 18, 19, 40}) {
    std::string run;
    for (int i = 0; i < n; ++i)
      run += " \t\n"[i % 3];
    std::string text = "a";
    text.append(run).append("b").append(run);
    ASSERT_NO_FATAL_FAILURE(expectSameWhitespace(text));
  }
}

// --- Literal tests -----------------------------------------------------------

TEST(ZStringIfNext, CStringConsumedOnlyOnMatch) {
  const struct Case {
    std::string text;
    const char *value;
    bool matches;
  } cases[] = {
      {"abc", "ab", true},
      // A match may end at the end of the view.
      {"abc", "abc", true},
      {"abc", "", true},
      {"", "", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {"", "a", false},
      {"a\0b"s, "a", true},
      {"\0b"s, "b", false},
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE(printable(c.text) + " next " + c.value + " after " +
                   printable(prefix));
      Scan scan(prefix, c.text);
      EXPECT_EQ(scan.view.ifNext(c.value), c.matches);
      EXPECT_EQ(scan.moved(),
                c.matches ? static_cast<ptrdiff_t>(std::strlen(c.value)) : 0);
    }
  }
}

TEST(ZStringIfNext, ViewComparesItsUnparsedPartAsStrncmp) {
  const struct Case {
    std::string text;
    std::string value;
    int valueCursor;
    bool matches;
  } cases[] = {
      {"abc", "ab", 0, true},
      {"abc", "xab", 1, true}, // only the value's unparsed part counts
      {"abc", "ab", 2, true},  // nothing left to compare: matches at once
      {"abc", "abd", 0, false},
      {"abc", "abcd", 0, false},
      {"a\0x"s, "a\0y"s, 0, true}, // both hold a zero byte: equal from there
      {"ab", "a\0"s, 0, false},
      {"a", "a\0"s, 0, false}, // the length test comes first
  };
  for (const auto &prefix : kPrefixes) {
    for (const auto &c : cases) {
      SCOPED_TRACE(printable(c.text) + " next " + printable(c.value) +
                   " from " + std::to_string(c.valueCursor) + " after " +
                   printable(prefix));
      Scan scan(prefix, c.text);
      GuardedBytes valueBytes(c.value);
      ZString value = valueBytes.view();
      value.incrementCursor(c.valueCursor);
      EXPECT_EQ(scan.view.ifNext(value), c.matches);
      EXPECT_EQ(scan.moved(),
                c.matches ? static_cast<ptrdiff_t>(value.getLength()) : 0);
      EXPECT_EQ(value.getCursor(), valueBytes.data() + c.valueCursor);
    }
  }
}

TEST(ZStringIfNext, NeverMatchesBytesPastTheEnd) {
  // The view is the first byte of "ab": the 'b' that follows it is no part.
  GuardedBytes bytes(std::string("ab"));
  ZString view(bytes.data(), 1);
  EXPECT_FALSE(view.ifNext("ab"));
  ZString whole = bytes.view();
  EXPECT_FALSE(view.ifNext(whole));
  EXPECT_EQ(view.find(whole), 0);
  EXPECT_EQ(view.getCursor(), bytes.data());
}

TEST(ZStringIfEqualsCount, MovesBothCursorsPastTheCommonRun) {
  const struct Case {
    std::string text;
    std::string comparator;
    int count;
  } cases[] = {
      {"abcd", "abxy", 2},
      {"abc", "ab", 2},
      {"ab", "abc", 2},
      {"abc", "abc", 3},
      {"x", "y", 0},
      {"", "abc", 0},
      {"abc", "", 0},
      // Zero bytes are ordinary here.
      {"a\0b"s, "a\0c"s, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(printable(c.text) + " with " + printable(c.comparator));
    GuardedBytes bytes(c.text);
    GuardedBytes comparatorBytes(c.comparator);
    ZString view = bytes.view();
    ZString comparator = comparatorBytes.view();
    EXPECT_EQ(view.ifEqualsCount(comparator), c.count);
    EXPECT_EQ(view.getCursor(), bytes.data() + c.count);
    EXPECT_EQ(comparator.getCursor(), comparatorBytes.data() + c.count);
  }
}
