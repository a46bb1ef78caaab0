#include "log/DeliveryLock.h"

#include <atomic>
#include <new>
#include <pthread.h>
#include <sched.h>

namespace brindle {

std::recursive_mutex Log::mtx;

namespace {

// How many times the thread that owns Log::mtx holds it. Read and written
// only by that thread, with the lock held.
int lockDepth = 0;

// Threads making a stream now, and whether a fork waits for them: a maker
// counts itself in and then looks for a waiting fork, a fork says it waits
// and then looks for makers, so that at least one of the two sees the other.
// A waiting fork goes before new makers, so that threads that log without
// pause cannot keep it out.
std::atomic<int> streamMakers{0};
std::atomic<bool> forkWaiting{false};

} // namespace

void Log::DeliveryLock::take() {
  mtx.lock();
  ++lockDepth;
}

void Log::DeliveryLock::release() {
  --lockDepth;
  mtx.unlock();
}

// fork() happens with the delivery lock held by the forking thread, so that
// no other thread is inside a delivery at that moment, and with no thread
// making a stream. The delivery lock comes first: a listener may log, and so
// make a stream, with it held.
void Log::DeliveryLock::beforeFork() {
  take();
  forkWaiting = true;
  while (streamMakers.load() != 0)
    sched_yield();
}

void Log::DeliveryLock::inParentAfterFork() {
  forkWaiting = false;
  release();
}

// The child has one thread, under a new kernel id, which the inherited locks
// do not know as their owner. It gets fresh ones: no stream being made, and
// the delivery lock held as deeply as the forking thread held the old one
// before fork() (by a listener that forked, for one), so that the deliveries
// it is inside of release it as they end.
void Log::DeliveryLock::inChildAfterFork() {
  streamMakers = 0;
  forkWaiting = false;
  int depth = lockDepth - 1; // less the hold taken for fork() itself
  new (&mtx) std::recursive_mutex();
  for (int held = 0; held < depth; ++held)
    mtx.lock();
  lockDepth = depth;
}

const int Log::DeliveryLock::forkHandlers =
    pthread_atfork(&beforeFork, &inParentAfterFork, &inChildAfterFork);

Log::StreamMaking::StreamMaking() {
  for (;;) {
    streamMakers.fetch_add(1);
    if (!forkWaiting.load())
      return;
    streamMakers.fetch_sub(1);
    while (forkWaiting.load())
      sched_yield();
  }
}

Log::StreamMaking::~StreamMaking() {
  streamMakers.fetch_sub(1, std::memory_order_release);
}

} // namespace brindle
