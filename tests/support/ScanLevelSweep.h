#ifndef BRINDLE_TESTS_SCAN_LEVEL_SWEEP_H
#define BRINDLE_TESTS_SCAN_LEVEL_SWEEP_H

// Runs code once at each scan level this machine supports, narrowest first,
// so that every input reaches each level's code; the level in force before
// comes back afterwards. Fuzz targets call the loop:
//
//   atEveryScanLevel([&] { runProgram(data, size); });
//
// a benchmark puts the level of its case in force for the case's run:
//
//   ScopedScanLevel inForce(level);
//
// and a GoogleTest file (which includes <gtest/gtest.h> first) declares a
// suite whose tests run at each level, the level's name ending the test's:
//
//   BRINDLE_SCAN_LEVEL_SUITE(ZStringGoeol);
//   TEST_P(ZStringGoeol, LineEnds) { ... }  // ZStringGoeol.LineEnds/avx2 ...
//
// Not for use while another thread scans.

#include "scan/ScanLevel.h"

#include <ostream>
#include <string>

// Puts `level` in force for the object's lifetime.
class ScopedScanLevel {
public:
  explicit ScopedScanLevel(brindle::detail::ScanLevel level) {
    brindle::detail::useScanLevel(level);
  }
  ~ScopedScanLevel() { brindle::detail::useScanLevel(before); }
  ScopedScanLevel(const ScopedScanLevel &) = delete;
  ScopedScanLevel &operator=(const ScopedScanLevel &) = delete;

private:
  brindle::detail::ScanLevel before = brindle::detail::currentScanLevel();
};

template <class Body> void atEveryScanLevel(Body body) {
  for (brindle::detail::ScanLevel level :
       brindle::detail::supportedScanLevels()) {
    ScopedScanLevel inForce(level);
    body();
  }
}

namespace brindle {
namespace detail {

// How GoogleTest prints a level in a failure message.
inline void PrintTo(ScanLevel level, std::ostream *os) {
  *os << scanLevelName(level);
}

} // namespace detail
} // namespace brindle

// `suite` names a class; it cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define BRINDLE_SCAN_LEVEL_SUITE(suite)                                        \
  class suite : public ::testing::TestWithParam<brindle::detail::ScanLevel> {  \
    ScopedScanLevel inForce{GetParam()};                                       \
  };                                                                           \
  INSTANTIATE_TEST_SUITE_P(                                                    \
      , suite, ::testing::ValuesIn(brindle::detail::supportedScanLevels()),    \
      [](const ::testing::TestParamInfo<brindle::detail::ScanLevel> &info) {   \
        return std::string(brindle::detail::scanLevelName(info.param));        \
      })
// NOLINTEND(bugprone-macro-parentheses)

#endif
