// The SSE4.2 scan level (with SSSE3's byte shuffle), compiled for those
// instruction sets alone. Searches for bytes and byte strings stay with the
// portable level's C library calls, which are vectorised already.

#include "scan/ByteScan.h"
#include "scan/x86/SetScan.h"

namespace brindle {
namespace detail {
namespace sse42 {

namespace {

// Looks up 16 bytes at a time; see scanSet.
template <bool kHigh>
char *lookUpVectors(const ByteTable &table, char *p, const char *stop,
                    uint32_t absentToSought) {
  const __m128i low = rowVector(table.rows);
  const __m128i high = rowVector(table.rows + 16);
  const __m128i bits = highNibbleBits();
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i top = _mm_set1_epi8(-128);
  absentToSought &= 0xFFFF;
  while (stop - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // A shuffle index with its top bit set yields 0, which keeps each row
    // table to its own half of the byte values.
    __m128i row = _mm_shuffle_epi8(low, v);
    if (kHigh)
      row = _mm_or_si128(row, _mm_shuffle_epi8(high, _mm_xor_si128(v, top)));
    __m128i bit =
        _mm_shuffle_epi8(bits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    __m128i absent =
        _mm_cmpeq_epi8(_mm_and_si128(row, bit), _mm_setzero_si128());
    uint32_t hits =
        static_cast<uint32_t>(_mm_movemask_epi8(absent)) ^ absentToSought;
    if (hits)
      return p + __builtin_ctz(hits);
    p += 16;
  }
  return p;
}

char *scanTable(const ByteTable &table, char *p, const char *stop,
                uint32_t absentToSought) {
  return table.hasHigh ? lookUpVectors<true>(table, p, stop, absentToSought)
                       : lookUpVectors<false>(table, p, stop, absentToSought);
}

} // namespace

} // namespace sse42

const ScanKernels sse42Kernels = {
    ScanLevel::Sse42,
    scanMembers<Lanes16, sse42::scanTable, false>,
    scanMembers<Lanes16, sse42::scanTable, true>,
    portable::findBytes,
    portable::findEither,
    portable::findEveryByte,
};

} // namespace detail
} // namespace brindle
