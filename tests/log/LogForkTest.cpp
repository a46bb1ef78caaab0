// Logging in child processes: a child may log at once, whatever the parent's
// threads were doing when it forked, and its lines carry its own thread id
// however it was made. Every child runs under an alarm, so a deadlock fails
// the test instead of stalling it.

#include "CapturingListener.h"
#include "ChildProcess.h"
#include "GroupingLocale.h"
#include "ScopedLogSink.h"
#include "locale/GlobalLocaleUse.h"
#include <brindle/File.h>
#include <brindle/Log.h>
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <locale>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Whether this build runs under a sanitizer of the given kind.
#if defined(__SANITIZE_THREAD__)
const bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
const bool kUnderThreadSanitizer = __has_feature(thread_sanitizer);
#else
const bool kUnderThreadSanitizer = false;
#endif
#if defined(__SANITIZE_ADDRESS__)
const bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
const bool kUnderAddressSanitizer = __has_feature(address_sanitizer);
#else
const bool kUnderAddressSanitizer = false;
#endif

// Forks of each test that forks again and again beside threads at work.
// Under AddressSanitizer a fork copies the page tables of its shadow memory
// and takes some 80 ms with eight threads about; that build is here for
// memory errors, which a third of the forks meet alike, while the native,
// ThreadSanitizer and emulated runs hunt the races with all of them.
const int kForks = kUnderAddressSanitizer ? 100 : 300;
// Seconds each such loop may take before it counts as hung.
const unsigned kForkLoopSeconds = 120;

// A short sleep in a wait for another thread, which leaves the processor to
// the threads the test waits for.
void pauseBriefly() {
  std::this_thread::sleep_for(std::chrono::microseconds(20));
}

pid_t forkProcess() { return ::fork(); }
// Children made without the fork handlers of the C library.
pid_t forkWithoutHandlers() { return ::_Fork(); }
#ifdef SYS_fork
pid_t forkSystemCall() { return static_cast<pid_t>(syscall(SYS_fork)); }
#endif
// The clone system call with only SIGCHLD, as a fork. Its arguments come in
// an order of each architecture's own; with no stack and no thread ids, only
// the place of the flags matters.
pid_t cloneSystemCall() {
#if defined(__s390__) || defined(__s390x__)
  // The stack first, then the flags.
  return static_cast<pid_t>(
      syscall(SYS_clone, nullptr, SIGCHLD, nullptr, nullptr, nullptr));
#elif defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) ||      \
    defined(__arm__) || defined(__riscv) || defined(__powerpc__) ||           \
    defined(__loongarch__)
  // The flags first, then the stack.
  return static_cast<pid_t>(
      syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr));
#else
// cppcheck-suppress preprocessorErrorDirective ; for a processor not listed
#error "the order of the clone system call's arguments is not known here"
#endif
}

// Whether the kernel clears a page marked MADV_WIPEONFORK in a child, as
// Linux does; qemu-user accepts the mark but leaves the page as it was.
bool childrenFindWipedPages() {
#ifdef MADV_WIPEONFORK
  long pageSize = sysconf(_SC_PAGESIZE);
  void *page = mmap(nullptr, static_cast<size_t>(pageSize),
                    PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED)
    return false;
  volatile char *word = static_cast<char *>(page);
  bool wiped = false;
  if (madvise(page, static_cast<size_t>(pageSize), MADV_WIPEONFORK) == 0) {
    *word = 1;
    wiped = inChild(forkProcess, [word] { return *word == 0; }) == kChildPassed;
  }
  munmap(page, static_cast<size_t>(pageSize));
  return wiped;
#else
  return false;
#endif
}

// Runs `threads` threads that log until the scope ends.
class BackgroundLoggers {
public:
  explicit BackgroundLoggers(int threads) {
    for (int t = 0; t < threads; ++t)
      running_.emplace_back([this, t] {
        for (int i = 0; !stop_.load(std::memory_order_relaxed); ++i)
          Log(brindle::LOG_INFO) << "thread " << t << " line " << 1000000 + i;
      });
  }
  ~BackgroundLoggers() {
    stop_ = true;
    for (std::thread &thread : running_)
      thread.join();
  }
  BackgroundLoggers(const BackgroundLoggers &) = delete;
  BackgroundLoggers &operator=(const BackgroundLoggers &) = delete;

private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> running_;
};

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

