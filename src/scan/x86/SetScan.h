#ifndef BRINDLE_SCAN_X86_SETSCAN_H
#define BRINDLE_SCAN_X86_SETSCAN_H

// The set scans that the SSE4.2 and AVX2 levels share, as templates over
// the lanes of Lanes.h. Included only by the x86 level units, each of which
// compiles it for its own instruction sets within its own namespace, as
// Lanes.h describes; its functions have internal linkage.
//
// Sets of up to 16 bytes are tried first with SSE4.2's string compare over
// the first 32 bytes of the range, where most token scans end, two windows
// of 16: reading the members, in at most two loads, is all the set-up they
// take. Past that stretch, sets of one to four bytes are compared lane by
// lane, with nothing built but a register per member, and larger ones go on
// with the string compare. Longer scans and larger
// sets use the 256-bit table of portable/PortableScan.h, looked up with
// vector shuffles by the level's own code; it is built at most once per
// scan.

#include "scan/Load.h"
#include "scan/portable/PortableScan.h"
#include "scan/x86/Lanes.h"

#include <immintrin.h>

#include <cstring>
#include <type_traits>

namespace brindle {
namespace detail {
namespace BRINDLE_X86_LEVEL {

// Scans with sets of up to this many bytes try the string compare first.
const size_t kSmallSet = 16;
// The bytes that one string compare takes.
const ptrdiff_t kWindow = 16;
// How far that compare goes before the table, dearer to build but cheaper
// per byte, takes over.
const ptrdiff_t kSmallScanBytes = 64;
// The bytes a scan tests inline before it calls out for the rest, which
// most token scans never reach.
const ptrdiff_t kFirstStretch = 32;
static_assert(kFirstStretch == 2 * kWindow, "the first stretch: two windows");

// Up to 16 members in the lanes of a register, for the string compare, which
// gives the same answer whatever members repeat.
struct SmallSet {
  __m128i lanes;
  int used;
};

// The largest of 8, 4, 2 and 1 that is at most `count`, which is 1 to 16.
__attribute__((always_inline)) static inline size_t halfFor(size_t count) {
  return count >= 8 ? 8 : count >= 4 ? 4 : count >= 2 ? 2 : 1;
}

// The lanes that firstAndLast fills for `count` bytes.
__attribute__((always_inline)) static inline int lanesFor(size_t count) {
  const size_t half = halfFor(count);
  return static_cast<int>(half == 1 ? 1 : 2 * half);
}

// The first and the last halfFor(count) of the `count` bytes at p, 1 to 16,
// in the low lanes and in those after them, the rest zero. The two parts
// overlap when there are fewer than twice as many, so that no load reads
// past the bytes; the lanes from halfFor(count) on then hold again, in
// order, bytes that the low lanes hold.
__attribute__((always_inline)) static inline __m128i
firstAndLast(const char *p, size_t count) {
  const size_t half = halfFor(count);
  const char *last = p + count - half;
  switch (half) {
  case 8:
    return _mm_set_epi64x(static_cast<long long>(load<uint64_t>(last)),
                          static_cast<long long>(load<uint64_t>(p)));
  case 4:
    return _mm_set_epi32(0, 0, static_cast<int>(load<uint32_t>(last)),
                         static_cast<int>(load<uint32_t>(p)));
  case 2:
    return _mm_set_epi16(0, 0, 0, 0, 0, 0,
                         static_cast<short>(load<uint16_t>(last)),
                         static_cast<short>(load<uint16_t>(p)));
  default: return _mm_cvtsi32_si128(static_cast<unsigned char>(p[0]));
  }
}

// The members as firstAndLast lays them out. Inline, so that the set is
// built in registers where it is used.
__attribute__((always_inline)) static inline SmallSet
smallSet(const char *members, size_t count) {
  return {firstAndLast(members, count), lanesFor(count)};
}

constexpr int kFirstMember =
    _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | _SIDD_LEAST_SIGNIFICANT;
constexpr int kFirstNonMember = kFirstMember | _SIDD_MASKED_NEGATIVE_POLARITY;

// The index of the first of the 16 bytes at p whose membership is kMember,
// or 16, by the compare of implicit lengths, which is the cheaper: the set's
// lanes end at their first zero, and the text at its first zero byte. A
// zero byte is never a member, so for non-members, taken with the bytes
// after it as non-members, the answer stands; for members, a member after
// it would go unseen, and the compare of explicit lengths decides.
template <bool kMember>
__attribute__((always_inline)) static inline int
firstPicked(const SmallSet &set, const char *p) {
  const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  if (!kMember)
    return _mm_cmpistri(set.lanes, text,
                        kFirstMember | _SIDD_NEGATIVE_POLARITY);
  int at = _mm_cmpistri(set.lanes, text, kFirstMember);
  if (at == 16 && _mm_cmpistrz(set.lanes, text, kFirstMember))
    at = _mm_cmpestri(set.lanes, set.used, text, 16, kFirstMember);
  return at;
}

// The first of the kWindow bytes at p whose membership is kMember, or null.
// A window laid flush at the range's end may begin over bytes already
// passed, which cannot be picked.
template <bool kMember>
__attribute__((always_inline)) static inline char *
pickedInWindow(const SmallSet &set, char *p) {
  const int at = firstPicked<kMember>(set, p);
  return at < kWindow ? p + at : nullptr;
}

// The offset of the first of the `available` bytes at p, 1 to 15, that the
// compare in `kMode` picks, or `available` when it picks none. The bytes
// are compared as firstAndLast lays them out, so that none past them is
// read. A lane picked below halfFor(available) is the byte of its index;
// the lanes from there on hold the last bytes, each lanesFor(available) -
// available lanes past its index, and the bytes they share with the low
// lanes come first, so that the first lane picked is the first byte.
template <int kMode>
__attribute__((always_inline)) static inline ptrdiff_t
firstPickedInShort(const SmallSet &set, const char *p, ptrdiff_t available) {
  const auto count = static_cast<size_t>(available);
  const int used = lanesFor(count);
  const int at = _mm_cmpestri(set.lanes, set.used, firstAndLast(p, count), used,
                              kMode);
  if (at < static_cast<int>(halfFor(count)))
    return at;
  return at == 16 ? available : at - (used - available);
}

// The first byte of [p, to) that the compare picks, or `to`; at least
// kWindow bytes before `to` belong to the scan, and those before p have been
// passed already. The bytes after the last whole vector are compared in one
// vector flush at `to`.
template <int kMode>
static char *scanSmallSet(const SmallSet &set, char *p, char *to) {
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
  // The passed bytes in the vector cannot be picked.
  int at = _mm_cmpestri(
      set.lanes, set.used,
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(to - 16)), 16, kMode);
  return at < 16 ? to - 16 + at : to;
}

// Bit (h & 7) in the byte for each high nibble h.
static __m128i highNibbleBits() {
  return _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64,
                       -128);
}

// The table of a small set, built in registers: each lane of the set adds
// its bit to the row of its low nibble.
static ByteTable tableOf(const SmallSet &set) {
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

static __m128i rowVector(const uint8_t *rows) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows));
}

