#include "log/DeliveryLock.h"

#include "sync/Futex.h"

#include <atomic>
#include <pthread.h>

namespace brindle {

namespace {

// The lock is one word: 0 when free, else the owner's thread number, with
// kWaiting set while a thread may be asleep on it. Taking and releasing it
// are each one atomic step on the word, so a signal handler on the owning
// thread finds it owned or free, never between the two.
std::atomic<unsigned> lockWord{0};
const unsigned kWaiting = 1u << 31;
// Holds beyond the first by the owner. Read and written only by the owner.
int extraHolds = 0;

// The calling thread's number, never 0 and never kWaiting's bit; taken on
// first use, kept for the thread's life and by a fork child's one thread.
std::atomic<unsigned> threadsNumbered{0};
thread_local unsigned ownNumber;

unsigned threadNumber() {
  if (ownNumber == 0) {
    unsigned number;
    do
      number = (threadsNumbered.fetch_add(1) + 1) & ~kWaiting;
    while (number == 0);
    ownNumber = number;
  }
  return ownNumber;
}

} // namespace

using detail::sync::futexWait;
using detail::sync::futexWakeOne;

void Log::DeliveryLock::take() {
  unsigned self = threadNumber();
  if ((lockWord.load(std::memory_order_relaxed) & ~kWaiting) == self) {
    ++extraHolds;
    return;
  }
  unsigned seen = 0;
  if (lockWord.compare_exchange_strong(seen, self, std::memory_order_acquire))
    return;
  // Contended: a thread that has waited takes the lock marked, since others
  // may still be asleep on it.
  for (;;) {
    if (seen == 0) {
      if (lockWord.compare_exchange_weak(seen, self | kWaiting,
                                         std::memory_order_acquire))
        return;
      continue;
    }
    if (!(seen & kWaiting) &&
        !lockWord.compare_exchange_weak(seen, seen | kWaiting,
                                        std::memory_order_relaxed))
      continue;
    futexWait(lockWord, seen | kWaiting);
    seen = lockWord.load(std::memory_order_relaxed);
  }
}

void Log::DeliveryLock::release() {
  if (extraHolds > 0) {
    --extraHolds;
    return;
  }
  if (lockWord.exchange(0, std::memory_order_release) & kWaiting)
    futexWakeOne(lockWord);
}

// The delivery lock comes first: a listener may log, and so make a stream,
// with it held.
void Log::DeliveryLock::beforeFork() {
  take();
  detail::locale::waitOutGlobalLocaleUsers();
}

void Log::DeliveryLock::afterFork() {
  detail::locale::releaseGlobalLocaleUsersInParent();
  release();
}

// The child's one thread owns the lock under the forking thread's number,
// as deeply as that thread held it, so the deliveries it is inside of
// release it as they end; waking threads the child lacks costs nothing.
void Log::DeliveryLock::inChildAfterFork() {
  detail::locale::releaseGlobalLocaleUsersInChild();
  release();
}

const int Log::DeliveryLock::forkHandlers =
    pthread_atfork(&beforeFork, &afterFork, &inChildAfterFork);

} // namespace brindle
