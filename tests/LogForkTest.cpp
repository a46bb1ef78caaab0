// Logging in child processes: a child may log at once, whatever the parent's
// threads were doing when it forked, and its lines carry its own thread id
// however it was made. Every child runs under an alarm, so a deadlock fails
// the test instead of stalling it.

#include "CapturingListener.h"
#include "ChildProcess.h"
#include <brindle/Log.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using brindle::Log;

namespace {

// In the child: logs one line and checks that exactly that line arrived,
// under the calling thread's own kernel id.
bool logsOneLineUnderOwnId(CapturingListener &listener) {
  listener.lines.clear();
  Log(brindle::LOG_INFO) << "child";
  std::string ownId = " [" + std::to_string(syscall(SYS_gettid)) + "][";
  return listener.lines.size() == 1 &&
         afterPrefix(listener.lines[0]) == "[INFO]  :child\n" &&
         listener.lines[0].find(ownId) != std::string::npos;
}

pid_t forkProcess() { return ::fork(); }
// Children made without the fork handlers of the C library.
pid_t forkWithoutHandlers() { return ::_Fork(); }
pid_t forkSystemCall() { return static_cast<pid_t>(syscall(SYS_fork)); }
pid_t cloneSystemCall() {
  return static_cast<pid_t>(
      syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

} // namespace

TEST(LogFork, ChildLogsWhileAnotherThreadWasDelivering) {
  ScopedAlarm bound(60);
  // Holds the delivery of the line "hold" until the child has been made.
  struct Holding : CapturingListener {
    std::atomic<bool> delivering{false};
    void logLine(const std::string &line) override {
      CapturingListener::logLine(line);
      if (afterPrefix(line) == "[INFO]  :hold\n") {
        delivering = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
  } listener;
  std::thread deliverer([] { Log(brindle::LOG_INFO) << "hold"; });
  while (!listener.delivering)
    std::this_thread::yield();

  std::string outcome =
      inChild(forkProcess, [&] { return logsOneLineUnderOwnId(listener); });
  deliverer.join();

  EXPECT_EQ(outcome, kChildPassed);
}

TEST(LogFork, ChildForkedFromInsideListenerLogs) {
  ScopedAlarm bound(60);
  // Forks on its first line, from inside the delivery; the child logs from
  // there, nested in the delivery it inherited.
  struct Forking : CapturingListener {
    bool forked = false;
    std::string outcome;
    void logLine(const std::string &line) override {
      CapturingListener::logLine(line);
      // The Log below re-enters logLine, which cppcheck does not follow.
      // cppcheck-suppress knownConditionTrueFalse
      if (forked)
        return;
      forked = true;
      outcome = inChild(forkProcess, [this] {
        bool nested = logsOneLineUnderOwnId(*this);
        lines.clear();
        Log(brindle::LOG_INFO) << "again";
        // cppcheck-suppress knownConditionTrueFalse ; the Log added a line
        return nested && lines.size() == 1;
      });
    }
  } listener;

  Log(brindle::LOG_INFO) << "parent";
  EXPECT_EQ(listener.outcome, kChildPassed);
  // The parent's lock is released as before.
  std::thread other([] { Log(brindle::LOG_INFO) << "other thread"; });
  other.join();
  ASSERT_EQ(listener.lines.size(), 2u);
  EXPECT_EQ(afterPrefix(listener.lines[1]), "[INFO]  :other thread\n");
}

TEST(LogFork, EveryKindOfChildLogsItsOwnThreadId) {
#if defined(__SANITIZE_THREAD__)
  const bool underThreadSanitizer = true;
#elif defined(__has_feature)
  const bool underThreadSanitizer = __has_feature(thread_sanitizer);
#else
  const bool underThreadSanitizer = false;
#endif
  struct Kind {
    const char *name;
    pid_t (*make)();
    bool passesThreadSanitizer;
  };
  // A child made without the C library's fork handlers also misses
  // ThreadSanitizer's, whose own state it then inherits half-made.
  const Kind kinds[] = {
      {"fork()", forkProcess, true},
      {"_Fork()", forkWithoutHandlers, false},
      {"syscall(SYS_fork)", forkSystemCall, false},
      {"syscall(SYS_clone, SIGCHLD)", cloneSystemCall, false},
  };
  CapturingListener listener;
  Log(brindle::LOG_INFO) << "parent"; // the parent's id is known from here on
  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.name);
    if (underThreadSanitizer && !kind.passesThreadSanitizer)
      continue;
    EXPECT_EQ(inChild(kind.make, [&] { return logsOneLineUnderOwnId(listener); }),
              kChildPassed);
  }
}
