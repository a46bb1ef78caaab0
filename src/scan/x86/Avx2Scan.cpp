// The AVX2 scan level, compiled for AVX2 (and so for SSE4.2 as well): set
// scans look 32 or 64 bytes up at a time, and the byte and byte-string
// searches have vector loops of their own.

#define BRINDLE_X86_LEVEL avx2

#include "scan/ByteScan.h"
#include "scan/x86/SetScan.h"

#include <string.h> // memmem

namespace brindle {
namespace detail {
namespace avx2 {

// One bit per byte of the 32 at p: set for each non-member.
template <bool kHigh>
__attribute__((always_inline)) static inline uint32_t
absent(const TableLookup<Lanes32> &lookup, const char *p) {
  return Lanes32::bits(lookup.absentAt<kHigh>(p));
}

// Looks up 128, 64 or 32 bytes at a time, as TableScan in SetScan.h
// describes.
template <bool kHigh>
static char *lookUpVectors(const ByteTable &table, char *p, const char *stop,
                           uint32_t absentToSought) {
  const TableLookup<Lanes32> lookup(table);
  // Long runs go four vectors a round with one test for all four; the round
  // that holds the end is looked at again below.
  for (; stop - p >= 128; p += 128) {
    __m256i a = lookup.absentAt<kHigh>(p);
    __m256i b = lookup.absentAt<kHigh>(p + 32);
    __m256i c = lookup.absentAt<kHigh>(p + 64);
    __m256i d = lookup.absentAt<kHigh>(p + 96);
    __m256i any =
        absentToSought
            ? _mm256_and_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, d))
            : _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (static_cast<uint32_t>(_mm256_movemask_epi8(any)) ^ absentToSought)
      break;
  }
  // Two vectors a round keep more lookups in flight.
  while (stop - p >= 64) {
    uint64_t hits = (absent<kHigh>(lookup, p) ^ absentToSought) |
                    uint64_t(absent<kHigh>(lookup, p + 32) ^ absentToSought)
                        << 32;
    if (hits)
      return p + __builtin_ctzll(hits);
    p += 64;
  }
  if (stop - p >= 32) {
    uint32_t hits = absent<kHigh>(lookup, p) ^ absentToSought;
    if (hits)
      return p + __builtin_ctz(hits);
    p += 32;
  }
  return p;
}

// The level's TableScan. It and its loops stay out of the unnamed
// namespace, since the set scans that take it carry their names in theirs.
constexpr TableScan scanTable =
    scanTableBy<lookUpVectors<false>, lookUpVectors<true>>;

namespace {

// A candidate that fails its comparison costs a memcmp; past this many per
// byte scanned the text is adversarial and memmem, linear in the worst case,
// takes over.
bool tooManyMisses(size_t misses, size_t scanned) {
  return misses > 64 + scanned / 8;
}

// The needle's first and last bytes in every lane, and the distance between
// them: a candidate is a position at which both match.
struct NeedleEnds {
  __m256i first;
  __m256i last;
  size_t reach; // n - 1

  // All ones in each lane of the 32 positions from p that is a candidate.
  // Reads the 32 bytes at p and those at p + reach.
  __m256i candidatesAt(const char *p) const {
    const __m256i head =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i tail =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + reach));
    return _mm256_and_si256(_mm256_cmpeq_epi8(head, first),
                            _mm256_cmpeq_epi8(tail, last));
  }
};

uint32_t laneBits(__m256i lanes) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(lanes));
}

// The first of the candidates p + i, for each bit i of `candidates`, where
// the whole needle matches; null when none does. Counts each that does not
// in `misses`.
char *firstMatch(char *p, uint32_t candidates, const char *needle, size_t n,
                 size_t &misses) {
  for (; candidates; candidates &= candidates - 1) {
    char *at = p + __builtin_ctz(candidates);
    if (std::memcmp(at + 1, needle + 1, n - 2) == 0)
      return at;
    ++misses;
  }
  return nullptr;
}

