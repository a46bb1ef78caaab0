#ifndef BRINDLE_SCAN_SCANKERNELS_H
#define BRINDLE_SCAN_SCANKERNELS_H

// The entry points of one scan level, and what the levels share. Each level
// is defined in a file of its own, compiled for its own instruction set:
// ScanPortable.cpp, ScanSse42.cpp and ScanAvx2.cpp. Only ByteScan.h and
// those files include this header.
//
// Every entry point works on the bytes of [from, stop) and reads none
// outside them, whatever their alignment or the pages around them. The
// build defines BRINDLE_X86_VECTORS where the vector levels exist.

#include "scan/ScanLevel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brindle {
namespace detail {

struct ScanKernels {
  ScanLevel level;
  // The first byte that is not a member of the C string `set`, or stop.
  char *(*skipMembers)(char *from, char *stop, const char *set);
  // The first byte that is a member of the C string `set`, or stop.
  char *(*findMember)(char *from, char *stop, const char *set);
  // The first p with p + n <= stop where the n bytes at p equal those at
  // `needle`; null when there is none. Needs n >= 2 and stop - from >= n.
  char *(*findBytes)(char *from, const char *stop, const char *needle,
                     size_t n);
  // The first byte that equals `a` or `b`; null when none does.
  char *(*findEither)(char *from, const char *stop, char a, char b);
  // The first `max` positions of `byte`, in order, written to `found`;
  // returns how many there are.
  size_t (*findAll)(char *from, const char *stop, char byte, char **found,
                    size_t max);
};

extern const ScanKernels portableKernels;
#if BRINDLE_X86_VECTORS
extern const ScanKernels sse42Kernels;
extern const ScanKernels avx2Kernels;
#endif

// The level in force: the portable one until start-up has chosen.
extern std::atomic<const ScanKernels *> activeKernels;

// A set of bytes as a table of 256 bits, laid out by nibbles so that
// byte-wise tests and vector lookups both read it. Byte b is a member when
// bit bitOf(b) of rows[rowOf(b)] is set: rows 0-15 hold the bytes below
// 0x80, rows 16-31 the others, each row the bytes of one low nibble, a bit
// for each high nibble of its half.
struct ByteTable {
  uint8_t rows[32];
  bool hasHigh; // any member from 0x80 on
};

// The sizeof(Word) bytes at p, whatever their alignment.
template <class Word> Word load(const char *p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

namespace portable {

// The table of the `count` bytes at `members`.
ByteTable tableOf(const char *members, size_t count);
// The first byte of [from, stop) whose membership in `table` is `member`,
// or stop; one byte at a time.
char *scanBytewise(const ByteTable &table, char *from, const char *stop,
                   bool member);

// The portable entry points, which wider levels use where they have no
// faster way of their own.
char *findBytes(char *from, const char *stop, const char *needle, size_t n);
char *findEither(char *from, const char *stop, char a, char b);
size_t findAll(char *from, const char *stop, char byte, char **found,
               size_t max);

} // namespace portable

} // namespace detail
} // namespace brindle

#endif
