#ifndef BRINDLE_SCAN_SCANLEVEL_H
#define BRINDLE_SCAN_SCANLEVEL_H

// The instruction-set levels of the byte scans, and the control that tests,
// benchmarks and fuzz targets use to run the scans at a level of their
// choice. Internal: the installed library exports none of this.
//
// At start-up the scans take the widest level the processor supports,
// lowered by the environment variable BRINDLE_SCAN_LEVEL when it names a
// lower one ("portable", "sse42", "avx2" or "neon"); any other value is
// ignored.

#include <cstddef>
#include <vector>

namespace brindle {
namespace detail {

// Each level of a processor family (x86-64: Sse42, Avx2; 64-bit Arm: Neon)
// includes the instruction sets of those before it in that family. A build
// has the portable level and those of its own family that the choice in
// ScanLevel.cpp has a row for.
enum class ScanLevel { Portable, Sse42, Avx2, Neon };

// "portable", "sse42", "avx2" or "neon": the names BRINDLE_SCAN_LEVEL
// takes; "unknown" for a level this build lacks.
const char *scanLevelName(ScanLevel level);

// The widest level this machine supports.
ScanLevel widestScanLevel();

// The `index`-th narrowest level this machine supports, from 0; the widest
// for any index past them.
ScanLevel supportedScanLevel(size_t index);

// Every level this machine supports, narrowest first. Inline, so that the
// library itself holds no vector of levels.
inline std::vector<ScanLevel> supportedScanLevels() {
  std::vector<ScanLevel> levels{supportedScanLevel(0)};
  while (levels.back() != widestScanLevel())
    levels.push_back(supportedScanLevel(levels.size()));
  return levels;
}

// The level the scans use now.
ScanLevel currentScanLevel();
// Makes every scan use `wanted`, lowered to the widest supported level.
// Not for use while another thread scans.
void useScanLevel(ScanLevel wanted);

} // namespace detail
} // namespace brindle

#endif
