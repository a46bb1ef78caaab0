#ifndef BRINDLE_FUZZ_EVERYSCANLEVEL_H
#define BRINDLE_FUZZ_EVERYSCANLEVEL_H

// Runs `body` once at each scan level this machine supports, narrowest
// first, so that every input reaches each level's code; puts back the level
// it found.
//
//   atEveryScanLevel([&] { runProgram(data, size); });

#include "scan/ScanLevel.h"

template <class Body> void atEveryScanLevel(Body body) {
  using namespace brindle::detail;
  const ScanLevel before = currentScanLevel();
  for (ScanLevel level : supportedScanLevels()) {
    useScanLevel(level);
    body();
  }
  useScanLevel(before);
}

#endif
