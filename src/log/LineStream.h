#ifndef BRINDLE_LOG_LINE_STREAM_H
#define BRINDLE_LOG_LINE_STREAM_H

// A line's stream, and the reuse of its buffer by the thread's next line.

#include <sstream>
#include <string_view>

namespace brindle {
namespace detail {
namespace log {

/// The blank stream that the calling thread's next line is moved from: as a
/// stream made now would be, but for the room its buffer keeps. Called while
/// StreamMaking is held, as the line's own stream is made.
std::ostringstream &&blankLineStream();

/// Puts a newline after the whole text of `line`, wherever the put position
/// stood (the caller may have moved it with seekp or replaced the text with
/// str), and returns the finished line, which lives as long as the buffer.
std::string_view finishLine(std::stringbuf &line);

/// Hands the finished line's buffer to the calling thread's blank stream,
/// emptied, for its next line.
void keepLineBuffer(std::stringbuf &line);

} // namespace log
} // namespace detail
} // namespace brindle

#endif
