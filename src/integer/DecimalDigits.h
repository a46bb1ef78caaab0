#ifndef BRINDLE_INTEGER_DECIMALDIGITS_H
#define BRINDLE_INTEGER_DECIMALDIGITS_H

// An optional sign and the decimal digits after it, read without a locale:
// the one reading of a number that the view's integer calls share. The
// first eight digits are read as one word.

#include "scan/ByteWords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace brindle {
namespace detail {
namespace integer {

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

inline bool isDigit(char ch) {
  return static_cast<unsigned char>(ch - '0') < 10;
}

// A sign and its digits: how far they reach and what they write.
struct SignedDigits {
  const char *end;    // past the last digit; null when no digit follows
  uint64_t magnitude; // the digits' value; UINT64_MAX once it passes 64 bits
  bool negative;
};

// An optional '-' or '+' at `from` and the decimal digits after it, up to
// `stop`; nothing past `stop` is read. Forced inline: it is the body of
// every integer call, and a call of its own would cost them a fifth.
__attribute__((always_inline)) inline SignedDigits
signedDigits(const char *from, const char *stop) {
  const char *p = from;
  bool negative = false;
  if (p < stop && (*p == '-' || *p == '+'))
    negative = *p++ == '-';
  Digits first = leadingDigits(p, stop);
  uint64_t magnitude = first.value;
  p += first.count;
  if (first.count == 8) {
    // Nineteen digits stay below 10^19 < 2^64, so eleven more need no test;
    // past them the value sticks at UINT64_MAX once it overflows.
    const char *unchecked = p + std::min<ptrdiff_t>(stop - p, 11);
    for (; p < unchecked && isDigit(*p); ++p)
      magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
    for (; p < stop && isDigit(*p); ++p)
      if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
          __builtin_add_overflow(magnitude, static_cast<unsigned>(*p - '0'),
                                 &magnitude))
        magnitude = std::numeric_limits<uint64_t>::max();
  }
  return {first.count ? p : nullptr, magnitude, negative};
}

// The largest magnitude that `Int` holds with the reading's sign.
template <class Int> uint64_t largestMagnitude(bool negative) {
  return uint64_t{std::numeric_limits<Int>::max()} + (negative ? 1 : 0);
}

// True when the reading is a value of `Int`.
template <class Int> bool fitsIn(const SignedDigits &digits) {
  return digits.magnitude <= largestMagnitude<Int>(digits.negative);
}

// The reading as an `Int`, clamped to its bounds; 0 without digits.
template <class Int> Int clampedTo(const SignedDigits &digits) {
  if (digits.magnitude >= largestMagnitude<Int>(digits.negative))
    return digits.negative ? std::numeric_limits<Int>::min()
                           : std::numeric_limits<Int>::max();
  Int value = static_cast<Int>(digits.magnitude);
  return digits.negative ? -value : value;
}

} // namespace integer
} // namespace detail
} // namespace brindle

#endif