// A set's table laid out for look-ups a vector of `Lanes` at a time: its two
// halves of rows and the bit of each high nibble, in every 16-byte lane.
template <class Lanes> struct TableLookup {
  using Vector = typename Lanes::Vector;

  explicit TableLookup(const ByteTable &table)
      : low(Lanes::repeat16(rowVector(table.rows))),
        high(Lanes::repeat16(rowVector(table.rows + 16))),
        bits(Lanes::repeat16(highNibbleBits())), nibble(Lanes::splat(0x0F)),
        top(Lanes::splat(-128)) {}

  // All ones in each lane of the vector at p that holds a non-member; kHigh
  // when the set has members from 0x80 on, whose rows are looked up too.
  template <bool kHigh>
  __attribute__((always_inline)) Vector absentAt(const char *p) const {
    const Vector v = Lanes::load(p);
    // A shuffle index with its top bit set yields 0, which keeps each row
    // table to its own half of the byte values.
    Vector row = Lanes::shuffle(low, v);
    if (kHigh)
      row = Lanes::either(row, Lanes::shuffle(high, Lanes::flip(v, top)));
    const Vector bit =
        Lanes::shuffle(bits, Lanes::both(Lanes::highNibbleDown(v), nibble));
    return Lanes::equal(Lanes::both(row, bit), Lanes::zero());
  }

  Vector low, high, bits, nibble, top;
};

// A level's own table lookup: scanTable(table, p, stop, absentToSought)
// looks bytes up a vector at a time, with a bit set for each non-member,
// and stops at the first byte whose bit is set once XORed with
// `absentToSought`: all ones to stop at a member, 0 at a non-member. It
// returns where it stopped, or the point from which fewer than a vector's
// bytes remain.
using TableScan = char *(*)(const ByteTable &table, char *p, const char *stop,
                            uint32_t absentToSought);

