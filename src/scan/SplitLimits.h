#ifndef BRINDLE_SCAN_SPLITLIMITS_H
#define BRINDLE_SCAN_SPLITLIMITS_H

// The limits of ZString::split, named once for the library and for the
// tests and fuzz targets that hold it to them.

#include <cstddef>

namespace brindle::detail {

// The cuts split(delimiter, 0) makes at most: 0 stands for 255, not for "no
// limit".
inline constexpr size_t kDefaultSplitCuts = 255;

// The longest view, counted from its cursor, that a split at a single byte
// cuts in one pass, writing each section over an old one of its list; a
// longer view, or a list that runs out of old sections, has its cuts sought
// in batches.
inline constexpr size_t kShortSplitBytes = 256;

} // namespace brindle::detail

#endif
