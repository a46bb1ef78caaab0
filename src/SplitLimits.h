#ifndef BRINDLE_SPLIT_LIMITS_H
#define BRINDLE_SPLIT_LIMITS_H

// The limits of ZString::split, named once for the library and for the
// tests and fuzz targets that hold it to them.

#include <cstddef>

namespace brindle::detail {

// The cuts split(delimiter, 0) makes at most: 0 stands for 255, not for "no
// limit".
inline constexpr size_t kDefaultSplitCuts = 255;
// The sections such a split yields at most: one more than its cuts.
inline constexpr size_t kDefaultSplitSections = kDefaultSplitCuts + 1;

} // namespace brindle::detail

#endif