// A level's TableScan from its two look-up loops, each a TableScan: one for
// sets of bytes below 0x80 alone, one that looks up the rows from 0x80 on
// too.
template <TableScan lookUpLow, TableScan lookUpHigh>
static char *scanTableBy(const ByteTable &table, char *p, const char *stop,
                         uint32_t absentToSought) {
  return table.hasHigh ? lookUpHigh(table, p, stop, absentToSought)
                       : lookUpLow(table, p, stop, absentToSought);
}

// The table scan from p on, with `table` made of the set first. Out of line,
// so that a scan that ends early builds no table and needs no frame for one;
// the set comes by value, in registers, so that its caller needs none
// either.
template <class Table>
__attribute__((noinline)) static char *scanByTable(const Table set, char *p,
                                                   char *stop, bool member,
                                                   TableScan scanTable) {
  const ByteTable table = tableOf(set);
  p = scanTable(table, p, stop, member ? ~0u : 0u);
  return portable::scanBytewise(table, p, stop, member);
}

// A set too large for the string compare, as its members.
struct LargeSet {
  const char *members;
  size_t count;
};

static ByteTable tableOf(const LargeSet &set) {
  return portable::tableOf(set.members, set.count);
}

// A set of `kCount` bytes, one to four, each in every lane of a register:
// nothing to build but the broadcasts, and no table.
template <class Lanes, int kCount> struct FewMembers {
  explicit FewMembers(const char *set) {
    for (int i = 0; i < kCount; ++i) {
      bytes[i] = set[i];
      lanes[i] = Lanes::splat(set[i]);
    }
  }

  bool contains(char byte) const {
    bool found = false;
    for (int i = 0; i < kCount; ++i)
      found |= byte == bytes[i];
    return found;
  }

  // A bit for each byte of the vector at p: set for each member.
  uint32_t membersAt(const char *p) const { return Lanes::bits(inAt(p)); }

  // The same as lanes: all ones for each member.
  typename Lanes::Vector inAt(const char *p) const {
    typename Lanes::Vector v = Lanes::load(p);
    typename Lanes::Vector in = Lanes::equal(v, lanes[0]);
    for (int i = 1; i < kCount; ++i)
      in = Lanes::either(in, Lanes::equal(v, lanes[i]));
    return in;
  }

  char bytes[kCount];
  typename Lanes::Vector lanes[kCount];
};

// Members that all lie below 0x80 and differ in their low nibbles, each in
// the lane its low nibble picks: a byte is a member exactly when a shuffle by
// it gives it back, one shuffle and one compare for a whole vector. A byte
// from 0x80 on shuffles to 0, and a lane that no member takes holds 0x80, so
// neither comes back.
template <class Lanes> struct NibbleMembers {
  // Whether the first `count` bytes of `set` can be laid out so.
  static bool fit(const char *set, int count) {
    unsigned taken = 0;
    for (int i = 0; i < count; ++i) {
      auto byte = static_cast<unsigned char>(set[i]);
      unsigned nibble = 1u << (byte & 15);
      if (byte >= 0x80 || (taken & nibble))
        return false;
      taken |= nibble;
    }
    return true;
  }

  NibbleMembers(const char *set, int count) {
    char lanes[16];
    std::memset(lanes, 0x80, sizeof lanes);
    for (int i = 0; i < count; ++i)
      lanes[set[i] & 15] = set[i];
    table = Lanes::repeat16(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(lanes)));
  }

  // All ones in each lane of the vector at p that holds a member.
  typename Lanes::Vector inAt(const char *p) const {
    typename Lanes::Vector v = Lanes::load(p);
    return Lanes::equal(Lanes::shuffle(table, v), v);
  }

  // A bit for each byte of the vector at p: set for each member.
  uint32_t membersAt(const char *p) const { return Lanes::bits(inAt(p)); }

  typename Lanes::Vector table;
};

