// The search for every match of a needle longer than one byte, for Split.h.

#include "scan/Split.h"

namespace brindle {
namespace detail {
namespace scan {

size_t findEveryString(char *from, char *stop, const char *needle, size_t n,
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
