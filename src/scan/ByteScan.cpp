#include "ByteScan.h"

#include <atomic>
#include <string.h> // memmem

#if defined(__x86_64__)
#include <immintrin.h>
#define BRINDLE_X86_VECTORS 1
#endif

namespace brindle {
namespace detail {

namespace {

using Level = ScanLevel;

Level detectLevel() {
#if BRINDLE_X86_VECTORS
  __builtin_cpu_init();
  bool sse42 =
      __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("ssse3");
  if (sse42 && __builtin_cpu_supports("avx2"))
    return Level::Avx2;
  if (sse42)
    return Level::Sse42;
#endif
  return Level::Portable;
}

const Level widest = detectLevel();

// Zero, the portable level, until dynamic initialisation has run, so a scan
// made from another file's static initialiser is still correct.
std::atomic<Level> level{widest};

#if BRINDLE_X86_VECTORS

Level currentLevel() { return level.load(std::memory_order_relaxed); }

// Scans with sets of up to this many bytes try SSE4.2's string compare first.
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
__attribute__((target("sse4.2"))) const char *
scanSmallSet(const SmallSet &set, const char *p, const char *to) {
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

bool smallSetApplies(size_t count) {
  return count >= 1 && count <= kSmallSet && currentLevel() != Level::Portable;
}

// The table of a small set, built in registers: each lane of the set adds
// its bit to the row of its low nibble.
__attribute__((target("ssse3"))) ByteSet::Table tableOf(const SmallSet &set) {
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
  ByteSet::Table table;
  _mm_storeu_si128(reinterpret_cast<__m128i *>(table.rows), lowRows);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(table.rows + 16), highRows);
  table.hasHigh = _mm_movemask_epi8(high) != 0;
  return table;
}

const char *scanSmallSet(const char *members, size_t count, const char *p,
                         const char *to, bool member) {
  SmallSet set = smallSet(members, count);
  return member ? scanSmallSet<kFirstMember>(set, p, to)
                : scanSmallSet<kFirstNonMember>(set, p, to);
}

// The set's two halves of rows and the bit of each high nibble, in both
// 128-bit lanes.
struct Avx2Lookup {
  __m256i low, high, bits, nibble, top;
};

__m128i rowVector(const uint8_t *rows) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows));
}

__attribute__((target("avx2"))) Avx2Lookup
avx2Lookup(const ByteSet::Table &table) {
  return {_mm256_broadcastsi128_si256(rowVector(table.rows)),
          _mm256_broadcastsi128_si256(rowVector(table.rows + 16)),
          _mm256_broadcastsi128_si256(highNibbleBits()), _mm256_set1_epi8(0x0F),
          _mm256_set1_epi8(-128)};
}

// One bit per byte of the 32 at p: set for each non-member.
template <bool kHigh>
__attribute__((target("avx2"), always_inline)) inline uint32_t
absentAvx2(const Avx2Lookup &lookup, const char *p) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  // A shuffle index with its top bit set yields 0, which keeps each row
  // table to its own half of the byte values.
  __m256i row = _mm256_shuffle_epi8(lookup.low, v);
  if (kHigh)
    row = _mm256_or_si256(
        row, _mm256_shuffle_epi8(lookup.high, _mm256_xor_si256(v, lookup.top)));
  __m256i bit = _mm256_shuffle_epi8(
      lookup.bits, _mm256_and_si256(_mm256_srli_epi16(v, 4), lookup.nibble));
  __m256i absent =
      _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), _mm256_setzero_si256());
  return static_cast<uint32_t>(_mm256_movemask_epi8(absent));
}

// The vector lookups of the byte-set test. `flip` is 0 to stop at the first
// non-member and all ones to stop at the first member. Each returns where it
// stopped, or the point from which fewer than a vector's bytes remain.

template <bool kHigh>
__attribute__((target("avx2"))) const char *
scanAvx2(const ByteSet::Table &table, const char *p, const char *stop,
         uint32_t flip) {
  const Avx2Lookup lookup = avx2Lookup(table);
  // Two vectors a round keep more lookups in flight on long runs.
  while (stop - p >= 64) {
    uint64_t hits = (absentAvx2<kHigh>(lookup, p) ^ flip) |
                    uint64_t(absentAvx2<kHigh>(lookup, p + 32) ^ flip) << 32;
    if (hits)
      return p + __builtin_ctzll(hits);
    p += 64;
  }
  if (stop - p >= 32) {
    uint32_t hits = absentAvx2<kHigh>(lookup, p) ^ flip;
    if (hits)
      return p + __builtin_ctz(hits);
    p += 32;
  }
  return p;
}

