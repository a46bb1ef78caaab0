#ifndef BRINDLE_LOG_DELIVERY_LOCK_H
#define BRINDLE_LOG_DELIVERY_LOCK_H

// The locks that keep logging usable in a child made by fork(): the delivery
// lock, which the forking thread holds across fork(), and the hold that the
// making of a line's stream takes, which fork() waits out. The child finds
// neither held by a thread it lacks.

#include "locale/GlobalLocaleUse.h"

#include <brindle/Log.h>

namespace brindle {

/// Held while a line's stream is made, from before its first part (its
/// virtual base) to the end: a GlobalLocaleUse.
class Log::StreamMaking : public detail::locale::GlobalLocaleUse {};

/// Holds the delivery lock for one scope; a thread may hold it more than
/// once (a listener that logs). Unlike a pthread mutex it can be taken by a
/// signal handler on the thread that is taking or releasing it: each step
/// leaves it in a state that names its owner, and the owner is told by a
/// number of the thread's own, which a child made by fork() keeps, so the
/// child's one thread still owns what the forking thread held.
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
  // made, before any thread of the program can fork. fork() happens with the
  // lock held by the forking thread, so that no other thread is inside a
  // delivery then, and with no other thread making a stream.
  static void beforeFork();
  static void afterFork();
  static void inChildAfterFork();
  static const int forkHandlers;
};

} // namespace brindle

#endif
