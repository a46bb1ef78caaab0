#ifndef BRINDLE_SCAN_BYTESCAN_H
#define BRINDLE_SCAN_BYTESCAN_H

// The front door of the byte scans behind ZString's tokens, lines,
// containers and searches: every choice of how to scan bytes is made here
// and below, so that ZString.cpp states only the rules of its operations.
// Internal: not part of the library's interface and not installed.
//
// Each scan works on the bytes of [from, stop) and reads none outside them,
// whatever their alignment or the pages around them. The work is done by
// the entry points of the scan level in force, a table of functions that
// each level defines in its own folder (portable/, x86/, arm/) and that
// ScanLevel.cpp chooses once at start-up. Splits have a home of their own,
// Split.h, built on these entry points.

#include "scan/ScanLevel.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string.h> // memrchr

namespace brindle {
namespace detail {

// The entry points of one scan level. Each works on [from, stop).
struct ScanKernels {
  // The table of the level whose tag is `Level`: a type in the level's own
  // namespace that names its ScanLevel kLevel and each entry point below by
  // the member's own name, as a static member function or constexpr pointer
  // to one. The table is built here alone, member by member by name, so
  // that a level that lacks an entry point, or gives one of another type,
  // does not compile.
  template <class Level>
  constexpr explicit ScanKernels(Level /*tag*/)
      : level(Level::kLevel), skipMembers(Level::skipMembers),
        findMember(Level::findMember), findBytes(Level::findBytes),
        findEither(Level::findEither), findLineBreak(Level::findLineBreak),
        findEveryByte(Level::findEveryByte) {}

  ScanLevel level;
  // The first byte that is not a member of the set, or stop. The set is
  // the `count` bytes at `set`, none of them zero.
  char *(*skipMembers)(char *from, char *stop, const char *set, size_t count);
  // The first byte that is a member of the set, or stop; the set as above.
  char *(*findMember)(char *from, char *stop, const char *set, size_t count);
  // The first p with p + n <= stop where the n bytes at p equal those at
  // `needle`; null when there is none. Needs n >= 2 and stop - from >= n.
  char *(*findBytes)(char *from, const char *stop, const char *needle,
                     size_t n);
  // The first byte that equals `a` or `b`; null when none does.
  char *(*findEither)(char *from, const char *stop, char a, char b);
  // The first LF or CR; null when none is. findEither with the two bytes
  // known when compiling, for the search every line makes.
  char *(*findLineBreak)(char *from, const char *stop);
  // The first `max` positions of `byte`, in order, written to `found`;
  // returns how many there are.
  size_t (*findEveryByte)(char *from, const char *stop, char byte, char **found,
                          size_t max);
};

// The levels' tables, each defined in its level's folder as
// `constexpr ScanKernels <level>Kernels{<level>::EntryPoints{}};`, so that
// it is filled before any code runs.
extern const ScanKernels portableKernels;
#if BRINDLE_X86_VECTORS
extern const ScanKernels sse42Kernels;
extern const ScanKernels avx2Kernels;
#endif
#if BRINDLE_ARM_NEON
extern const ScanKernels neonKernels;
#endif

// The level in force: the portable one until start-up has chosen.
extern std::atomic<const ScanKernels *> activeKernels;

namespace scan {

inline const ScanKernels &kernels() {
  return *activeKernels.load(std::memory_order_relaxed);
}

// The first byte that is not a member of the set, or stop when all are.
// The set is the C string `set` of `count` bytes, count == strlen(set): its
// terminator is never a member. The caller measures it, where a literal's
// length is known when compiling.
inline char *skipMembers(char *from, char *stop, const char *set,
                         size_t count) {
  return kernels().skipMembers(from, stop, set, count);
}

// The first byte that is a member of the set, or stop when none is; the set
// as for skipMembers.
inline char *findMember(char *from, char *stop, const char *set,
                        size_t count) {
  return kernels().findMember(from, stop, set, count);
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

// The first LF or CR; null when none is.
inline char *findLineBreak(char *from, char *stop) {
  return kernels().findLineBreak(from, stop);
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

} // namespace scan
} // namespace detail
} // namespace brindle

#endif
