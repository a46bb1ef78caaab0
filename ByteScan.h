#ifndef BRINDLE_BYTESCAN_H
#define BRINDLE_BYTESCAN_H

// Internal byte-scanning primitives behind ZString's scans and searches; not
// part of the library's interface and not installed.
//
// Each works on the bytes of [from, stop) and reads none outside them: vector
// loads are made only while a whole vector lies within the range, and the
// rest is done a byte at a time. On x86-64 the widest of AVX2, SSSE3 or plain
// code is chosen once at run time; elsewhere only the plain code exists.

#include "brindle_export.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brindle {
namespace detail {

// The instruction sets a scan may use; each level includes those before it.
enum class ScanLevel { Portable, Ssse3, Avx2 };

// The widest level this machine supports, which scans use unless told
// otherwise.
BRINDLE_EXPORT ScanLevel widestScanLevel();
// Makes scans use `wanted`, lowered to the widest supported one, so that tests
// reach every code path the machine can run.
BRINDLE_EXPORT void useScanLevel(ScanLevel wanted);

// A set of bytes, kept as a 256-entry membership table, a bit per byte value,
// laid out by nibbles so that byte-wise tests and vector lookups both read it.
class ByteSet {
public:
  // The bytes of the C string `members`; its terminator is never a member.
  // Cost: one pass over `members` plus clearing 33 bytes, so that building
  // a set costs less than scanning a short token.
  explicit ByteSet(const char *members);

  bool contains(char ch) const {
    auto byte = static_cast<unsigned char>(ch);
    return (table.rows[rowOf(byte)] >> bitOf(byte)) & 1;
  }
  // The first byte of [from, stop) that is not a member; stop when all are.
  const char *skipMembers(const char *from, const char *stop) const;
  // The first byte of [from, stop) that is a member; stop when none is.
  const char *findMember(const char *from, const char *stop) const;

  // Byte b is a member when bit bitOf(b) of rows[rowOf(b)] is set: rows 0-15
  // hold the bytes below 0x80, rows 16-31 the others, each row the bytes of
  // one low nibble, a bit for each high nibble of its half.
  struct Table {
    uint8_t rows[32];
    bool hasHigh; // any member from 0x80 on
  };

private:
  static unsigned rowOf(unsigned char byte) {
    return ((byte >> 3) & 16) | (byte & 15);
  }
  static unsigned bitOf(unsigned char byte) { return (byte >> 4) & 7; }

  const char *scan(const char *from, const char *stop, bool member) const;

  Table table;
};

// The first position p of [from, stop) with p + n <= stop where the n bytes
// at p equal the n bytes at `needle` (compared as memcmp compares); null when
// there is none. n must be at least 1.
const char *findBytes(const char *from, const char *stop, const char *needle,
                      size_t n);

// The first byte of [from, stop) that equals `a` or `b`; null when none does.
const char *findEither(const char *from, const char *stop, char a, char b);

} // namespace detail
} // namespace brindle

#endif
