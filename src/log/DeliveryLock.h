#ifndef BRINDLE_LOG_DELIVERY_LOCK_H
#define BRINDLE_LOG_DELIVERY_LOCK_H

// The locks that keep logging usable in a child made by fork(): the delivery
// lock, which the forking thread holds across fork(), and the hold that the
// making of a line's stream takes, which fork() waits out. The child finds
// neither half used.

#include <brindle/Log.h>

namespace brindle {

/// Held while a line's stream is made, from before its first part (its
/// virtual base) to the end. Making a stream takes the C++ library's
/// global-locale lock whenever the global locale is not the classic one;
/// fork() waits until no thread holds this, so that the child never finds
/// that lock held. Any number of threads hold it at once.
class Log::StreamMaking {
public:
  StreamMaking();
  ~StreamMaking();
  StreamMaking(const StreamMaking &) = delete;
  StreamMaking &operator=(const StreamMaking &) = delete;
};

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

} // namespace brindle

#endif
