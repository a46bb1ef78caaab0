// The scan level in force when a program starts. Outside the tests that
// choose one, the scans run at the level chosen at start-up: the widest, or
// a lower one that BRINDLE_SCAN_LEVEL names (the test
// ScanLevelFromEnvironment runs this with the variable set).

#include "ScanLevelSweep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(ZStringScanLevel, StartsAtTheWidestOrTheOneTheEnvironmentNames) {
  using namespace brindle::detail;
  ScanLevel expected = widestScanLevel();
  const char *named = std::getenv("BRINDLE_SCAN_LEVEL");
  for (ScanLevel level : supportedScanLevels())
    if (named && scanLevelName(level) == std::string(named))
      expected = level;
  EXPECT_EQ(currentScanLevel(), expected);
}