template <bool kHigh>
__attribute__((target("ssse3"))) const char *
scanSsse3(const ByteSet::Table &table, const char *p, const char *stop,
          uint32_t flip) {
  const __m128i low = rowVector(table.rows);
  const __m128i high = rowVector(table.rows + 16);
  const __m128i bits = highNibbleBits();
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i top = _mm_set1_epi8(-128);
  flip &= 0xFFFF;
  while (stop - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i row = _mm_shuffle_epi8(low, v);
    if (kHigh)
      row = _mm_or_si128(row, _mm_shuffle_epi8(high, _mm_xor_si128(v, top)));
    __m128i bit =
        _mm_shuffle_epi8(bits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    __m128i absent =
        _mm_cmpeq_epi8(_mm_and_si128(row, bit), _mm_setzero_si128());
    uint32_t hits = static_cast<uint32_t>(_mm_movemask_epi8(absent)) ^ flip;
    if (hits)
      return p + __builtin_ctz(hits);
    p += 16;
  }
  return p;
}

const char *scanVectors(const ByteSet::Table &table, const char *p,
                        const char *stop, uint32_t flip) {
  switch (currentLevel()) {
  case Level::Avx2:
    return table.hasHigh ? scanAvx2<true>(table, p, stop, flip)
                         : scanAvx2<false>(table, p, stop, flip);
  case Level::Sse42:
    return table.hasHigh ? scanSsse3<true>(table, p, stop, flip)
                         : scanSsse3<false>(table, p, stop, flip);
  case Level::Portable: break;
  }
  return p;
}

// A candidate that fails its comparison costs a memcmp; past this many per
// byte scanned the text is adversarial and memmem, linear in the worst case,
// takes over.
bool tooManyMisses(size_t misses, size_t scanned) {
  return misses > 64 + scanned / 8;
}

// Candidates are positions whose first and last bytes match the needle's;
// only they are compared whole. Needs n >= 2.
__attribute__((target("avx2"))) const char *
findBytesAvx2(const char *p, const char *stop, const char *needle, size_t n) {
  const __m256i first = _mm256_set1_epi8(needle[0]);
  const __m256i last = _mm256_set1_epi8(needle[n - 1]);
  const char *begin = p;
  size_t misses = 0;
  // Both loads must lie within the range: the second reaches n - 1 further.
  while (static_cast<size_t>(stop - p) >= n - 1 + 32) {
    __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    __m256i tail =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + n - 1));
    uint32_t candidates =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(
            _mm256_cmpeq_epi8(head, first), _mm256_cmpeq_epi8(tail, last))));
    for (; candidates; candidates &= candidates - 1) {
      const char *at = p + __builtin_ctz(candidates);
      if (std::memcmp(at + 1, needle + 1, n - 2) == 0)
        return at;
      ++misses;
    }
    p += 32;
    if (tooManyMisses(misses, static_cast<size_t>(p - begin)))
      break;
  }
  return static_cast<const char *>(
      memmem(p, static_cast<size_t>(stop - p), needle, n));
}

__attribute__((target("avx2"), always_inline)) inline uint32_t
eitherHits(const char *p, __m256i a, __m256i b) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  return static_cast<uint32_t>(_mm256_movemask_epi8(
      _mm256_or_si256(_mm256_cmpeq_epi8(v, a), _mm256_cmpeq_epi8(v, b))));
}

// Ranges of 32 bytes or more end with one vector flush against `stop`, which
// overlaps bytes already found clear instead of testing a tail byte-wise.
__attribute__((target("avx2"))) const char *
findEitherAvx2(const char *p, const char *stop, char a, char b) {
  if (stop - p < 32) {
    for (; p < stop; ++p)
      if (*p == a || *p == b)
        return p;
    return nullptr;
  }
  const __m256i va = _mm256_set1_epi8(a);
  const __m256i vb = _mm256_set1_epi8(b);
  const char *last = stop - 32;
  for (; p < last; p += 32)
    if (uint32_t hits = eitherHits(p, va, vb))
      return p + __builtin_ctz(hits);
  uint32_t hits = eitherHits(last, va, vb);
  return hits ? last + __builtin_ctz(hits) : nullptr;
}

__attribute__((target("avx2"), always_inline)) inline uint32_t
byteHits(const char *p, __m256i wanted) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, wanted)));
}

