#ifndef BRINDLE_TESTS_CHILD_PROCESS_H
#define BRINDLE_TESTS_CHILD_PROCESS_H

// Runs a check in a child process, with bounded waits on both sides so that a
// child that hangs fails the test instead of stalling it: the child is ended
// by SIGALRM, and the parent kills a child that outlives its own deadline.
//
//   std::string outcome = inChild(::fork, [] { return logsItsOwnId(); });
//   EXPECT_EQ(outcome, kChildPassed);

#include <chrono>
#include <csignal>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

inline const std::string kChildPassed = "exited with 0";

// Ends the whole test program by SIGALRM if the scope has not been left
// within `seconds`: a bounded wait for the parent's side of a test.
class ScopedAlarm {
public:
  explicit ScopedAlarm(unsigned seconds) { ::alarm(seconds); }
  ~ScopedAlarm() { ::alarm(0); }
  ScopedAlarm(const ScopedAlarm &) = delete;
  ScopedAlarm &operator=(const ScopedAlarm &) = delete;
};

// Seconds a child may run before SIGALRM ends it.
const unsigned kChildSeconds = 10;

// What became of `child`, waited for at most a few seconds longer than its
// own alarm allows.
inline std::string waitForChild(pid_t child) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::seconds(kChildSeconds + 5);
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(child, &status, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return "still running at the deadline";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (waited != child)
    return "not waited for";
  if (WIFEXITED(status))
    return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return WTERMSIG(status) == SIGALRM
               ? std::string("hung, ended by its alarm")
               : "killed by signal " + std::to_string(WTERMSIG(status));
  return "stopped";
}

// Makes a child with `makeChild` (fork() or anything that returns like it)
// and runs `check` in it, under its alarm; returns the child's id, or -1 when
// none was made. The child leaves by the exit_group system call, with 0 when
// the check returned true, running nothing of the parent's: not even a
// sanitizer's exit checks, which would report the parent's threads and heap
// as the child's own.
template <typename MakeChild, typename Check>
pid_t startChild(MakeChild makeChild, Check check) {
  pid_t child = makeChild();
  if (child == 0) {
    ::alarm(kChildSeconds);
    ::syscall(SYS_exit_group, check() ? 0 : 1);
  }
  return child < 0 ? -1 : child;
}

// Runs `check` in a child made by `makeChild` as startChild does and returns
// the child's outcome, kChildPassed when the check returned true.
template <typename MakeChild, typename Check>
std::string inChild(MakeChild makeChild, Check check) {
  pid_t child = startChild(makeChild, check);
  return child < 0 ? "not made" : waitForChild(child);
}

#endif
