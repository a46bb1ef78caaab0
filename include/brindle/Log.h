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
/// Cancellation is held during delivery: a thread cancelled before or while
/// it delivers a line is cancelled at its next cancellation point after it.
///
/// Processes: a child made by fork() may log at once, and fork in turn, under
/// any global locale, even when the fork came from inside a listener, while
/// another thread was delivering or making a line, registering a sink or
/// calling ZString::asInteger or asInteger64, or during the process's first
/// line: the child's one thread holds the delivery lock as the forking thread
/// held it, and fork() waits for the library's uses of the global locale on
/// other threads. The thread id is the calling thread's own in every child,
/// also one made without fork handlers (by a raw fork or clone system call).
/// Such a child may still find the lock held if another thread was delivering
/// at that moment, or the C++ library's locale lock held if another thread was
/// using the global locale and it was not the classic one. The fork handlers
/// never wait for the forking thread: fork() returns in both processes also
/// when a signal handler calls it, whatever the thread it interrupted was
/// doing, and a fork handler of the program's own, registered before or after
/// the library's, may log.
///
/// Sinks: destroying a registered File or LogListener unregisters it, under
/// the delivery lock, so no line is delivered to it afterwards and a delivery
/// in progress on another thread is waited for. A listener's own (derived)
/// part is gone by then: a listener that other threads may be delivering to
/// must be unregistered before its destruction begins.

#include <brindle/brindle_export.h>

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
  /// Listeners are destroyed through this base, which unregisters this
  /// listener if it is still the registered one.
  virtual ~LogListener();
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
  /// Lines finished since program start. Counted as unsigned arithmetic
  /// counts: after INT_MAX comes INT_MIN, without undefined behaviour.
  static int seq;

private:
  /// Holds the delivery lock for one scope.
  class DeliveryLock;
  /// Keeps fork() waiting while a stream is made, for one scope.
  class StreamMaking;
  /// Begins a line at `level` while `making` is held: Log(int) delegates to
  /// it, so that the hold spans the making of the whole stream.
  Log(int level, const StreamMaking &making);
  /// Makes a registration's stream, which is no line, while `making` is held.
  explicit Log(const StreamMaking &making);
  friend class LogListener;
  friend class File;
  /// Clears the registration of `sink` if it is the registered one.
  static void unregister(const LogListener *sink);
  static void unregister(const File *sink);
};

} // namespace brindle

#endif