__attribute__((target("avx2"))) size_t findAllAvx2(const char *p,
                                                   const char *stop, char byte,
                                                   const char **found,
                                                   size_t max) {
  size_t count = 0;
  if (stop - p < 32) {
    for (; p < stop && count < max; ++p)
      if (*p == byte)
        found[count++] = p;
    return count;
  }
  const __m256i wanted = _mm256_set1_epi8(byte);
  const char *last = stop - 32;
  for (; p < last && count < max; p += 32)
    for (uint32_t hits = byteHits(p, wanted); hits && count < max;
         hits &= hits - 1)
      found[count++] = p + __builtin_ctz(hits);
  if (count == max)
    return count;
  // The last vector ends at `stop`; its bytes before `p` are done already.
  uint32_t hits = byteHits(last, wanted) & (~0u << (p - last));
  for (; hits && count < max; hits &= hits - 1)
    found[count++] = last + __builtin_ctz(hits);
  return count;
}

#else

const char *scanVectors(const ByteSet::Table &, const char *p, const char *,
                        uint32_t) {
  return p;
}

#endif

// Two memchr passes, the second only over the bytes before the first's hit.
// Kept out of line, so that findEither stays a bare jump to the vector code.
__attribute__((noinline)) const char *
findEitherPortable(const char *p, const char *stop, char a, char b) {
  if (p == stop)
    return nullptr;
  size_t count = static_cast<size_t>(stop - p);
  const auto *hit = static_cast<const char *>(std::memchr(p, a, count));
  size_t before = hit ? static_cast<size_t>(hit - p) : count;
  const auto *other = static_cast<const char *>(std::memchr(p, b, before));
  return other ? other : hit;
}

__attribute__((noinline)) size_t findAllPortable(const char *p,
                                                 const char *stop, char byte,
                                                 const char **found,
                                                 size_t max) {
  size_t count = 0;
  for (; p != stop && count < max; ++p) {
    p = static_cast<const char *>(
        std::memchr(p, byte, static_cast<size_t>(stop - p)));
    if (!p)
      break;
    found[count++] = p;
  }
  return count;
}

} // namespace

ScanLevel widestScanLevel() { return widest; }

void useScanLevel(ScanLevel wanted) {
  level.store(wanted < widest ? wanted : widest, std::memory_order_relaxed);
}

// The table is left unfilled until a scan needs it (buildTable).
// cppcheck-suppress uninitMemberVar
ByteSet::ByteSet(const char *members)
    : members(members), count(std::strlen(members)) {}

void ByteSet::buildTable() {
#if BRINDLE_X86_VECTORS
  if (smallSetApplies(count)) {
    table = tableOf(smallSet(members, count));
    return;
  }
#endif
  table = Table{};
  // The flag is set once, so that no member waits for the one before it.
  unsigned char high = 0;
  for (size_t i = 0; i < count; ++i) {
    auto byte = static_cast<unsigned char>(members[i]);
    table.rows[rowOf(byte)] |= static_cast<uint8_t>(1u << bitOf(byte));
    high |= byte;
  }
  table.hasHigh = high >= 0x80;
}

const char *ByteSet::skipMembers(const char *from, const char *stop) {
  return scan(from, stop, false);
}

const char *ByteSet::findMember(const char *from, const char *stop) {
  return scan(from, stop, true);
}

// The first byte of [from, stop) whose membership is `member`, or stop.
const char *ByteSet::scan(const char *from, const char *stop, bool member) {
  const char *p = from;
#if BRINDLE_X86_VECTORS
  if (smallSetApplies(count)) {
    const char *to = stop - p > kSmallScanBytes ? p + kSmallScanBytes : stop;
    p = scanSmallSet(members, count, p, to, member);
    if (p < to || p == stop)
      return p;
  }
#endif
  buildTable();
  p = scanVectors(table, p, stop, member ? ~0u : 0u);
  while (p < stop && contains(*p) != member)
    ++p;
  return p;
}

const char *findBytes(const char *from, const char *stop, const char *needle,
                      size_t n) {
  size_t count = static_cast<size_t>(stop - from);
  if (count < n)
    return nullptr;
  if (n == 1)
    return static_cast<const char *>(std::memchr(from, *needle, count));
#if BRINDLE_X86_VECTORS
  if (currentLevel() == Level::Avx2)
    return findBytesAvx2(from, stop, needle, n);
#endif
  return static_cast<const char *>(memmem(from, count, needle, n));
}

const char *findEither(const char *from, const char *stop, char a, char b) {
#if BRINDLE_X86_VECTORS
  if (currentLevel() == Level::Avx2)
    return findEitherAvx2(from, stop, a, b);
#endif
  return findEitherPortable(from, stop, a, b);
}

size_t findAll(const char *from, const char *stop, char byte,
               const char **found, size_t max) {
#if BRINDLE_X86_VECTORS
  if (currentLevel() == Level::Avx2)
    return findAllAvx2(from, stop, byte, found, max);
#endif
  return findAllPortable(from, stop, byte, found, max);
}

} // namespace detail
} // namespace brindle
