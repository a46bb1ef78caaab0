#ifndef BRINDLE_SCAN_BYTEWORDS_H
#define BRINDLE_SCAN_BYTEWORDS_H

// Eight bytes at a time in a plain 64-bit word, on any processor: loads that
// put the first byte in the lowest bits whatever the machine's byte order,
// and flags that mark bytes of a word exactly, with no carry from one byte
// into the next. Internal to the scans.
//
// A flag is the top bit of its byte. In a word loaded by loadFirstLowest the
// first flagged byte is the lowest one, so flags are visited in the order of
// the bytes by counting trailing zeros and clearing the lowest set bit.

#include "scan/Load.h"

#include <cstddef>
#include <cstdint>

namespace brindle {
namespace detail {
namespace words {

using Word = uint64_t;
inline constexpr size_t kWordBytes = sizeof(Word);

// The compiler's byte order; either of the two, or the build fails.
inline constexpr bool kBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
static_assert(
    kBigEndian || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
    "brindle's scans need a little-endian or a big-endian byte order");

inline constexpr Word kLow7 = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr Word kHigh = 0x8080808080808080ULL;

// The sizeof(Unsigned) bytes at p, the first in the lowest bits, whatever
// their alignment: a big-endian machine swaps the bytes it read.
template <class Unsigned> Unsigned loadFirstLowest(const char *p) {
  static_assert(sizeof(Unsigned) == 8 || sizeof(Unsigned) == 4,
                "a word or a half");
  Unsigned word = detail::load<Unsigned>(p);
  if constexpr (!kBigEndian)
    return word;
  else if constexpr (sizeof word == 8)
    return __builtin_bswap64(word);
  else
    return __builtin_bswap32(word);
}

inline Word loadWord(const char *p) { return loadFirstLowest<Word>(p); }

// `byte` in every byte of a word.
inline Word repeated(char byte) {
  return 0x0101010101010101ULL * static_cast<unsigned char>(byte);
}

// A flag on each byte of `word` that is not zero, and nowhere else: the low
// seven bits plus 0x7F carry into the top bit, and never beyond it, exactly
// when they are not all zero.
inline Word nonZeroBytes(Word word) {
  return (((word & kLow7) + kLow7) | word) & kHigh;
}

// A flag on each byte of `word` that equals the byte repeated in `byte`: the
// top bits of nonZeroBytes, inverted, with the low seven bits set before the
// inversion clears them, so that one constant serves both.
inline Word equalBytes(Word word, Word byte) {
  const Word x = word ^ byte;
  return ~((((x & kLow7) + kLow7) | x) | kLow7);
}

// The offset of the first flagged byte; `flags` holds at least one flag.
inline size_t firstFlagged(Word flags) {
  // Through unsigned, which widens for free, where int would sign-extend.
  return static_cast<unsigned>(__builtin_ctzll(flags)) / 8;
}

} // namespace words
} // namespace detail
} // namespace brindle

#endif
