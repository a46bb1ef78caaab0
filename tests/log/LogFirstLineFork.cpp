// A program whose first log line is written by one thread while another
// forks: it exits with 0 when every child, made while that line was being
// written or after, logged a line of its own and exited in time.
//
//   LogFirstLineFork <nanoseconds>
//
// The line is begun as the first fork starts, and the fork goes on the given
// time later. LogForkTest runs the program many times over with times that
// step through the line, since each run has one first line. Each child logs
// at once, under an alarm, so a child that waits on something its parent's
// writer held fails instead of hanging.

#include "ChildProcess.h"
#include <brindle/Log.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> forking{false};
std::chrono::nanoseconds forkDelay{0};

void spinFor(std::chrono::nanoseconds time) {
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < time)
    ;
}

// Runs first of the fork handlers: lets the writer begin the first line and
// has the fork go on `forkDelay` later.
void startTheLineAndWait() {
  if (forking.exchange(true))
    return;
  spinFor(forkDelay);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s NANOSECONDS\n", argv[0]);
    return 2;
  }
  forkDelay = std::chrono::nanoseconds(std::atol(argv[1]));
  const int kForks = 4;
  std::thread writer([] {
    while (!forking.load())
      ;
    brindle::Log(brindle::LOG_INFO) << "the process's first line";
  });
  pthread_atfork(startTheLineAndWait, nullptr, nullptr);
  std::vector<StartedChild> children;
  for (int fork = 0; fork < kForks; ++fork)
    children.push_back(startChild(::fork, [] {
      brindle::Log(brindle::LOG_INFO) << "child";
      return true;
    }));
  writer.join();
  int failed = 0;
  for (StartedChild child : children) {
    std::string outcome = waitForChild(child);
    if (outcome != kChildPassed) {
      std::printf("a child %s\n", outcome.c_str());
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