// The first byte of [p, stop) whose membership is kMember by `members`
// (FewMembers or NibbleMembers), or stop. The range may begin before p,
// with bytes already passed, but holds at least a vector's bytes: the last
// vector is read flush at stop, over passed bytes. Long runs go four vectors
// a round with one test for all four; the round that holds the end is looked
// at again by pairs.
template <class Lanes, bool kMember, class Members>
static char *scanByVectors(const Members &members, char *p, char *stop) {
  using Vector = typename Lanes::Vector;
  const uint32_t membersToSought = kMember ? 0 : Lanes::kAll;
  for (; stop - p >= 4 * Lanes::kWidth; p += 4 * Lanes::kWidth) {
    Vector a = members.inAt(p);
    Vector b = members.inAt(p + Lanes::kWidth);
    Vector c = members.inAt(p + 2 * Lanes::kWidth);
    Vector d = members.inAt(p + 3 * Lanes::kWidth);
    Vector any = kMember
                     ? Lanes::either(Lanes::either(a, b), Lanes::either(c, d))
                     : Lanes::both(Lanes::both(a, b), Lanes::both(c, d));
    if (Lanes::bits(any) ^ membersToSought)
      break;
  }
  for (; stop - p >= 2 * Lanes::kWidth; p += 2 * Lanes::kWidth) {
    uint64_t hits =
        (members.membersAt(p) ^ membersToSought) |
        uint64_t(members.membersAt(p + Lanes::kWidth) ^ membersToSought)
            << Lanes::kWidth;
    if (hits)
      return p + __builtin_ctzll(hits);
  }
  if (stop - p >= Lanes::kWidth) {
    if (uint32_t hits = members.membersAt(p) ^ membersToSought)
      return p + __builtin_ctz(hits);
    p += Lanes::kWidth;
  }
  if (p == stop)
    return stop;
  char *last = stop - Lanes::kWidth;
  uint32_t hits =
      (members.membersAt(last) ^ membersToSought) & (Lanes::kAll << (p - last));
  return hits ? last + __builtin_ctz(hits) : stop;
}

// scanFewMembers past its first vector, from p on: out of line, so that a
// scan that ends in its first vector needs no frame for what follows.
template <class Lanes, bool kMember, int kCount>
__attribute__((noinline)) static char *scanFewMembersOnward(char *p, char *stop,
                                                            const char *set) {
  // A long run is looked up by one shuffle a vector where the members allow.
  if (kCount > 1 && stop - p >= 4 * Lanes::kWidth &&
      NibbleMembers<Lanes>::fit(set, kCount))
    return scanByVectors<Lanes, kMember>(NibbleMembers<Lanes>(set, kCount), p,
                                         stop);
  return scanByVectors<Lanes, kMember>(FewMembers<Lanes, kCount>(set), p, stop);
}

// The first byte of [from, stop) whose membership in the set's first
// kCount bytes is kMember, or stop. Whole vectors are read while they lie
// within the range; the last one ends flush at stop, over bytes already
// passed. A range shorter than a vector goes to the narrower `Shorter`
// (Lanes16, or none for a byte-wise scan).
template <class Lanes, class Shorter, bool kMember, int kCount>
static char *scanFewMembers(char *from, char *stop, const char *set) {
  if (stop - from < Lanes::kWidth) {
    if constexpr (!std::is_void_v<Shorter>) {
      return scanFewMembers<Shorter, void, kMember, kCount>(from, stop, set);
    } else {
      const FewMembers<Lanes, kCount> few(set);
      char *p = from;
      while (p < stop && few.contains(*p) != kMember)
        ++p;
      return p;
    }
  }
  const FewMembers<Lanes, kCount> few(set);
  const uint32_t membersToSought = kMember ? 0 : Lanes::kAll;
  // Most scans end within their first kFirstStretch bytes.
  char *p = from;
  for (ptrdiff_t i = 0; i < kFirstStretch / Lanes::kWidth; ++i) {
    if (i > 0 && stop - p < Lanes::kWidth)
      break;
    if (uint32_t hits = few.membersAt(p) ^ membersToSought)
      return p + __builtin_ctz(hits);
    p += Lanes::kWidth;
  }
  return scanFewMembersOnward<Lanes, kMember, kCount>(p, stop, set);
}

// The first byte of [p, stop) whose membership in the `count` members of
// the C string `set` (at most kSmallSet) is `member`, or stop; at least
// kWindow bytes before p have been passed already. The string compare takes the
// first stretch; past it, members that allow it are looked up by one
// shuffle a vector in `Lanes`, the level's widest vectors, the others by
// the level's table.
template <class Lanes>
static char *scanSmallSetFrom(char *p, char *stop, const char *set,
                              size_t count, bool member, TableScan scanTable) {
  char *to = stop - p > kSmallScanBytes ? p + kSmallScanBytes : stop;
  SmallSet small = smallSet(set, count);
  p = member ? scanSmallSet<kFirstMember>(small, p, to)
             : scanSmallSet<kFirstNonMember>(small, p, to);
  if (p < to || p == stop)
    return p;
  if (NibbleMembers<Lanes>::fit(set, static_cast<int>(count))) {
    NibbleMembers<Lanes> nibbles(set, static_cast<int>(count));
    return member ? scanByVectors<Lanes, true>(nibbles, p, stop)
                  : scanByVectors<Lanes, false>(nibbles, p, stop);
  }
  return scanByTable(small, p, stop, member, scanTable);
}

