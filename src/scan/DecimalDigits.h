#ifndef BRINDLE_SCAN_DECIMALDIGITS_H
#define BRINDLE_SCAN_DECIMALDIGITS_H

// The leading decimal digits of a range, read up to eight at a time, for
// asInteger.

#include "scan/ByteWords.h"

#include <cstddef>
#include <cstdint>

namespace brindle {
namespace detail {
namespace scan {

// The up to eight decimal digits that begin [from, stop): their number and
// the value they write.
struct Digits {
  unsigned count;
  uint64_t value;
};

// The `available` bytes at p, at most 8 of them, as a word with the first
// byte lowest and zero above the last, on either byte order; no byte past
// them is read.
inline uint64_t loadUpTo8(const char *p, size_t available) {
  using words::loadFirstLowest;
  if (available >= 8)
    return loadFirstLowest<uint64_t>(p);
  if (available >= 4) // two overlapping halves
    return loadFirstLowest<uint32_t>(p) |
           uint64_t{loadFirstLowest<uint32_t>(p + available - 4)}
               << 8 * (available - 4);
  if (available == 0)
    return 0;
  // One to three bytes: the first, the middle and the last.
  size_t middle = available / 2;
  size_t last = available - 1;
  return uint64_t{static_cast<unsigned char>(p[0])} |
         uint64_t{static_cast<unsigned char>(p[middle])} << 8 * middle |
         uint64_t{static_cast<unsigned char>(p[last])} << 8 * last;
}

// Read as one word: '0' is taken from each byte, so that digits become
// values below 10 and the zeros above the range's end do not pass. The first
// byte that is no digit sets its top bit, and no carry reaches it from the
// digits before it. Three multiplications then join the digits in pairs,
// fours and eights, the first digit most significant.
inline Digits leadingDigits(const char *from, const char *stop) {
  const uint64_t values =
      loadUpTo8(from, static_cast<size_t>(stop - from)) ^ 0x3030303030303030ULL;
  const uint64_t nonDigits =
      ((values + 0x7676767676767676ULL) | values) & words::kHigh;
  unsigned count =
      nonDigits ? static_cast<unsigned>(words::firstFlagged(nonDigits)) : 8;
  if (count == 0)
    return {0, 0};
  // The digits move to the top; the bytes below them read as leading zeros.
  uint64_t v = values << 8 * (8 - count);
  // Pairs: 10 * 256 + 1; fours: 100 * 2^16 + 1; eights: 10^4 * 2^32 + 1.
  v = (v * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  v = ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
  return {count, v};
}

} // namespace scan
} // namespace detail
} // namespace brindle

#endif
