#ifndef BRINDLE_SCAN_X86SETSCAN_H
#define BRINDLE_SCAN_X86SETSCAN_H

// The set scans that the SSE4.2 and AVX2 levels share. Included only by
// their files, each of which compiles it for its own instruction set; it
// has internal linkage, so that no copy built for one level stands in for
// another's.
//
// Sets of up to 16 bytes are tried first with SSE4.2's string compare,
// which needs no table. Longer scans and larger sets use the 256-bit table
// of ScanKernels.h, looked up with vector shuffles by the level's own
// code; it is built at most once per scan.

#include "scan/ScanKernels.h"

#include <immintrin.h>

#include <cstring>

namespace brindle {
namespace detail {
namespace {

// Scans with sets of up to this many bytes try the string compare first.
const size_t kSmallSet = 16;
// How far that compare goes before the table, dearer to build but cheaper
// per byte, takes over.
const ptrdiff_t kSmallScanBytes = 64;

// Up to 16 members in the lanes of a register, for the string compare, which
// gives the same answer whatever members repeat.
struct SmallSet {
  __m128i lanes;
  int used;
};

template <class Word> Word load(const char *p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The members as the first and the last few of them, which overlap when
// there are fewer than twice as many, so that no load reads past them.
SmallSet smallSet(const char *members, size_t count) {
  const char *last = members + count;
  if (count >= 8)
    return {_mm_set_epi64x(static_cast<long long>(load<uint64_t>(last - 8)),
                           static_cast<long long>(load<uint64_t>(members))),
            16};
  if (count >= 4)
    return {_mm_set_epi32(0, 0, static_cast<int>(load<uint32_t>(last - 4)),
                          static_cast<int>(load<uint32_t>(members))),
            8};
  if (count >= 2)
    return {_mm_set_epi16(0, 0, 0, 0, 0, 0,
                          static_cast<short>(load<uint16_t>(last - 2)),
                          static_cast<short>(load<uint16_t>(members))),
            4};
  return {_mm_cvtsi32_si128(static_cast<unsigned char>(members[0])), 1};
}

constexpr int kFirstMember =
    _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | _SIDD_LEAST_SIGNIFICANT;
constexpr int kFirstNonMember = kFirstMember | _SIDD_MASKED_NEGATIVE_POLARITY;

// The first byte of [p, to) that the compare picks, or `to`. The bytes after
// the last whole vector are compared from a copy.
template <int kMode>
char *scanSmallSet(const SmallSet &set, char *p, char *to) {
  while (to - p >= 16) {
    int at = _mm_cmpestri(set.lanes, set.used,
                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
                          16, kMode);
    if (at < 16)
      return p + at;
    p += 16;
  }
  if (p == to)
    return p;
  alignas(16) char rest[16] = {};
  std::memcpy(rest, p, static_cast<size_t>(to - p));
  int at = _mm_cmpestri(set.lanes, set.used,
                        _mm_load_si128(reinterpret_cast<const __m128i *>(rest)),
                        static_cast<int>(to - p), kMode);
  return at < to - p ? p + at : to;
}

// Bit (h & 7) in the byte for each high nibble h.
__m128i highNibbleBits() {
  return _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64,
                       -128);
}

// The table of a small set, built in registers: each lane of the set adds
// its bit to the row of its low nibble.
ByteTable tableOf(const SmallSet &set) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i low = _mm_and_si128(set.lanes, nibble);
  const __m128i bit = _mm_shuffle_epi8(
      highNibbleBits(), _mm_and_si128(_mm_srli_epi16(set.lanes, 4), nibble));
  const __m128i high = _mm_cmplt_epi8(set.lanes, _mm_setzero_si128());
  const __m128i lowBit = _mm_andnot_si128(high, bit);
  const __m128i highBit = _mm_and_si128(high, bit);
  const __m128i rowNumbers =
      _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m128i lowRows = _mm_setzero_si128();
  __m128i highRows = _mm_setzero_si128();
  for (int lane = 0; lane < set.used; ++lane) {
    const __m128i pick = _mm_set1_epi8(static_cast<char>(lane));
    const __m128i inRow =
        _mm_cmpeq_epi8(rowNumbers, _mm_shuffle_epi8(low, pick));
    lowRows = _mm_or_si128(
        lowRows, _mm_and_si128(inRow, _mm_shuffle_epi8(lowBit, pick)));
    highRows = _mm_or_si128(
        highRows, _mm_and_si128(inRow, _mm_shuffle_epi8(highBit, pick)));
  }
  ByteTable table;
  _mm_storeu_si128(reinterpret_cast<__m128i *>(table.rows), lowRows);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(table.rows + 16), highRows);
  table.hasHigh = _mm_movemask_epi8(high) != 0;
  return table;
}

__m128i rowVector(const uint8_t *rows) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows));
}

// The first byte of [from, stop) whose membership in `set` is `member`, or
// stop. scanTable(table, p, stop, flip), the level's own, looks bytes up a
// vector at a time, stopping at a member when `flip` is all ones and at a
// non-member when it is 0; it returns where it stopped, or the point from which
// fewer than a vector's bytes remain.
using TableScan = char *(*)(const ByteTable &table, char *p, char *stop,
                            uint32_t flip);

char *scanSet(char *from, char *stop, const char *set, bool member,
              TableScan scanTable) {
  size_t count = std::strlen(set);
  char *p = from;
  ByteTable table;
  if (count >= 1 && count <= kSmallSet) {
    char *to = stop - p > kSmallScanBytes ? p + kSmallScanBytes : stop;
    SmallSet small = smallSet(set, count);
    p = member ? scanSmallSet<kFirstMember>(small, p, to)
               : scanSmallSet<kFirstNonMember>(small, p, to);
    if (p < to || p == stop)
      return p;
    table = tableOf(small);
  } else {
    table = portable::tableOf(set, count);
  }
  p = scanTable(table, p, stop, member ? ~0u : 0u);
  return portable::scanBytewise(table, p, stop, member);
}

// The set-scan entry points of a level whose table lookup is `scanTable`.
template <TableScan scanTable>
char *skipMembers(char *from, char *stop, const char *set) {
  return scanSet(from, stop, set, false, scanTable);
}

template <TableScan scanTable>
char *findMember(char *from, char *stop, const char *set) {
  if (set[0] == '\0' || set[1] == '\0')
    return portableKernels.findMember(from, stop, set);
  return scanSet(from, stop, set, true, scanTable);
}

} // namespace
} // namespace detail
} // namespace brindle

#endif
