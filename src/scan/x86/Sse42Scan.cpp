// The SSE4.2 scan level (with SSSE3's byte shuffle), compiled for those
// instruction sets alone. Searches for a byte and for byte strings stay
// with the portable level's C library calls, which are vectorised already;
// the search for either of two bytes, which takes two of those calls, has
// vectors of its own.

#define BRINDLE_X86_LEVEL sse42

#include "scan/ByteScan.h"
#include "scan/x86/SetScan.h"

namespace brindle {
namespace detail {
namespace sse42 {

// Looks up 16 bytes at a time, as TableScan in SetScan.h describes.
template <bool kHigh>
static char *lookUpVectors(const ByteTable &table, char *p, const char *stop,
                           uint32_t absentToSought) {
  const TableLookup<Lanes16> lookup(table);
  absentToSought &= 0xFFFF;
  while (stop - p >= 16) {
    uint32_t hits = Lanes16::bits(lookup.absentAt<kHigh>(p)) ^ absentToSought;
    if (hits)
      return p + __builtin_ctz(hits);
    p += 16;
  }
  return p;
}

// The level's TableScan. It and its loops stay out of the unnamed
// namespace, since the set scans that take it carry their names in theirs.
constexpr TableScan scanTable =
    scanTableBy<lookUpVectors<false>, lookUpVectors<true>>;

struct EntryPoints {
  // cppcheck-suppress unusedStructMember ; ScanKernels reads it
  static constexpr ScanLevel kLevel = ScanLevel::Sse42;
  static constexpr auto skipMembers = scanMembers<Lanes16, scanTable, false>;
  static constexpr auto findMember = scanMembers<Lanes16, scanTable, true>;
  static constexpr auto findBytes = portable::findBytes;
  static constexpr auto findEither = findEitherIn<Lanes16>;
  static constexpr auto findLineBreak = findLineBreakIn<Lanes16>;
  static constexpr auto findEveryByte = portable::findEveryByte;
};

} // namespace sse42

constexpr ScanKernels sse42Kernels{sse42::EntryPoints{}};

} // namespace detail
} // namespace brindle