TEST(LogFork, ForkedChildLogsItsOwnThreadId) {
  CapturingListener listener;
  Log(brindle::LOG_INFO) << "parent"; // the parent's id is known from here on
  EXPECT_EQ(inChild(forkProcess, [&] { return logsOneLineUnderOwnId(listener); }),
            kChildPassed);
}

TEST(LogFork, ChildMadeWithoutForkHandlersLogsItsOwnThreadId) {
  // Such a child also misses ThreadSanitizer's handlers, whose own state it
  // then inherits half made.
  if (kUnderThreadSanitizer)
    GTEST_SKIP() << "ThreadSanitizer's state is half made in such a child";
  // Only the kernel's wiping of a page can tell such a child from its parent.
  if (!childrenFindWipedPages())
    GTEST_SKIP() << "children here inherit MADV_WIPEONFORK pages unwiped "
                    "(qemu-user does so)";
  struct Kind {
    const char *name;
    pid_t (*make)();
  };
  const Kind kinds[] = {
      {"_Fork()", forkWithoutHandlers},
#ifdef SYS_fork
      {"syscall(SYS_fork)", forkSystemCall},
#endif
      {"syscall(SYS_clone, SIGCHLD)", cloneSystemCall},
  };
  CapturingListener listener;
  Log(brindle::LOG_INFO) << "parent"; // the parent's id is known from here on
  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(inChild(kind.make, [&] { return logsOneLineUnderOwnId(listener); }),
              kChildPassed);
  }
}

