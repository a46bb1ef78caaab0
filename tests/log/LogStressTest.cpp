// Log under contention: many threads logging at once into a listener and a
// file sink, and registrations changing while lines are delivered. Meant to
// run under ThreadSanitizer as well as in an ordinary build.

#include "CapturingListener.h"
#include "LogLinePrefix.h"
#include "ScopedLogSink.h"
#include <brindle/File.h>
#include <brindle/Log.h>
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using brindle::File;
using brindle::Log;
using brindle::LogListener;

namespace {

const std::string kLabel = "[INFO]  :";

// Starts `threads` threads at once, each running body(index), and joins them.
template <typename Body> void runTogether(int threads, Body body) {
  std::atomic<bool> go{false};
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t)
    running.emplace_back([&, t] {
      while (!go.load())
        std::this_thread::yield();
      body(t);
    });
  go = true;
  for (std::thread &thread : running)
    thread.join();
}

// A line "<prefix>[INFO]  :<thread> <index>\n" taken apart; `whole` is false
// when the line has any other shape.
struct StressLine {
  bool whole = false;
  long threadId = 0;
  int thread = 0;
  int index = 0;
};

StressLine parse(const std::string &line) {
  StressLine parsed;
  std::string rest = afterPrefix(line);
  if (rest.compare(0, kLabel.size(), kLabel) != 0 || rest.back() != '\n' ||
      rest.find('\n') != rest.size() - 1)
    return parsed;
  parsed.threadId = std::stol(std::string(logLinePrefix(line).threadId));
  char tail = 0;
  int fields = std::sscanf(rest.c_str() + kLabel.size(), "%d %d%c",
                           &parsed.thread, &parsed.index, &tail);
  parsed.whole = fields == 3 && tail == '\n';
  return parsed;
}

} // namespace

TEST(LogStress, ManyThreadsDeliverEveryLineWholeAndInThreadOrder) {
  const int kThreads = 16;
  const int kLinesPerThread = 50000;
  TempDir dir;
  std::string path = dir.file("stress.log");
  File sink(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  CapturingListener listener;
  ScopedLogSink registration(sink);
  int seqBefore = Log::seq;

  std::vector<long> threadIds(kThreads);
  runTogether(kThreads, [&](int t) {
    threadIds[static_cast<size_t>(t)] = syscall(SYS_gettid);
    for (int i = 0; i < kLinesPerThread; ++i)
      Log(brindle::LOG_INFO) << t << ' ' << i;
  });

  EXPECT_EQ(Log::seq - seqBefore, kThreads * kLinesPerThread);
  ASSERT_EQ(listener.lines.size(),
            static_cast<size_t>(kThreads * kLinesPerThread));
  std::vector<int> next(kThreads, 0);
  std::string delivered;
  for (const std::string &line : listener.lines) {
    StressLine parsed = parse(line);
    ASSERT_TRUE(parsed.whole) << line;
    ASSERT_GE(parsed.thread, 0);
    ASSERT_LT(parsed.thread, kThreads);
    auto t = static_cast<size_t>(parsed.thread);
    ASSERT_EQ(parsed.index, next[t]) << "out of order: " << line;
    ASSERT_EQ(parsed.threadId, threadIds[t]) << line;
    ++next[t];
    delivered += line;
  }
  // Listener and file got the same lines in the same order.
  EXPECT_TRUE(readFile(path) == delivered);
}

TEST(LogStress, ReregisteringWhileLoggingLosesAndDuplicatesNoLine) {
  const int kLoggers = 4;
  const int kLinesPerLogger = 10000;
  CapturingListener first;
  CapturingListener second; // registered last, so the current listener
  int seqBefore = Log::seq;
  std::atomic<bool> logging{true};

  std::thread switcher([&] {
    for (bool useFirst = true; logging.load(); useFirst = !useFirst)
      Log(static_cast<LogListener *>(useFirst ? &first : &second));
  });
  runTogether(kLoggers, [&](int t) {
    for (int i = 0; i < kLinesPerLogger; ++i)
      Log(brindle::LOG_INFO) << t << ' ' << i;
  });
  logging = false;
  switcher.join();
  Log(static_cast<LogListener *>(nullptr));

  EXPECT_EQ(Log::seq - seqBefore, kLoggers * kLinesPerLogger);
  EXPECT_EQ(first.lines.size() + second.lines.size(),
            static_cast<size_t>(kLoggers * kLinesPerLogger));
  // Within one listener each logger's lines still arrive in order.
  for (const CapturingListener *listener : {&first, &second}) {
    std::vector<int> last(kLoggers, -1);
    for (const std::string &line : listener->lines) {
      StressLine parsed = parse(line);
      ASSERT_TRUE(parsed.whole) << line;
      auto t = static_cast<size_t>(parsed.thread);
      ASSERT_GT(parsed.index, last[t]) << line;
      last[t] = parsed.index;
    }
  }
}
