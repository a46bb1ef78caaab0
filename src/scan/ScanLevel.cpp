// The choice of the scan level: the levels this build has, one row each,
// narrowest first, and the one start-up puts in force.
//
// A new level takes the steps that HACKING.md lists under "Adding a scan
// level", and no others; its row here comes after the levels it includes.

#include "scan/ByteScan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace brindle {
namespace detail {

namespace {

bool always() { return true; }

#if BRINDLE_X86_VECTORS
// The SSE4.2 level shuffles bytes too, with SSSE3's instruction.
bool hasSse42() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("ssse3");
}

bool hasAvx2() { return hasSse42() && __builtin_cpu_supports("avx2"); }
#endif

struct Level {
  ScanLevel level;
  const char *name; // as BRINDLE_SCAN_LEVEL names it
  const ScanKernels *kernels;
  bool (*supported)(); // by this machine
};

const Level kLevels[] = {
    {ScanLevel::Portable, "portable", &portableKernels, always},
#if BRINDLE_X86_VECTORS
    {ScanLevel::Sse42, "sse42", &sse42Kernels, hasSse42},
    {ScanLevel::Avx2, "avx2", &avx2Kernels, hasAvx2},
#endif
#if BRINDLE_ARM_NEON
    // Advanced SIMD is part of every aarch64 processor.
    {ScanLevel::Neon, "neon", &neonKernels, always},
#endif
};

// The last of the rows this machine supports: they are every row up to the
// first it does not. Found at the first call, which may come from another
// file's static initialiser.
const Level *widestRow() {
  static const Level *const widest =
      std::find_if(std::begin(kLevels), std::end(kLevels),
                   [](const Level &row) { return !row.supported(); }) -
      1;
  return widest;
}

// The widest supported row at or below `wanted`.
const Level &rowFor(ScanLevel wanted) {
  const Level *row = widestRow();
  while (row->level > wanted)
    --row;
  return *row;
}

// The widest level, or the one BRINDLE_SCAN_LEVEL names when that is lower.
ScanLevel startLevel() {
  const char *wanted = std::getenv("BRINDLE_SCAN_LEVEL");
  const Level *widest = widestRow();
  if (!wanted)
    return widest->level;
  const Level *named =
      std::find_if(std::begin(kLevels), widest, [&](const Level &row) {
        return std::strcmp(wanted, row.name) == 0;
      });
  return named->level;
}

} // namespace

std::atomic<const ScanKernels *> activeKernels{&portableKernels};

namespace {

// Runs at start-up; until then the portable level's constant initial value
// serves any scan made by another file's static initialiser.
const bool chosen = (useScanLevel(startLevel()), true);

} // namespace

const char *scanLevelName(ScanLevel level) {
  for (const Level &row : kLevels)
    if (row.level == level)
      return row.name;
  return "unknown";
}

ScanLevel widestScanLevel() { return widestRow()->level; }

ScanLevel supportedScanLevel(size_t index) {
  const Level *widest = widestRow();
  return index < static_cast<size_t>(widest - kLevels) ? kLevels[index].level
                                                       : widest->level;
}

ScanLevel currentScanLevel() { return scan::kernels().level; }

void useScanLevel(ScanLevel wanted) {
  activeKernels.store(rowFor(wanted).kernels, std::memory_order_relaxed);
}

} // namespace detail
} // namespace brindle
