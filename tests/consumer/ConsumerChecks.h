#ifndef BRINDLE_CONSUMER_CHECKS_H
#define BRINDLE_CONSUMER_CHECKS_H

// The checks of the consumer programs, which stand outside brindle and its
// test support: a failed check names itself on standard error, and
// verdict() says whether all held and gives main's exit status.
//
//   check(fields.size() == 7, "split into 7 fields");
//   return verdict("consumer");   // 0 when every check held

#include <iostream>

namespace consumer {

inline int failures = 0;

inline void check(bool ok, const char *what) {
  if (!ok) {
    std::cerr << "consumer check failed: " << what << "\n";
    ++failures;
  }
}

inline int verdict(const char *program) {
  if (failures == 0)
    std::cout << program << ": all checks passed\n";
  return failures == 0 ? 0 : 1;
}

} // namespace consumer

#endif
