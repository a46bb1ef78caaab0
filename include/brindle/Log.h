#ifndef BRINDLE_LOG_H
#define BRINDLE_LOG_H

/// @file
/// Log: one time-stamped, labelled log line, built like any output string
/// stream and delivered when the object is destroyed.
///
///   brindle::Log{&listener};                 // register a listener
///   brindle::Log{&file};                     // register a File sink
///   brindle::Log(brindle::LOG_INFO) << "loaded " << 3 << " records";
///   // each sink receives, at the end of the statement:
///   // "1700000000.000000005 [4242][INFO]  :loaded 3 records\n"
///
/// Line format: seconds "." nine-digit nanoseconds " [" kernel thread id "]",
/// the level's label, the caller's text and one LF. The level only chooses the
/// label; no line is filtered.
///
/// Threads: lines may be built on any thread. Registration and delivery share
/// one recursive lock, so each sink gets every line whole, the listener before
/// the file; a listener may itself log (the inner line is delivered first).

#include <brindle/brindle_export.h>

#include <mutex>
#include <sstream>
#include <string>

namespace brindle {

class File;

/// @name Log levels
/// Each chooses a line's label only; no line is filtered.
/// @{
const int LOG_NONE = 0;     ///< label "[NONE]"
const int LOG_INFO = 1;     ///< label "[INFO]"
const int LOG_WARN = 2;     ///< label "[WARN]"
const int LOG_EXCEPT = 4;   ///< label "[EXCEPT]", written by every Exception
const int LOG_DEBUG_1 = 8;  ///< label "[DEBUG1]"
const int LOG_DEBUG_2 = 16; ///< label "[DEBUG2]"
const int LOG_DEBUG_3 = 32; ///< label "[DEBUG3]"
const int LOG_DEBUG_4 = 64; ///< label "[DEBUG4]"
/// @}

/// Receives every finished line, newline included. Called with the delivery
/// lock held; it must not let an exception escape.
class BRINDLE_EXPORT LogListener {
public:
  /// Listeners are destroyed through this base.
  virtual ~LogListener() = default;
  /// Receives one finished line, newline included.
  virtual void logLine(const std::string &line) = 0;
};

/// One log line, built as an output string stream and delivered when the
/// object is destroyed; also registers the sinks. See the file overview.
class BRINDLE_EXPORT Log : public std::ostringstream {
public:
  /// Registers the listener (null removes it); the object itself is no line.
  /// A bare nullptr is ambiguous: pass a typed null to remove a sink.
  explicit Log(LogListener *logListener);
  /// Registers the file sink, opened for writing (null removes it); the object
  /// itself is no line. The caller keeps the file alive while registered.
  explicit Log(File *logFile);
  /// Begins a line at `level`: writes the time stamp, thread id and label.
  explicit Log(int level);
  /// Delivers the line to the listener, then the file, and counts it in `seq`,
  /// unless `output` is false.
  ~Log() override;

  /// Not copyable: a line is delivered once.
  Log(const Log &) = delete;
  /// Not assignable, for the same reason.
  Log &operator=(const Log &) = delete;

  bool output;                     ///< false discards the line
  static LogListener *logListener; ///< not owned
  static File *logFile;            ///< not owned
  static int seq;                  ///< lines finished since program start

private:
  static std::recursive_mutex mtx;
};

} // namespace brindle

#endif
