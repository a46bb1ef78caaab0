#ifndef BRINDLE_SCAN_SPLIT_H
#define BRINDLE_SCAN_SPLIT_H

// How ZString's splits and searches seek their delimiter or needle: the
// bytes of it that decide a match, the search for each match in turn, and
// the batches in which a split takes its cuts. ZString.cpp keeps the view's
// rules: what a split of an empty view gives, the default limit, where the
// cursor goes. Internal, like the rest of the scan layer.

#include "scan/ByteScan.h"
#include "scan/SplitLimits.h"

#include <algorithm>
#include <cstddef>

namespace brindle {
namespace detail {
namespace scan {

// The positions of the first `max` matches of the n bytes at `needle`
// (n >= 2, or n == 1 with width > 1), each taken as `width` bytes long
// (width >= n): a match must leave room for all `width`, and the next is
// sought `width` bytes after it. Written to `found`; returns how many.
size_t findEveryString(char *from, char *stop, const char *needle, size_t n,
                       size_t width, char **found, size_t max);

// The `width` bytes of a delimiter or needle, sought as strncmp compares
// them. strncmp stops at a zero byte both sides hold, so only the needle's
// bytes up to and including its first zero byte decide a match; they are
// measured once.
class Needle {
public:
  Needle(const char *bytes, size_t width)
      : bytes(bytes), width(width), significant(significantBytes()) {}

  size_t getWidth() const { return width; }

  // The first position p from `from` on, with p + width <= stop, where the
  // width bytes at p compare equal to the needle; null when there is none.
  // An empty needle matches at `from`.
  char *findIn(char *from, char *stop) const {
    if (width == 0)
      return from;
    // A match of the significant bytes must still leave room for all width.
    if (static_cast<size_t>(stop - from) < width)
      return nullptr;
    return findBytes(from, stop - (width - significant), bytes, significant);
  }

  // The first `max` matches from `from` on, each after the one before it
  // ends, written to `found`; returns how many, fewer when none is left. An
  // empty needle matches at `from` every time. A single byte, the common
  // delimiter, goes straight to the level's entry point.
  size_t findAllIn(char *from, char *stop, char **found, size_t max) const {
    if (width == 0) {
      std::fill_n(found, max, from);
      return max;
    }
    if (width == 1)
      return kernels().findEveryByte(from, stop, *bytes, found, max);
    return findEveryString(from, stop, bytes, significant, width, found, max);
  }

private:
  size_t significantBytes() const {
    if (width <= 1) // a lone byte decides, zero or not
      return width;
    const auto *zero = static_cast<const char *>(std::memchr(bytes, 0, width));
    return zero ? static_cast<size_t>(zero - bytes) + 1 : width;
  }

  const char *bytes;
  size_t width;
  size_t significant;
};

// Seeks up to `cuts` matches of `delimiter` in [from, stop), each after the
// one before it ends, and hands them to take(hits, count) in order, a batch
// at a time: up to kDefaultSplitCuts a batch, so that a split with the
// default limit takes one. A batch smaller than it could be is the last.
template <class TakeBatch>
void findCuts(char *from, char *stop, const Needle &delimiter, size_t cuts,
              TakeBatch take) {
  char *hits[kDefaultSplitCuts];
  while (cuts > 0) {
    size_t wanted = std::min(cuts, kDefaultSplitCuts);
    size_t found = delimiter.findAllIn(from, stop, hits, wanted);
    take(static_cast<char *const *>(hits), found);
    if (found < wanted)
      return;
    from = hits[found - 1] + delimiter.getWidth();
    cuts -= found;
  }
}

} // namespace scan
} // namespace detail
} // namespace brindle

#endif
