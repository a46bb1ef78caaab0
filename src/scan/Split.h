#ifndef BRINDLE_SCAN_SPLIT_H
#define BRINDLE_SCAN_SPLIT_H

// How ZString's splits and searches seek their delimiter or needle: the
// bytes of it that decide a match, the search for each match in turn, and
// the batches in which a split takes its cuts. ZString.cpp keeps the view's
// rules: what a split of an empty view gives, the default limit, where the
// cursor goes. Internal, like the rest of the scan layer.

#include "scan/ByteScan.h"
#include "scan/ByteWords.h"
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

// Calls take(p) for each byte p of the word at `base` that `flags` marks,
// in order, until take returns false; returns false when it did.
template <class Take>
__attribute__((always_inline)) inline bool
takeFlagged(char *base, words::Word flags, Take &take) {
  for (; flags; flags &= flags - 1)
    if (!take(base + words::firstFlagged(flags)))
      return false;
  return true;
}

// The flags of `byte` among the fewer than eight bytes of [from, stop) that
// end the range [floor, stop): taken from the last word of the range when
// it has one, its first bytes, tested already, unflagged; otherwise from
// the bytes gathered one by one. `base` gets the word's first byte.
inline words::Word lastBytesFlags(const char *floor, char *from,
                                  const char *stop, words::Word each,
                                  char *&base) {
  using words::Word;
  const auto left = static_cast<size_t>(stop - from);
  if (static_cast<size_t>(stop - floor) >= words::kWordBytes) {
    auto tested = static_cast<unsigned>(words::kWordBytes - left);
    base = from - tested;
    return words::equalBytes(words::loadWord(base), each) &
           (~Word{0} << (8 * tested));
  }
  base = from;
  Word word = 0;
  for (size_t j = 0; j < left; ++j)
    word |= Word{static_cast<unsigned char>(from[j])} << (8 * j);
  return words::equalBytes(word, each) & ((Word{1} << (8 * left)) - 1);
}

// Calls take(p) for each p of [from, stop) where *p is `byte`, in order,
// until take returns false. The bytes are tested eight at a time in the
// caller's code: for a short split, whose sections are a few bytes long,
// where a call for each would cost more than its bytes.
template <class Take>
__attribute__((always_inline)) inline void forEachByte(char *from, char *stop,
                                                       char byte, Take take) {
  const words::Word each = words::repeated(byte);
  char *p = from;
  if (static_cast<size_t>(stop - from) >= words::kWordBytes) {
    for (const char *lastWord = stop - words::kWordBytes; p <= lastWord;
         p += words::kWordBytes)
      if (!takeFlagged(p, words::equalBytes(words::loadWord(p), each), take))
        return;
  }
  if (p == stop)
    return;
  char *base;
  words::Word flags = lastBytesFlags(from, p, stop, each, base);
  takeFlagged(base, flags, take);
}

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