// A child made at the moment another thread counted itself in for a stream
// (after the fork's handler looked at it, before it stepped back for the
// fork) finds that thread's count in its copy of memory. The child lacks the
// thread, which holds nothing there: the child forks again at once. The
// moment is made here by a child of _Fork(), which runs no fork handlers,
// while the other thread holds, and the library's child handler for the
// locale hold run by hand, as fork() runs it.
TEST(LogFork, AChildForksAgainWhateverCountsItsParentsOtherThreadsShowed) {
  if (kUnderThreadSanitizer)
    GTEST_SKIP() << "ThreadSanitizer's state is half made in such a child";
  std::atomic<bool> holding{false};
  std::atomic<bool> done{false};
  std::thread holder([&] {
    brindle::detail::locale::GlobalLocaleUse use;
    holding = true;
    while (!done)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!holding)
    pauseBriefly();
  std::string outcome = inChild(forkWithoutHandlers, [] {
    brindle::detail::locale::releaseGlobalLocaleUsersInChild();
    return inChild(forkProcess, [] { return true; }) == kChildPassed;
  });
  done = true;
  holder.join();
  EXPECT_EQ(outcome, kChildPassed);
}

// Forks again and again while eight threads log; every child logs at once.
// `locale` is the global locale meanwhile: one other than the classic one
// has every stream that is made take the C++ library's locale lock.
void forkWhileEightThreadsLog(const std::locale &locale) {
  ScopedAlarm bound(kForkLoopSeconds);
  ScopedGlobalLocale global(locale);
  LastLineListener listener;
  BackgroundLoggers loggers(8);
  auto logsUnderOwnId = [&listener](const char *who) {
    listener.last.clear();
    Log(brindle::LOG_INFO) << who << ' ' << 1234567;
    std::string ownId = " [" + std::to_string(syscall(SYS_gettid)) + "][";
    std::ostringstream fresh;
    fresh << "[INFO]  :" << who << ' ' << 1234567 << '\n';
    return afterPrefix(listener.last) == fresh.str() &&
           listener.last.find(ownId) != std::string::npos;
  };
  for (int fork = 0; fork < kForks; ++fork) {
    notePhase("forking while eight threads log", fork);
    // The child forks in turn: the loggers it lacks hold nothing in it,
    // whatever their part in the fork it came from.
    std::string outcome = inChild(forkProcess, [&] {
      return logsUnderOwnId("child") &&
             inChild(forkProcess, [&] {
               return logsUnderOwnId("grandchild");
             }) == kChildPassed;
    });
    ASSERT_EQ(outcome, kChildPassed) << "fork " << fork;
  }
}

TEST(LogFork, ChildrenLogWhileEightThreadsLogUnderTheClassicLocale) {
  forkWhileEightThreadsLog(std::locale::classic());
}

TEST(LogFork, ChildrenLogWhileEightThreadsLogUnderAGroupingLocale) {
  forkWhileEightThreadsLog(groupingLocale());
}

TEST(LogFork, ChildrenLogWhenForkedDuringTheProcessFirstLine) {
  // The helper is built as the tests are. In a sanitizer build, a child
  // forked while a new thread makes its first allocations may wait for ever
  // on a lock of the sanitizer's allocator, which its fork handling leaves
  // held: seen once in a few runs under each of ASan and TSan.
  if (kUnderAddressSanitizer || kUnderThreadSanitizer)
    GTEST_SKIP() << "children of a new thread's first allocations hang in "
                    "the sanitizer's allocator";
  const int kExecFailed = 127;
  // Each run of the program is a fresh process, with one first line to fork
  // into; the fork goes on later in each run, half a microsecond at a time,
  // to 60 microseconds: what the line does first takes that long here.
  for (int run = 0; run <= 120; ++run) {
    std::string delay = std::to_string(run * 500);
    std::string outcome = inChild(forkProcess, [&] {
      ::execl(BRINDLE_FIRST_LINE_FORK_PATH, BRINDLE_FIRST_LINE_FORK_PATH,
              delay.c_str(), static_cast<char *>(nullptr));
      ::syscall(SYS_exit_group, kExecFailed);
      return false; // not reached
    });
    // Under qemu-user without binfmt_misc, a program of another processor
    // cannot start another.
    if (outcome == "exited with " + std::to_string(kExecFailed))
      GTEST_SKIP() << "the helper program cannot be started here";
    ASSERT_EQ(outcome, kChildPassed) << "run " << run;
  }
}

// Every check below runs in a child of the test program, with the peer that
// forks or uses the global locale inside it, so that a deadlock there fails
// the test through the child's alarm.

namespace {

// A signal handler that forks; the child, which may only make calls that are
// safe in a signal handler, exits at once.
std::atomic<int> handlerForks{0};
std::atomic<int> handlerChildrenFailed{0};

void forkFromHandler(int /*signal*/) {
  int saved = errno;
  pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    ++handlerChildrenFailed;
  ++handlerForks;
  errno = saved;
}

// Interrupts a thread that logs without pause with a signal whose handler
// forks, `times` times; true when every fork returned in both processes. The
// signals begin once the thread's lines make no allocation, since the C
// library's fork() waits for ever when its handler interrupted malloc.
bool forksFromHandlersOfALoggingThread(int times) {
  brindle::File sink("/dev/null", O_WRONLY, 0);
  ScopedLogSink registration(sink);
  struct sigaction action {};
  action.sa_handler = forkFromHandler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<bool> warm{false};
  std::thread logger([&] {
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      Log(brindle::LOG_INFO) << "line " << i;
      if (i == 1000)
        warm = true;
    }
  });
  while (!warm)
    pauseBriefly();
  for (int fork = 0; fork < times; ++fork) {
    notePhase("waiting for a fork from a signal handler", fork);
    int before = handlerForks.load();
    pthread_kill(logger.native_handle(), SIGUSR1);
    while (handlerForks.load() == before)
      pauseBriefly();
  }
  stop = true;
  logger.join();
  // The parent's lock and hold were given back: another thread logs.
  std::thread other([] { Log(brindle::LOG_INFO) << "after the forks"; });
  other.join();
  return handlerChildrenFailed.load() == 0;
}

// A program's own fork handlers, registered while the test program's static
// objects are made, before the library's, and again at run time, after them:
// prepare handlers run in the reverse order of registration, parent and child
// handlers in that order. While `atforkLines` is set each logs one line.
std::atomic<bool> atforkLines{false};

void logFromForkHandler(const char *which) {
  if (atforkLines.load())
    Log(brindle::LOG_INFO) << which;
}

void registerLoggingForkHandlers() {
  pthread_atfork([] { logFromForkHandler("prepare"); },
                 [] { logFromForkHandler("parent"); },
                 [] { logFromForkHandler("child"); });
}

const bool earlyForkHandlers = (registerLoggingForkHandlers(), true);

// How many of the listener's lines read `text`.
long linesReading(const CapturingListener &listener, const std::string &text) {
  return std::count_if(listener.lines.begin(), listener.lines.end(),
                       [&](const std::string &line) {
                         return afterPrefix(line) == "[INFO]  :" + text + "\n";
                       });
}

} // namespace

