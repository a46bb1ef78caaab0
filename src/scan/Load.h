#ifndef BRINDLE_SCAN_LOAD_H
#define BRINDLE_SCAN_LOAD_H

// Words read from bytes of any alignment, for the scans that read several
// bytes at once.

#include <cstring>

namespace brindle {
namespace detail {

// The sizeof(Word) bytes at p, whatever their alignment, in the machine's
// own byte order.
template <class Word> Word load(const char *p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

} // namespace detail
} // namespace brindle

#endif