// The rest of scanMembers from p on, once its first stretch, the
// kFirstStretch bytes before p, holds no byte it stops at: out of line, so
// that a scan that ends in its first stretch needs no frame for what
// follows. Few members go on in the level's widest `Lanes`, more by the
// string compare and then the level's table lookup `scanTable`.
template <class Lanes, bool kMember>
__attribute__((noinline)) static char *
scanPastStretch(char *p, char *stop, const char *set, size_t count,
                TableScan scanTable) {
  using Shorter = std::conditional_t<(Lanes::kWidth > 16), Lanes16, void>;
  if (stop - p < kWindow)
    return scanSmallSet<kMember ? kFirstMember : kFirstNonMember>(
        smallSet(set, count), p, stop);
  switch (count) {
  case 1: return scanFewMembers<Lanes, Shorter, kMember, 1>(p, stop, set);
  case 2: return scanFewMembers<Lanes, Shorter, kMember, 2>(p, stop, set);
  case 3: return scanFewMembers<Lanes, Shorter, kMember, 3>(p, stop, set);
  case 4: return scanFewMembers<Lanes, Shorter, kMember, 4>(p, stop, set);
  default:
    return scanSmallSetFrom<Lanes>(p, stop, set, count, kMember, scanTable);
  }
}

// The set-scan entry points of a level: the first byte of [from, stop)
// whose membership in the `count` bytes of `set` is kMember, or stop. A set
// of up to kSmallSet bytes is compared with the first kFirstStretch bytes
// of the range, or all of a shorter one, by string compares of a window
// each; only a scan that goes on past them calls out. Larger sets go to the
// table at once.
template <class Lanes, TableScan scanTable, bool kMember>
static char *scanMembers(char *from, char *stop, const char *set,
                         size_t count) {
  // One unsigned test for both: 0 wraps to the largest count.
  if (count - 1 >= kSmallSet)
    // cppcheck-suppress knownConditionTrueFalse ; count - 1 wraps for 0
    return count == 0 ? (kMember ? stop : from)
                      : scanByTable(LargeSet{set, count}, from, stop, kMember,
                                    scanTable);
  const SmallSet small = smallSet(set, count);
  const ptrdiff_t available = stop - from;
  if (available < kWindow)
    return available == 0
               ? stop
               : from + firstPickedInShort<kMember ? kFirstMember
                                                   : kFirstNonMember>(
                            small, from, available);
  if (char *hit = pickedInWindow<kMember>(small, from))
    return hit;
  if (available <= kFirstStretch) {
    // The rest by one window flush at stop.
    char *hit = pickedInWindow<kMember>(small, stop - kWindow);
    return hit ? hit : stop;
  }
  if (char *hit = pickedInWindow<kMember>(small, from + kWindow))
    return hit;
  return scanPastStretch<Lanes, kMember>(from + kFirstStretch, stop, set,
                                         count, scanTable);
}

// The first byte of [p, stop) that equals `a` or `b`, or null: the level's
// search for either of two bytes, one pass that compares each vector of
// `Lanes` with both. A range shorter than a vector goes to Lanes16, and one
// shorter than that to a string compare of the bytes read as firstAndLast
// lays them out; the last vector ends flush at stop, over bytes passed.
template <class Lanes>
__attribute__((always_inline)) static inline char *
eitherIn(char *p, const char *stop, char a, char b) {
  const ptrdiff_t available = stop - p;
  if (available < kWindow) {
    if (available == 0)
      return nullptr;
    const SmallSet pair{_mm_setr_epi8(a, b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0),
                        2};
    const ptrdiff_t at = firstPickedInShort<kFirstMember>(pair, p, available);
    return at < available ? p + at : nullptr;
  }
  if (Lanes::kWidth > 16 && available < Lanes::kWidth)
    return eitherIn<Lanes16>(p, stop, a, b);
  const char bytes[] = {a, b};
  const FewMembers<Lanes, 2> either(bytes);
  char *last = p + (available - Lanes::kWidth);
  for (; p < last; p += Lanes::kWidth)
    if (uint32_t hits = either.membersAt(p))
      return p + __builtin_ctz(hits);
  uint32_t hits = either.membersAt(last);
  return hits ? last + __builtin_ctz(hits) : nullptr;
}

// The level's entry point for any two bytes.
template <class Lanes>
static char *findEitherIn(char *p, const char *stop, char a, char b) {
  return eitherIn<Lanes>(p, stop, a, b);
}

// The same for the LF and CR of every line, their vectors built from
// constants.
template <class Lanes>
static char *findLineBreakIn(char *p, const char *stop) {
  return eitherIn<Lanes>(p, stop, '\n', '\r');
}

} // namespace BRINDLE_X86_LEVEL
} // namespace detail
} // namespace brindle

#endif
