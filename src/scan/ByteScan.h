#ifndef BRINDLE_SCAN_BYTESCAN_H
#define BRINDLE_SCAN_BYTESCAN_H

// The byte scans behind ZString's tokens, lines, containers, searches and
// splits. Every choice of how to scan bytes is made here and below, so that
// ZString.cpp states only the rules of its operations. Internal: not part of
// the library's interface and not installed.
//
// Each scan works on the bytes of [from, stop) and reads none outside them.
// The work is done by the entry points of the scan level in force
// (ScanKernels.h), chosen once at start-up.

#include "scan/ScanKernels.h"

#include <cstring>
#include <string.h> // memrchr

namespace brindle {
namespace detail {
namespace scan {

inline const ScanKernels &kernels() {
  return *activeKernels.load(std::memory_order_relaxed);
}

// The first byte that is not a member of the C string `set`, or stop when
// all are. Its terminator is never a member.
inline char *skipMembers(char *from, char *stop, const char *set) {
  return kernels().skipMembers(from, stop, set);
}

// The first byte that is a member of the C string `set`, or stop when none
// is.
inline char *findMember(char *from, char *stop, const char *set) {
  return kernels().findMember(from, stop, set);
}

// The first byte that is not a blank, LF or TAB, or stop.
inline char *skipWhitespace(char *from, char *stop) {
  return kernels().skipMembers(from, stop, " \n\t");
}

// The first byte that equals `byte`; null when none does.
inline char *findByte(char *from, const char *stop, char byte) {
  return static_cast<char *>(
      std::memchr(from, byte, static_cast<size_t>(stop - from)));
}

// The last byte that equals `byte`; null when none does.
inline char *findLastByte(char *from, const char *stop, char byte) {
  return static_cast<char *>(
      memrchr(from, byte, static_cast<size_t>(stop - from)));
}

// The first byte that equals `a` or `b`, which may be the same byte; null
// when none does.
inline char *findEither(char *from, char *stop, char a, char b) {
  if (a == b)
    return findByte(from, stop, a);
  return kernels().findEither(from, stop, a, b);
}

// The first p with p + n <= stop where the n bytes at p equal the n bytes
// at `needle`, compared as memcmp compares; null when there is none. Needs
// n >= 1.
inline char *findBytes(char *from, char *stop, const char *needle, size_t n) {
  if (static_cast<size_t>(stop - from) < n)
    return nullptr;
  if (n == 1)
    return findByte(from, stop, *needle);
  return kernels().findBytes(from, stop, needle, n);
}

// findAll for a needle or a match wider than one byte.
size_t findAllWide(char *from, char *stop, const char *needle, size_t n,
                   size_t width, char **found, size_t max);

// The up to eight decimal digits that begin [from, stop): their number and
// the value they write.
struct Digits {
  unsigned count;
  uint64_t value;
};

// The `available` bytes at p, at most 8 of them, as a word with the first
// byte lowest and zero above the last; no byte past them is read.
inline uint64_t loadUpTo8(const char *p, size_t available) {
  if (available >= 8)
    return load<uint64_t>(p);
  if (available >= 4) // two overlapping halves
    return load<uint32_t>(p) | uint64_t{load<uint32_t>(p + available - 4)}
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
      ((values + 0x7676767676767676ULL) | values) & 0x8080808080808080ULL;
  unsigned count =
      nonDigits ? static_cast<unsigned>(__builtin_ctzll(nonDigits)) / 8 : 8;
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

// The first `max` matches of the n bytes at `needle` (n >= 1), each taken
// as `width` bytes long (width >= n): a match must leave room for all
// `width`, and the next is sought `width` bytes after it. They are written
// to `found`; returns how many there are, fewer than `max` when the range
// ends first. A single byte, the common delimiter, goes straight to the
// level's kernel.
inline size_t findAll(char *from, char *stop, const char *needle, size_t n,
                      size_t width, char **found, size_t max) {
  if (n == 1 && width == 1)
    return kernels().findAll(from, stop, *needle, found, max);
  return findAllWide(from, stop, needle, n, width, found, max);
}

} // namespace scan
} // namespace detail
} // namespace brindle

#endif
