#ifndef BRINDLE_TESTS_CHILD_PROCESS_H
#define BRINDLE_TESTS_CHILD_PROCESS_H

// Runs a check in a child process, with bounded waits on both sides so that a
// child that hangs fails the test instead of stalling it: the child is ended
// by SIGALRM, and the parent kills a child that outlives its own deadline.
//
//   std::string outcome = inChild(::fork, [] { return logsItsOwnId(); });
//   EXPECT_EQ(outcome, kChildPassed);

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

inline const std::string kChildPassed = "passed";

// Where a test that may hang stands, for the alarm that ends it to tell: a
// phase (a string literal) and the number of its step, such as a fork.
inline std::atomic<const char *> alarmPhase{nullptr};
inline std::atomic<long> alarmStep{-1};

inline void notePhase(const char *phase, long step) {
  alarmStep.store(step, std::memory_order_relaxed);
  alarmPhase.store(phase, std::memory_order_release);
}

// Writes where the test stood, then ends the program by SIGALRM as the
// default action would: only calls that are safe in a signal handler.
inline void tellWhereAlarmFound(int signal) {
  auto put = [](const char *text, size_t length) {
    ssize_t written = ::write(2, text, length);
    (void)written;
  };
  auto say = [&put](const char *text) { put(text, std::strlen(text)); };
  const char *phase = alarmPhase.load(std::memory_order_acquire);
  say("\nalarm: the test was ");
  say(phase ? phase : "at no phase it noted");
  long step = alarmStep.load(std::memory_order_relaxed);
  if (step >= 0) {
    char digits[24];
    char *end = digits + sizeof digits;
    char *first = end;
    do
      *--first = static_cast<char>('0' + step % 10);
    while ((step /= 10) > 0);
    say(", at step ");
    put(first, static_cast<size_t>(end - first));
  }
  say("\n");
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Ends the whole test program by SIGALRM if the scope has not been left
// within `seconds`: a bounded wait for the parent's side of a test. The
// program first writes the phase last noted, so a hang tells where it was.
class ScopedAlarm {
public:
  explicit ScopedAlarm(unsigned seconds) {
    notePhase(nullptr, -1);
    ::signal(SIGALRM, tellWhereAlarmFound);
    ::alarm(seconds);
  }
  ~ScopedAlarm() {
    ::alarm(0);
    ::signal(SIGALRM, SIG_DFL);
  }
  ScopedAlarm(const ScopedAlarm &) = delete;
  ScopedAlarm &operator=(const ScopedAlarm &) = delete;
};

// Seconds a child may run before SIGALRM ends it.
const unsigned kChildSeconds = 10;

// A child that startChild made: its id (-1 when none was made) and the read
// end of the pipe on which it tells its check's result.
struct StartedChild {
  pid_t id;
  int verdict;
  unsigned seconds; ///< the child's alarm
};

// The bytes a child writes on its pipe.
const char kCheckPassed = 'P';
const char kCheckFailed = 'F';

// What became of `child`, waited for at most a few seconds longer than its
// own alarm allows: kChildPassed when its check passed or, for a child that
// replaced its program, when that program exited with 0.
inline std::string waitForChild(StartedChild child) {
  if (child.id < 0)
    return "not made";
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline =
      Clock::now() + std::chrono::seconds(child.seconds + 5);
  // A child has finished, or nearly, once its verdict is written or its end
  // of the pipe is closed: at its end, or when it replaced its program.
  pollfd pipeEnd{child.verdict, POLLIN, 0};
  for (Clock::time_point now = Clock::now(); now < deadline;
       now = Clock::now()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - now);
    int ready = ::poll(&pipeEnd, 1, static_cast<int>(left.count()) + 1);
    if (ready > 0 || (ready < 0 && errno != EINTR))
      break;
  }
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(child.id, &status, WNOHANG)) == 0) {
    if (Clock::now() > deadline) {
      ::kill(child.id, SIGKILL);
      ::waitpid(child.id, &status, 0);
      ::close(child.verdict);
      return "still running at the deadline";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  char verdict = 0;
  bool told = ::read(child.verdict, &verdict, 1) == 1;
  ::close(child.verdict);
  if (waited != child.id)
    return "not waited for";
  if (told)
    return verdict == kCheckPassed ? kChildPassed : "failed its check";
  if (WIFEXITED(status))
    return WEXITSTATUS(status) == 0
               ? kChildPassed
               : "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return WTERMSIG(status) == SIGALRM
               ? std::string("hung, ended by its alarm")
               : "killed by signal " + std::to_string(WTERMSIG(status));
  return "stopped";
}

// Makes a child with `makeChild` (fork() or anything that returns like it)
// and runs `check` in it, under an alarm of `seconds`. The child tells the
// result on a pipe and ends itself by SIGKILL, running nothing of the
// parent's on its way out: not even a sanitizer's or valgrind's exit checks,
// which would report the parent's other threads and their heap as the
// child's own. The pipe closes if the child replaces its program, whose exit
// status then counts.
template <typename MakeChild, typename Check>
StartedChild startChild(MakeChild makeChild, Check check,
                        unsigned seconds = kChildSeconds) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    return {-1, -1, seconds};
  pid_t child = makeChild();
  if (child == 0) {
    notePhase("in a child's check", -1);
    ::signal(SIGALRM, tellWhereAlarmFound);
    ::alarm(seconds);
    char verdict = check() ? kCheckPassed : kCheckFailed;
    ssize_t written = ::write(ends[1], &verdict, 1);
    (void)written;
    ::kill(static_cast<pid_t>(::syscall(SYS_getpid)), SIGKILL);
  }
  ::close(ends[1]);
  if (child < 0) {
    ::close(ends[0]);
    return {-1, -1, seconds};
  }
  return {child, ends[0], seconds};
}

// Runs `check` in a child made by `makeChild` as startChild does and returns
// the child's outcome, kChildPassed when the check returned true.
template <typename MakeChild, typename Check>
std::string inChild(MakeChild makeChild, Check check,
                    unsigned seconds = kChildSeconds) {
  return waitForChild(startChild(makeChild, check, seconds));
}

#endif
