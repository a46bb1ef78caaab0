#ifndef BRINDLE_LOG_FILE_SINK_H
#define BRINDLE_LOG_FILE_SINK_H

// The one call by which Log reaches its file sink, so that the logging core
// stands apart from File.

#include <string_view>

namespace brindle {

class File;

namespace detail {
namespace log {

/// Writes the finished line to `file` in one write(2), as File::write does;
/// the result is not examined.
void writeLine(File &file, std::string_view line);

} // namespace log
} // namespace detail
} // namespace brindle

#endif
