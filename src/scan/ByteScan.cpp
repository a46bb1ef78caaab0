// The choice of the scan level, once at start-up, and the scans of
// ByteScan.h that are more than a call of the level's entry point.

#include "scan/ByteScan.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace brindle {
namespace detail {

namespace {

ScanLevel detectLevel() {
#if BRINDLE_X86_VECTORS
  __builtin_cpu_init();
  bool sse42 =
      __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("ssse3");
  if (sse42 && __builtin_cpu_supports("avx2"))
    return ScanLevel::Avx2;
  if (sse42)
    return ScanLevel::Sse42;
#endif
  return ScanLevel::Portable;
}

const ScanLevel widest = detectLevel();

const ScanKernels &kernelsOf(ScanLevel level) {
  switch (level) {
#if BRINDLE_X86_VECTORS
  case ScanLevel::Avx2: return avx2Kernels;
  case ScanLevel::Sse42: return sse42Kernels;
#else
  case ScanLevel::Avx2:
  case ScanLevel::Sse42:
#endif
  case ScanLevel::Portable: break;
  }
  return portableKernels;
}

// The widest level, or the one BRINDLE_SCAN_LEVEL names when that is lower.
ScanLevel startLevel() {
  const char *wanted = std::getenv("BRINDLE_SCAN_LEVEL");
  if (!wanted)
    return widest;
  const ScanLevel lower[] = {ScanLevel::Portable, ScanLevel::Sse42};
  const ScanLevel *named =
      std::find_if(std::begin(lower), std::end(lower), [&](ScanLevel level) {
        return std::strcmp(wanted, scanLevelName(level)) == 0;
      });
  return named != std::end(lower) && *named < widest ? *named : widest;
}

} // namespace

std::atomic<const ScanKernels *> activeKernels{&portableKernels};

namespace {

// Runs at start-up; until then the portable level's constant initial value
// serves any scan made by another file's static initialiser.
const bool chosen = (useScanLevel(startLevel()), true);

} // namespace

const char *scanLevelName(ScanLevel level) {
  switch (level) {
  case ScanLevel::Portable: return "portable";
  case ScanLevel::Sse42: return "sse42";
  case ScanLevel::Avx2: return "avx2";
  }
  return "unknown";
}

ScanLevel widestScanLevel() { return widest; }

ScanLevel currentScanLevel() { return scan::kernels().level; }

void useScanLevel(ScanLevel wanted) {
  activeKernels.store(&kernelsOf(wanted < widest ? wanted : widest),
                      std::memory_order_relaxed);
}

namespace scan {

size_t findAllWide(char *from, char *stop, const char *needle, size_t n,
                   size_t width, char **found, size_t max) {
  size_t count = 0;
  for (char *p = from; count < max && static_cast<size_t>(stop - p) >= width;
       ++count) {
    char *hit = findBytes(p, stop - (width - n), needle, n);
    if (!hit)
      break;
    found[count] = hit;
    p = hit + width;
  }
  return count;
}

} // namespace scan

} // namespace detail
} // namespace brindle