// Candidates are positions whose first and last bytes match the needle's;
// only they are compared whole. In most texts they are rare, so that four
// vectors a round are tested at once, and only a round that holds one is
// looked at vector by vector. Every load lies within the range: the second
// of each pair reaches n - 1 further.
char *findByNeedleEnds(char *p, const char *stop, const char *needle,
                       size_t n) {
  const NeedleEnds ends{_mm256_set1_epi8(needle[0]),
                        _mm256_set1_epi8(needle[n - 1]), n - 1};
  const char *begin = p;
  size_t misses = 0;
  for (; static_cast<size_t>(stop - p) >= n - 1 + 128; p += 128) {
    const __m256i round[4] = {ends.candidatesAt(p), ends.candidatesAt(p + 32),
                              ends.candidatesAt(p + 64),
                              ends.candidatesAt(p + 96)};
    const __m256i any = _mm256_or_si256(_mm256_or_si256(round[0], round[1]),
                                        _mm256_or_si256(round[2], round[3]));
    if (_mm256_testz_si256(any, any))
      continue;
    for (ptrdiff_t i = 0; i < 4; ++i)
      if (char *hit =
              firstMatch(p + 32 * i, laneBits(round[i]), needle, n, misses))
        return hit;
    if (tooManyMisses(misses, static_cast<size_t>(p + 128 - begin))) {
      p += 128;
      return static_cast<char *>(
          memmem(p, static_cast<size_t>(stop - p), needle, n));
    }
  }
  for (; static_cast<size_t>(stop - p) >= n - 1 + 32; p += 32)
    if (char *hit =
            firstMatch(p, laneBits(ends.candidatesAt(p)), needle, n, misses))
      return hit;
  return static_cast<char *>(
      memmem(p, static_cast<size_t>(stop - p), needle, n));
}

// Led by memchr for the needle's first byte while that byte is rare in the
// text (portable::findLedByFirstByte); past too many meetings, by the pairs
// of the needle's first and last bytes, which run near memchr's own speed:
// memchr leads only while meetings are more than a kilobyte apart.
const size_t kLeadSpacing = 1024;

char *findBytes(char *p, const char *stop, const char *needle, size_t n) {
  return portable::findLedByFirstByte(p, stop, needle, n,
                                      {findByNeedleEnds, kLeadSpacing});
}

__attribute__((always_inline)) inline uint32_t byteHits(const char *p,
                                                        __m256i wanted) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, wanted)));
}

// Appends the positions of the set bits of `hits`, counted from `base`, to
// the `count` already in `found`, up to `max` in all; returns the new count.
// With room for all 32 bits, no hit is tested against `max`.
__attribute__((always_inline)) inline size_t
takeHits(uint32_t hits, char *base, char **found, size_t count, size_t max) {
  if (max - count >= 32) {
    for (; hits; hits &= hits - 1)
      found[count++] = base + __builtin_ctz(hits);
    return count;
  }
  for (; hits && count < max; hits &= hits - 1)
    found[count++] = base + __builtin_ctz(hits);
  return count;
}

size_t findEveryByte(char *p, const char *stop, char byte, char **found,
                     size_t max) {
  size_t count = 0;
  if (stop - p < 32) {
    for (; p < stop && count < max; ++p)
      if (*p == byte)
        found[count++] = p;
    return count;
  }
  const __m256i wanted = _mm256_set1_epi8(byte);
  char *last = p + (stop - 32 - p);
  for (; p < last && count < max; p += 32)
    count = takeHits(byteHits(p, wanted), p, found, count, max);
  if (count == max)
    return count;
  // The last vector ends at `stop`; its bytes before `p` are done already.
  return takeHits(byteHits(last, wanted) & (~0u << (p - last)), last, found,
                  count, max);
}

} // namespace

struct EntryPoints {
  // cppcheck-suppress unusedStructMember ; ScanKernels reads it
  static constexpr ScanLevel kLevel = ScanLevel::Avx2;
  static constexpr auto skipMembers = scanMembers<Lanes32, scanTable, false>;
  static constexpr auto findMember = scanMembers<Lanes32, scanTable, true>;
  static constexpr auto findBytes = avx2::findBytes;
  static constexpr auto findEither = findEitherIn<Lanes32>;
  static constexpr auto findLineBreak = findLineBreakIn<Lanes32>;
  static constexpr auto findEveryByte = avx2::findEveryByte;
};

} // namespace avx2

constexpr ScanKernels avx2Kernels{avx2::EntryPoints{}};

} // namespace detail
} // namespace brindle
