#include "log/DeliveryLock.h"

#include <new>
#include <pthread.h>

namespace brindle {

std::recursive_mutex Log::mtx;

namespace {

// How many times the thread that owns Log::mtx holds it. Read and written
// only by that thread, with the lock held.
int lockDepth = 0;

// Shared by the threads making streams, taken alone by fork(). A waiting
// fork goes before new streams, so that threads that log without pause
// cannot keep it out.
#ifdef PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP
#define BRINDLE_STREAM_MAKING_INITIALIZER                                      \
  PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP
#else
#define BRINDLE_STREAM_MAKING_INITIALIZER PTHREAD_RWLOCK_INITIALIZER
#endif
pthread_rwlock_t streamMaking = BRINDLE_STREAM_MAKING_INITIALIZER;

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
  pthread_rwlock_wrlock(&streamMaking);
}

void Log::DeliveryLock::inParentAfterFork() {
  pthread_rwlock_unlock(&streamMaking);
  release();
}

// The child has one thread, under a new kernel id, which the inherited locks
// do not know as their owner. It gets fresh ones: no stream being made, and
// the delivery lock held as deeply as the forking thread held the old one
// before fork() (by a listener that forked, for one), so that the deliveries
// it is inside of release it as they end.
void Log::DeliveryLock::inChildAfterFork() {
  streamMaking = BRINDLE_STREAM_MAKING_INITIALIZER;
  int depth = lockDepth - 1; // less the hold taken for fork() itself
  new (&mtx) std::recursive_mutex();
  for (int held = 0; held < depth; ++held)
    mtx.lock();
  lockDepth = depth;
}

const int Log::DeliveryLock::forkHandlers =
    pthread_atfork(&beforeFork, &inParentAfterFork, &inChildAfterFork);


namespace detail {
namespace log {

std::streambuf *StreamMaking::begin() {
  pthread_rwlock_rdlock(&streamMaking);
  return nullptr;
}

void StreamMaking::end() { pthread_rwlock_unlock(&streamMaking); }

} // namespace log
} // namespace detail
} // namespace brindle
