#ifndef BRINDLE_SCAN_SCANLEVEL_H
#define BRINDLE_SCAN_SCANLEVEL_H

// The instruction-set levels of the byte scans, and the control that tests,
// benchmarks and fuzz targets use to run the scans at a level of their
// choice. Internal: the installed library exports none of this.
//
// At start-up the scans take the widest level the processor supports,
// lowered by the environment variable BRINDLE_SCAN_LEVEL when it names a
// lower one ("portable", "sse42" or "avx2"); any other value is ignored.

#include <algorithm>
#include <iterator>
#include <vector>

namespace brindle {
namespace detail {

// Each level includes the instruction sets of those before it.
enum class ScanLevel { Portable, Sse42, Avx2 };

// "portable", "sse42" or "avx2": the names BRINDLE_SCAN_LEVEL takes.
const char *scanLevelName(ScanLevel level);

// The widest level this machine supports.
ScanLevel widestScanLevel();

// Every level this machine supports, narrowest first.
inline std::vector<ScanLevel> supportedScanLevels() {
  const ScanLevel all[] = {ScanLevel::Portable, ScanLevel::Sse42,
                           ScanLevel::Avx2};
  std::vector<ScanLevel> levels;
  std::copy_if(std::begin(all), std::end(all), std::back_inserter(levels),
               [](ScanLevel level) { return level <= widestScanLevel(); });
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
