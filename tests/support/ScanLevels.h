#ifndef BRINDLE_TESTS_SCANLEVELS_H
#define BRINDLE_TESTS_SCANLEVELS_H

// Runs the tests of a suite once at each scan level this machine supports,
// with the level's name in the test's name:
//
//   BRINDLE_SCAN_LEVEL_SUITE(ZStringGoeol);
//   TEST_P(ZStringGoeol, LineEnds) { ... }  // ZStringGoeol.LineEnds/avx2 ...
//
// Each test runs with its level in force and puts back the level it found.

#include "scan/ScanLevel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace brindle {
namespace detail {

inline void PrintTo(ScanLevel level, std::ostream *os) {
  *os << scanLevelName(level);
}

} // namespace detail
} // namespace brindle

class ScanLevelTest
    : public ::testing::TestWithParam<brindle::detail::ScanLevel> {
protected:
  void SetUp() override { brindle::detail::useScanLevel(GetParam()); }
  void TearDown() override { brindle::detail::useScanLevel(before); }

private:
  brindle::detail::ScanLevel before = brindle::detail::currentScanLevel();
};

inline std::string scanLevelTestName(
    const ::testing::TestParamInfo<brindle::detail::ScanLevel> &info) {
  return brindle::detail::scanLevelName(info.param);
}

// `suite` names a class; it cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define BRINDLE_SCAN_LEVEL_SUITE(suite)                                        \
  class suite : public ScanLevelTest {};                                       \
  INSTANTIATE_TEST_SUITE_P(                                                    \
      , suite, ::testing::ValuesIn(brindle::detail::supportedScanLevels()),    \
      scanLevelTestName)
// NOLINTEND(bugprone-macro-parentheses)

#endif
