#ifndef BRINDLE_SCAN_X86_LANES_H
#define BRINDLE_SCAN_X86_LANES_H

// The vectors of the x86 levels, each as the same few operations, so that
// one set scan in SetScan.h serves every width. The 32-byte lanes exist
// only where AVX2 is compiled for.
//
// Included only by the x86 level units, each compiled for its own
// instruction sets. Each unit first defines BRINDLE_X86_LEVEL to its level's
// namespace (sse42, avx2), and the shared x86 code opens
// brindle::detail::BRINDLE_X86_LEVEL: every copy then carries its level in
// its name, so that none built for one level stands in for another's and a
// profile shows which level ran.

#ifndef BRINDLE_X86_LEVEL
#error "an x86 level unit defines BRINDLE_X86_LEVEL before the shared x86 code"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace brindle {
namespace detail {
namespace BRINDLE_X86_LEVEL {

// Vectors of 16 bytes, for both levels: the SSE4.2 level's widest, and the
// AVX2 level's for ranges shorter than its own.
struct Lanes16 {
  using Vector = __m128i;
  static constexpr ptrdiff_t kWidth = 16;
  static constexpr uint32_t kAll = 0xFFFF;
  static Vector splat(char byte) { return _mm_set1_epi8(byte); }
  static Vector load(const char *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  }
  static Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
  // The bits of `a` that `b` has set turned over.
  static Vector flip(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  static Vector zero() { return _mm_setzero_si128(); }
  // Each byte's high nibble in its low nibble, under the low bits of the
  // byte above it in the same 16-bit lane.
  static Vector highNibbleDown(Vector v) { return _mm_srli_epi16(v, 4); }
  static uint32_t bits(Vector v) {
    return static_cast<uint32_t>(_mm_movemask_epi8(v));
  }
  // The 16 bytes of `v` in every 16-byte lane.
  static Vector repeat16(__m128i v) { return v; }
  // Each byte of `index` replaced by the byte of `table` its low nibble
  // picks within its own 16-byte lane, or by 0 when its top bit is set.
  static Vector shuffle(Vector table, Vector index) {
    return _mm_shuffle_epi8(table, index);
  }
};

#ifdef __AVX2__
// Vectors of 32 bytes, for the AVX2 level.
struct Lanes32 {
  using Vector = __m256i;
  static constexpr ptrdiff_t kWidth = 32;
  static constexpr uint32_t kAll = 0xFFFFFFFF;
  static Vector splat(char byte) { return _mm256_set1_epi8(byte); }
  static Vector load(const char *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  }
  static Vector equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector both(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector flip(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
  static Vector zero() { return _mm256_setzero_si256(); }
  static Vector highNibbleDown(Vector v) { return _mm256_srli_epi16(v, 4); }
  static uint32_t bits(Vector v) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(v));
  }
  static Vector repeat16(__m128i v) { return _mm256_broadcastsi128_si256(v); }
  static Vector shuffle(Vector table, Vector index) {
    return _mm256_shuffle_epi8(table, index);
  }
};

#endif

} // namespace BRINDLE_X86_LEVEL
} // namespace detail
} // namespace brindle

#endif
