// Byte-set scans on sets whose shape picks a path of its own: the empty set,
// and a set holding 0x80 beside members that each have a low nibble of their
// own. Every text ends exactly at an inaccessible page (GuardedBytes).

#include "GuardedBytes.h"
#include "ScanLevelSweep.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <string>

using brindle::ZString;
using namespace std::string_literals;

namespace {

BRINDLE_SCAN_LEVEL_SUITE(ByteSetScan);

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

} // namespace
