#ifndef BRINDLE_LOG_DELIVERY_LOCK_H
#define BRINDLE_LOG_DELIVERY_LOCK_H

// The locks that keep logging usable in a child made by fork(): the delivery
// lock, and the hold that the making of a line's stream takes. Both are held
// by the forking thread across fork(), so the child finds neither half used.

#include <brindle/Log.h>

#include <streambuf>

namespace brindle {

/// Holds Log::mtx for one scope and keeps count of how deeply, so that a
/// child made by fork() holds its fresh lock as deeply as the forking thread
/// held the old one.
class Log::DeliveryLock {
public:
  DeliveryLock() { take(); }
  ~DeliveryLock() { release(); }
  DeliveryLock(const DeliveryLock &) = delete;
  DeliveryLock &operator=(const DeliveryLock &) = delete;

private:
  static void take();
  static void release();
  // The fork handlers, registered while the library's static objects are
  // made, before any thread of the program can fork.
  static void beforeFork();
  static void inParentAfterFork();
  static void inChildAfterFork();
  static const int forkHandlers;
};

namespace detail {
namespace log {

/// The hold that the making of a line's stream takes, from the start of the
/// line's construction to the end of its stream's. Making a stream takes the
/// C++ library's global-locale lock whenever the global locale is not the
/// classic one; fork() waits until no thread holds this, so that the child
/// never finds that lock held. Any number of threads hold it at once.
///
/// A line's stream begins with its virtual base, before any other part of
/// the line, so the hold is begun in that base's initialiser, which takes
/// the stream buffer that begin() returns (none), and ended in the line's
/// constructor body. Nothing between them throws.
struct StreamMaking {
  static std::streambuf *begin();
  static void end();
};

} // namespace log
} // namespace detail
} // namespace brindle

#endif
