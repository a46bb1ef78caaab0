#ifndef BRINDLE_TESTS_REQUIRE_H
#define BRINDLE_TESTS_REQUIRE_H

// The check of the programs that run without a test framework, the fuzz
// targets and the benchmarks: a failed check names itself on standard error
// and aborts, so that the fuzzer reports a finding and a benchmark run exits
// with a failure status.
//
//   require(sections.size() == 4, "split into four fields");

#include <cstdio>
#include <cstdlib>

inline void require(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

#endif
