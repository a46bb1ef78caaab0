#ifndef BRINDLE_LOG_LINE_PREFIX_H
#define BRINDLE_LOG_LINE_PREFIX_H

// A line's prefix: "<seconds>.<nine-digit nanoseconds> [<kernel thread id>]"
// and the level's label, formatted apart from the line's own stream, whose
// formatting the caller's text inherits, and independent of the global
// locale.

#include <cstddef>

namespace brindle {
namespace detail {
namespace log {

/// Bytes that putLinePrefix may write.
const std::size_t kLinePrefixRoom = 80;

/// Writes the prefix of a line at `level` begun now, on the calling thread,
/// to `out`, which has kLinePrefixRoom bytes; returns the end of what it
/// wrote.
char *putLinePrefix(char *out, int level);

} // namespace log
} // namespace detail
} // namespace brindle

#endif
