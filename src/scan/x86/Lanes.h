#ifndef BRINDLE_SCAN_X86_LANES_H
#define BRINDLE_SCAN_X86_LANES_H

// The vectors of the x86 levels, each as the same few operations, so that
// one set scan in SetScan.h serves every width. Included only by the x86
// level units, each compiled for its own instruction sets; everything here
// has internal linkage, so that no copy built for one level stands in for
// another's. The 32-byte lanes exist only where AVX2 is compiled for.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace brindle {
namespace detail {
namespace {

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
  static uint32_t bits(Vector v) {
    return static_cast<uint32_t>(_mm_movemask_epi8(v));
  }
  // The 16 bytes at p in every 16-byte lane.
  static Vector repeat16(const char *p) { return load(p); }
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
  static uint32_t bits(Vector v) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(v));
  }
  static Vector repeat16(const char *p) {
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
  }
  static Vector shuffle(Vector table, Vector index) {
    return _mm256_shuffle_epi8(table, index);
  }
};

#endif

} // namespace
} // namespace detail
} // namespace brindle

#endif