TEST(LogFork, ForkFromASignalHandlerReturnsWhateverTheThreadWasDoing) {
  // The forks take 7 s under ThreadSanitizer on two idle cores: the child
  // has the bound of the other fork loops, not that of a single check.
  EXPECT_EQ(inChild(
                forkProcess,
                [] { return forksFromHandlersOfALoggingThread(kForks); },
                kForkLoopSeconds),
            kChildPassed);
}

TEST(LogFork, ForkHandlersRegisteredBeforeOrAfterTheLibrarysMayLog) {
  ASSERT_TRUE(earlyForkHandlers);
  std::string outcome = inChild(forkProcess, [] {
    registerLoggingForkHandlers();
    CapturingListener listener;
    atforkLines = true;
    std::string child = inChild(forkProcess, [&] {
      return linesReading(listener, "child") == 2;
    });
    atforkLines = false;
    return child == kChildPassed && linesReading(listener, "prepare") == 2 &&
           linesReading(listener, "parent") == 2;
  });
  EXPECT_EQ(outcome, kChildPassed);
}

namespace {

// Stops the thread it lands on for a millisecond: a peer caught at a random
// point of its work, held there while the test forks. It goes on by itself,
// whatever locks it holds: a thread that had to let it go could need one of
// them (under AddressSanitizer, a new thread's start allocates). Its stops
// and its resumptions are counted.
std::atomic<int> peerStops{0};
std::atomic<int> peerResumes{0};

void stopForAMillisecond(int /*signal*/) {
  int saved = errno;
  peerStops.fetch_add(1);
  timespec left{0, 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  peerResumes.fetch_add(1);
  errno = saved;
}

// Forks `times` times, each while `peer` is stopped wherever a signal caught
// it in `use`, called without pause; the peer goes on a millisecond after it
// stopped, so a fork that waits for it returns. Every child logs at once.
// Stopped inside the C++ library's global-locale lock without the hold that
// fork() waits out, the peer would leave the lock held in the child for ever.
// The forking thread makes no call that could wait for the stopped peer (as
// an allocation may, under AddressSanitizer, when the peer was stopped in its
// allocator).
void forkWhilePeerIsStopped(const std::function<void()> &use, int times) {
  struct sigaction action {};
  action.sa_handler = stopForAMillisecond;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR2, &action, nullptr);
  CapturingListener listener;
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    while (!stop.load(std::memory_order_relaxed))
      use();
  });
  for (int fork = 0; fork < times; ++fork) {
    int stops = peerStops.load();
    notePhase("waiting for the peer to stop", fork);
    pthread_kill(peer.native_handle(), SIGUSR2);
    while (peerStops.load() == stops)
      std::this_thread::yield();
    notePhase("forking while the peer is stopped", fork);
    std::string outcome =
        inChild(forkProcess, [&] { return logsOneLineUnderOwnId(listener); });
    notePhase("waiting for the peer to go on", fork);
    while (peerResumes.load() < peerStops.load())
      pauseBriefly();
    if (outcome != kChildPassed) {
      ADD_FAILURE() << "fork " << fork << ": " << outcome;
      break;
    }
  }
  stop = true;
  peer.join();
}

} // namespace

// Each peer asks for the global locale, which is not the classic one.
TEST(LogFork, ChildrenLogWhenForkedWhileAnotherThreadUsesTheGlobalLocale) {
  ScopedAlarm bound(kForkLoopSeconds);
  ScopedGlobalLocale global(groupingLocale());
  brindle::File sink("/dev/null", O_WRONLY, 0);
  struct Peer {
    const char *name;
    std::function<void()> use;
  };
  const Peer peers[] = {
      {"asInteger",
       [] {
         volatile int value = brindle::ZString("1,234").asInteger();
         (void)value;
       }},
      {"registering a file sink", [&sink] { Log{&sink}; }},
  };
  for (const Peer &peer : peers) {
    SCOPED_TRACE(peer.name);
    forkWhilePeerIsStopped(peer.use, kForks);
  }
}
