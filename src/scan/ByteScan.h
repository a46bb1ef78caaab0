#ifndef BRINDLE_BYTESCAN_H
#define BRINDLE_BYTESCAN_H

// Internal byte-scanning primitives behind ZString's scans and searches; not
// part of the library's interface and not installed.
//
// Each works on the bytes of [from, stop) and reads none outside them: vector
// loads are made only while a whole vector lies within the range, and the
// rest is done a byte at a time or on a copy. On x86-64 the widest of AVX2,
// SSE4.2 (with SSSE3) or plain code is chosen once at run time; elsewhere only
// the plain code exists.

#include <brindle/brindle_export.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brindle {
namespace detail {

// The instruction sets a scan may use; each level includes those before it.
enum class ScanLevel { Portable, Sse42, Avx2 };

// The widest level this machine supports, which scans use unless told
// otherwise.
BRINDLE_EXPORT ScanLevel widestScanLevel();
// Makes scans use `wanted`, lowered to the widest supported one, so that tests
// reach every code path the machine can run.
BRINDLE_EXPORT void useScanLevel(ScanLevel wanted);

// A set of bytes for scans that stop at the first member or non-member.
// Sets of up to 16 bytes are tried first with SSE4.2's string compare, which
// needs no table. Longer scans, larger sets and the plain code use a 256-entry
// membership table, a bit per byte value, laid out by nibbles so that
// byte-wise tests and vector lookups both read it; it is built at most once
// per scan, in one pass over the members.
class ByteSet {
public:
  // The bytes of the C string `members`, which must outlive the set; its
  // terminator is never a member. Only measures `members`.
  explicit ByteSet(const char *members);

  // The first byte of [from, stop) that is not a member; stop when all are.
  const char *skipMembers(const char *from, const char *stop);
  // The first byte of [from, stop) that is a member; stop when none is.
  const char *findMember(const char *from, const char *stop);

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

  bool contains(char ch) const {
    auto byte = static_cast<unsigned char>(ch);
    return (table.rows[rowOf(byte)] >> bitOf(byte)) & 1;
  }
  void buildTable();
  const char *scan(const char *from, const char *stop, bool member);

  const char *members;
  size_t count;
  Table table; // filled by buildTable
};

// The first position p of [from, stop) with p + n <= stop where the n bytes
// at p equal the n bytes at `needle` (compared as memcmp compares); null when
// there is none. n must be at least 1.
const char *findBytes(const char *from, const char *stop, const char *needle,
                      size_t n);

// The first byte of [from, stop) that equals `a` or `b`; null when none does.
const char *findEither(const char *from, const char *stop, char a, char b);

// The first `max` positions of `byte` in [from, stop), in order, written to
// `found`; returns how many there are, fewer than `max` when the range ends.
size_t findAll(const char *from, const char *stop, char byte,
               const char **found, size_t max);

} // namespace detail
} // namespace brindle

#endif
