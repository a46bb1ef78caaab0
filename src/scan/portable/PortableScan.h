#ifndef BRINDLE_SCAN_PORTABLE_PORTABLESCAN_H
#define BRINDLE_SCAN_PORTABLE_PORTABLESCAN_H

// What the portable level lends the wider ones: its table of a byte set,
// its byte-wise scan for what their vectors leave over, and its entry points
// where they have no faster way of their own.

#include <cstddef>
#include <cstdint>

namespace brindle {
namespace detail {

// A set of bytes as a table of 256 bits, laid out by nibbles so that
// byte-wise tests and vector lookups both read it. Byte b is a member when
// bit bitOf(b) of rows[rowOf(b)] is set: rows 0-15 hold the bytes below
// 0x80, rows 16-31 the others, each row the bytes of one low nibble, a bit
// for each high nibble of its half.
struct ByteTable {
  uint8_t rows[32];
  bool hasHigh; // any member from 0x80 on
};

namespace portable {

// The table of the `count` bytes at `members`.
ByteTable tableOf(const char *members, size_t count);
// The first byte of [from, stop) whose membership in `table` is `member`,
// or stop; one byte at a time.
char *scanBytewise(const ByteTable &table, char *from, const char *stop,
                   bool member);

// The portable entry points of ByteScan.h's table.
char *findBytes(char *from, const char *stop, const char *needle, size_t n);

// A level's own search for byte strings, as findBytes is, and what it is
// worth against memchr: `leadSpacing` is how many bytes it searches in the
// time that memchr takes to reach the needle's first byte once more and the
// meeting takes to compare, so that memchr should lead while meetings are
// further apart than that.
struct DenseSearch {
  char *(*search)(char *from, const char *stop, const char *needle, size_t n);
  size_t leadSpacing;
};

// A search for the n >= 2 bytes at `needle` in [from, stop), which holds at
// least n bytes, as findBytes is: led by memchr for the needle's first byte
// while that byte is rare in the text, as it is in much binary data, with
// each meeting compared whole; where memchr meets it too often, `dense`
// searches a stretch, and memchr leads again after it. Each stretch is twice
// the one before while the text stays dense, so that a dense text costs few
// returns to memchr and a dense patch no more than its own length after it.
// Every level's search for byte strings starts here.
char *findLedByFirstByte(char *from, const char *stop, const char *needle,
                         size_t n, DenseSearch dense);
char *findEither(char *from, const char *stop, char a, char b);
char *findLineBreak(char *from, const char *stop);
size_t findEveryByte(char *from, const char *stop, char byte, char **found,
                     size_t max);

} // namespace portable

} // namespace detail
} // namespace brindle

#endif
