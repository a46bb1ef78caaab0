// The NEON scan level of 64-bit Arm (Advanced SIMD, which every aarch64
// processor has): token scans and the search for either of two bytes, 16
// bytes a step. Built for little-endian aarch64 only, where a vector's lane
// i holds the i-th byte loaded and the lane masks below count lanes from the
// lowest bits; a big-endian aarch64 build keeps the portable level.
// Ranges shorter than a vector, searches for byte strings and the splits'
// byte search stay with the portable level.

#include "scan/ByteScan.h"
#include "scan/portable/PortableScan.h"

#include <arm_neon.h>

#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the NEON level counts lanes from the lowest bits");

namespace brindle {
namespace detail {
namespace neon {

namespace {

const ptrdiff_t kLanes = 16;

uint8x16_t loadLanes(const char *p) {
  return vld1q_u8(reinterpret_cast<const uint8_t *>(p));
}

// Four bits for each lane of `flags` (each lane 0 or 0xFF), lane 0 lowest.
uint64_t laneMask(uint8x16_t flags) {
  uint8x8_t narrowed = vshrn_n_u16(vreinterpretq_u16_u8(flags), 4);
  return vget_lane_u64(vreinterpret_u64_u8(narrowed), 0);
}

// The first of [from, stop) at which `sought` flags a lane, or stop, for
// ranges of at least one vector: 16 bytes a step, and the last vector
// overlapping bytes already found not sought.
template <class Sought>
char *firstSought(char *from, char *stop, const Sought &sought) {
  char *p = from;
  for (; stop - p >= kLanes; p += kLanes)
    if (uint64_t mask = laneMask(sought(loadLanes(p))))
      return p + __builtin_ctzll(mask) / 4;
  if (p == stop)
    return stop;
  char *last = stop - kLanes;
  uint64_t mask = laneMask(sought(loadLanes(last)));
  return mask ? last + __builtin_ctzll(mask) / 4 : stop;
}

// Lanes equal to one of the N bytes at `members`.
template <size_t N> struct FewMembers {
  uint8x16_t bytes[N];

  explicit FewMembers(const char *members) {
    for (size_t i = 0; i < N; ++i)
      bytes[i] = vdupq_n_u8(static_cast<uint8_t>(members[i]));
  }
  uint8x16_t operator()(uint8x16_t lanes) const {
    uint8x16_t found = vceqq_u8(lanes, bytes[0]);
    for (size_t i = 1; i < N; ++i)
      found = vorrq_u8(found, vceqq_u8(lanes, bytes[i]));
    return found;
  }
};

// Lanes that are members of a set of any size: its table's row for the
// byte's low nibble (one table for each half of the byte values; an index
// past 15 looks up 0), tested at the bit of its high nibble.
struct TableMembers {
  uint8x16_t lowRows;
  uint8x16_t highRows;
  uint8x16_t highNibbleBits;

  explicit TableMembers(const ByteTable &table)
      : lowRows(vld1q_u8(table.rows)), highRows(vld1q_u8(table.rows + 16)) {
    static const uint8_t bits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                     1, 2, 4, 8, 16, 32, 64, 128};
    highNibbleBits = vld1q_u8(bits);
  }
  uint8x16_t operator()(uint8x16_t lanes) const {
    const uint8x16_t rowIndex = vdupq_n_u8(0x8F);
    const uint8x16_t top = vdupq_n_u8(0x80);
    uint8x16_t row = vorrq_u8(
        vqtbl1q_u8(lowRows, vandq_u8(lanes, rowIndex)),
        vqtbl1q_u8(highRows, vandq_u8(veorq_u8(lanes, top), rowIndex)));
    uint8x16_t bit = vqtbl1q_u8(highNibbleBits, vshrq_n_u8(lanes, 4));
    return vtstq_u8(row, bit);
  }
};

// Turns a test of membership into a test of the byte the scan stops at.
template <class Members> struct Stops {
  Members members;
  bool member; // the scan stops on a member; else on a non-member

  uint8x16_t operator()(uint8x16_t lanes) const {
    uint8x16_t found = members(lanes);
    return member ? found : vmvnq_u8(found);
  }
};

template <class Members>
char *scanWith(const Members &members, char *from, char *stop, bool member) {
  return firstSought(from, stop, Stops<Members>{members, member});
}

// The first byte of [from, stop) whose membership in the `count` bytes of
// `set` is `member`, or stop.
char *scanSet(const char *set, size_t count, char *from, char *stop,
              bool member) {
  if (stop - from < kLanes || count == 0)
    return member ? portableKernels.findMember(from, stop, set, count)
                  : portableKernels.skipMembers(from, stop, set, count);
  switch (count) {
  case 1: return scanWith(FewMembers<1>(set), from, stop, member);
  case 2: return scanWith(FewMembers<2>(set), from, stop, member);
  case 3: return scanWith(FewMembers<3>(set), from, stop, member);
  case 4: return scanWith(FewMembers<4>(set), from, stop, member);
  default:
    return scanWith(TableMembers(portable::tableOf(set, count)), from, stop,
                    member);
  }
}

char *skipMembers(char *from, char *stop, const char *set, size_t count) {
  return scanSet(set, count, from, stop, false);
}

char *findMember(char *from, char *stop, const char *set, size_t count) {
  return scanSet(set, count, from, stop, true);
}

char *findEither(char *from, const char *stop, char a, char b) {
  if (stop - from < kLanes)
    return portable::findEither(from, stop, a, b);
  const char pair[2] = {a, b};
  char *end = from + (stop - from);
  char *hit = firstSought(from, end, FewMembers<2>(pair));
  return hit == end ? nullptr : hit;
}

char *findLineBreak(char *from, const char *stop) {
  return findEither(from, stop, '\n', '\r');
}

} // namespace

struct EntryPoints {
  // cppcheck-suppress unusedStructMember ; ScanKernels reads it
  static constexpr ScanLevel kLevel = ScanLevel::Neon;
  static constexpr auto skipMembers = neon::skipMembers;
  static constexpr auto findMember = neon::findMember;
  static constexpr auto findBytes = portable::findBytes;
  static constexpr auto findEither = neon::findEither;
  static constexpr auto findLineBreak = neon::findLineBreak;
  static constexpr auto findEveryByte = portable::findEveryByte;
};

} // namespace neon

constexpr ScanKernels neonKernels{neon::EntryPoints{}};

} // namespace detail
} // namespace brindle
