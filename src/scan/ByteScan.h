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
  // Most runs are none to a few bytes long; a byte loop settles those, and
  // only a longer run pays for the kernel's set-up.
  const ptrdiff_t kShortRun = 4;
  char *shortStop = stop - from > kShortRun ? from + kShortRun : stop;
  for (; from < shortStop; ++from)
    if (*from != ' ' && *from != '\n' && *from != '\t')
      return from;
  if (from == stop)
    return from;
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
