#include "locale/GlobalLocaleUse.h"

#include "sync/Futex.h"

#include <atomic>
#include <sched.h>

namespace brindle {
namespace detail {
namespace locale {

// Each thread counts its holds in a record of its own, on a cache line of its
// own, so that holders on different threads never write the same memory.
// A fork looks at every record but the forking thread's, which is how it
// never waits for itself: a count of all holds together could not tell its
// own thread's part exactly when a signal handler forks between the
// thread's two updates. Records are never freed; one that a thread gave up at
// its end is taken by the next thread that needs one.
struct alignas(64) GlobalLocaleUsers {
  std::atomic<int> holds{0};     ///< written by the owning thread only
  std::atomic<bool> owned{true}; ///< false once its thread has ended
  GlobalLocaleUsers *next = nullptr;
};

namespace {

// Every record ever made, newest first.
std::atomic<GlobalLocaleUsers *> allUsers{nullptr};
// A holder counts itself in and then looks for a waiting fork; a fork says
// it waits and then looks at the counts, so that at least one of the two
// sees the other. A waiting fork goes before new holders, so that threads
// that log without pause cannot keep it out; they sleep until it is over.
// 1 while a fork waits or is under way, else 0.
std::atomic<unsigned> forkWaiting{0};

// The calling thread's record, and whether it is forking. Trivial, so that
// reaching them costs no initialisation check.
thread_local GlobalLocaleUsers *ownUsers;
thread_local bool forking;

// Gives the thread's record up when the thread ends.
struct UsersRelease {
  ~UsersRelease() {
    if (ownUsers)
      ownUsers->owned.store(false, std::memory_order_release);
    ownUsers = nullptr;
  }
};

GlobalLocaleUsers *takeRecord() {
  for (GlobalLocaleUsers *users = allUsers.load(); users; users = users->next) {
    bool owned = false;
    if (!users->owned.load(std::memory_order_relaxed) &&
        users->owned.compare_exchange_strong(owned, true))
      return users;
  }
  GlobalLocaleUsers *users = new GlobalLocaleUsers;
  users->next = allUsers.load();
  while (!allUsers.compare_exchange_weak(users->next, users)) {
  }
  return users;
}

GlobalLocaleUsers *ownRecord() {
  if (!ownUsers) {
    GlobalLocaleUsers *users = takeRecord();
    static thread_local UsersRelease release;
    (void)release;
    ownUsers = users;
  }
  return ownUsers;
}

// Only the owning thread writes its count, and a signal handler on that
// thread leaves it as it found it, so a plain store takes a hold back.
void dropHold(GlobalLocaleUsers &users) {
  users.holds.store(users.holds.load(std::memory_order_relaxed) - 1,
                    std::memory_order_release);
}

// Lets the holders that wait for the fork go on, in either process.
void endFork() {
  forkWaiting = 0;
  detail::sync::futexWakeAll(forkWaiting);
  forking = false;
}

} // namespace

// A thread that holds already, or is forking, never waits: the fork waits
// for its first hold anyway, or is its own.
GlobalLocaleUse::GlobalLocaleUse() : users(ownRecord()) {
  for (;;) {
    if (users->holds.fetch_add(1) > 0 || !forkWaiting.load() || forking)
      return;
    dropHold(*users);
    while (forkWaiting.load())
      detail::sync::futexWait(forkWaiting, 1);
  }
}

GlobalLocaleUse::~GlobalLocaleUse() { dropHold(*users); }

// The holds the fork waits for last as long as the making of a stream, so
// the fork spins on them instead of sleeping.
void waitOutGlobalLocaleUsers() {
  forking = true;
  forkWaiting = 1;
  for (GlobalLocaleUsers *users = allUsers.load(); users; users = users->next)
    if (users != ownUsers)
      while (users->holds.load() != 0)
        sched_yield();
}

void releaseGlobalLocaleUsersInParent() { endFork(); }

// The child's one thread is the forking one. The threads it lacks hold
// nothing in it, though a record may show a hold: a thread that counted
// itself in just after the fork looked, and was about to take the hold back
// for the fork, when the process was copied. Their records are free for
// threads the child starts.
void releaseGlobalLocaleUsersInChild() {
  for (GlobalLocaleUsers *users = allUsers.load(); users; users = users->next)
    if (users != ownUsers) {
      users->holds.store(0, std::memory_order_relaxed);
      users->owned.store(false, std::memory_order_relaxed);
    }
  endFork();
}

} // namespace locale
} // namespace detail
} // namespace brindle
