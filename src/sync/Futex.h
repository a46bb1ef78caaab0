#ifndef BRINDLE_SYNC_FUTEX_H
#define BRINDLE_SYNC_FUTEX_H

// Sleeping on a word of the process's own memory until another thread wakes
// it: the waits of the fork handling, which must work from a signal handler
// and in a child made by fork(), where a pthread mutex or condition variable
// may be left in a state no thread can undo.

#include <atomic>
#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace brindle {
namespace detail {
namespace sync {

static_assert(sizeof(std::atomic<unsigned>) == sizeof(unsigned) &&
                  std::atomic<unsigned>::is_always_lock_free,
              "a futex word is a plain 32-bit word");

inline long futexCall(std::atomic<unsigned> &word, int operation,
                      unsigned value) {
#ifdef SYS_futex
  const long call = SYS_futex;
#else
  const long call = SYS_futex_time64;
#endif
  return syscall(call, reinterpret_cast<unsigned *>(&word), operation, value,
                 nullptr, nullptr, 0);
}

/// Sleeps while `word` holds `expected`. May return early (a signal, or a
/// wake meant for another value), so the caller checks again.
inline void futexWait(std::atomic<unsigned> &word, unsigned expected) {
  futexCall(word, FUTEX_WAIT_PRIVATE, expected);
}

/// Wakes one thread asleep on `word`.
inline void futexWakeOne(std::atomic<unsigned> &word) {
  futexCall(word, FUTEX_WAKE_PRIVATE, 1);
}

/// Wakes every thread asleep on `word`.
inline void futexWakeAll(std::atomic<unsigned> &word) {
  futexCall(word, FUTEX_WAKE_PRIVATE, INT_MAX);
}

} // namespace sync
} // namespace detail
} // namespace brindle

#endif
