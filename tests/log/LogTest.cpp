#include <brindle/Log.h>
#include "CapturingListener.h"
#include "LogLinePrefix.h"
#include "ChildProcess.h"
#include "GroupingLocale.h"
#include "ScopedLogSink.h"
#include <brindle/Exception.h>
#include <brindle/File.h>
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iomanip>
#include <iterator>
#include <locale>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

using brindle::Exception;
using brindle::File;
using brindle::Log;
using brindle::LogListener;

static_assert(std::is_base_of_v<std::ostringstream, Log>);
static_assert(!std::is_copy_constructible_v<Log>);

namespace {

// A new, empty file in `dir`, opened for writing, to serve as the log file.
File logFileIn(const TempDir &dir, const char *name) {
  return File(dir.file(name), O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

} // namespace

TEST(LogLine, PrefixHoldsClockSecondsNanosecondsAndThreadId) {
  CapturingListener listener;
  timespec before{}, after{};
  clock_gettime(CLOCK_REALTIME, &before);
  Log(brindle::LOG_INFO) << "hello";
  clock_gettime(CLOCK_REALTIME, &after);

  ASSERT_EQ(listener.lines.size(), 1u);
  const std::string &line = listener.lines[0];
  EXPECT_EQ(afterPrefix(line), "[INFO]  :hello\n") << line;
  long long seconds = std::stoll(line);
  EXPECT_GE(seconds, before.tv_sec);
  EXPECT_LE(seconds, after.tv_sec);
  std::string threadId = std::to_string(syscall(SYS_gettid));
  EXPECT_NE(line.find(" [" + threadId + "]["), std::string::npos) << line;
}

// Each line shows the second of its own clock reading, also when the thread's
// previous line was logged in an earlier second.
TEST(LogLine, ALineInALaterSecondShowsThatSecond) {
  CapturingListener listener;
  timespec first{};
  clock_gettime(CLOCK_REALTIME, &first);
  Log(brindle::LOG_INFO) << "first";
  timespec now = first;
  for (int wait = 0; wait < 100 && now.tv_sec == first.tv_sec; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock_gettime(CLOCK_REALTIME, &now);
  }
  ASSERT_NE(now.tv_sec, first.tv_sec) << "the clock stands still";
  Log(brindle::LOG_INFO) << "second";
  ASSERT_EQ(listener.lines.size(), 2u);
  EXPECT_GE(std::stoll(listener.lines[1]), now.tv_sec) << listener.lines[1];
}

TEST(LogLine, LabelForEveryLevel) {
  struct Case {
    int level;
    const char *label;
  };
  const Case cases[] = {
      {brindle::LOG_NONE, "[NONE]  :"},
      {brindle::LOG_INFO, "[INFO]  :"},
      {brindle::LOG_WARN, "[WARN]  :"},
      {brindle::LOG_EXCEPT, "[EXCEPT]: "},
      {brindle::LOG_DEBUG_1, "[DEBUG1]: "},
      {brindle::LOG_DEBUG_2, "[DEBUG2]:  "},
      {brindle::LOG_DEBUG_3, "[DEBUG3]:   "},
      {brindle::LOG_DEBUG_4, "[DEBUG4]:    "},
      {3, "[?]     ?"},  // INFO | WARN: a combination is no level
      {12, "[?]     ?"}, // EXCEPT | DEBUG_1
      {-1, "[?]     ?"},
      {65, "[?]     ?"},  // just above the highest level
      {128, "[?]     ?"}, // the next bit is not a level either
  };
  CapturingListener listener;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    listener.lines.clear();
    Log(c.level); // no text: the line ends right after the label
    ASSERT_EQ(listener.lines.size(), 1u);
    EXPECT_EQ(afterPrefix(listener.lines[0]), std::string(c.label) + "\n");
  }
}

TEST(LogLine, CallerTextKeepsDefaultFormatting) {
  CapturingListener listener;
  // The time stamp's zero fill and width must not leak into the caller's text.
  Log(brindle::LOG_INFO) << std::setw(3) << 7 << '|' << 5;
  ASSERT_EQ(listener.lines.size(), 1u);
  EXPECT_EQ(afterPrefix(listener.lines[0]), "[INFO]  :  7|5\n");
}

TEST(LogLine, NamedLineIsDeliveredAtScopeEndUnlessDiscarded) {
  CapturingListener listener;
  {
    Log line(brindle::LOG_WARN);
    line << "a" << 1;
    EXPECT_TRUE(listener.lines.empty());
  }
  {
    Log discarded(brindle::LOG_WARN);
    discarded << "never";
    // cppcheck-suppress unreadVariable ; the destructor reads it
    discarded.output = false;
  }
  ASSERT_EQ(listener.lines.size(), 1u);
  EXPECT_EQ(afterPrefix(listener.lines[0]), "[WARN]  :a1\n");
}

TEST(LogLine, NewlineGoesAfterTheWholeTextWhereverThePutPositionStands) {
  CapturingListener listener;
  {
    Log line(brindle::LOG_INFO);
    line.str("replaced text"); // the put position is back at the start
  }
  {
    Log line(brindle::LOG_INFO);
    line << "hello";
    line.seekp(-2, std::ios_base::cur);
  }
  ASSERT_EQ(listener.lines.size(), 2u);
  EXPECT_EQ(listener.lines[0], "replaced text\n");
  EXPECT_EQ(afterPrefix(listener.lines[1]), "[INFO]  :hello\n");
}

TEST(LogLine, NewlineFollowsTextWrittenOverAndPastTheOldEnd) {
  CapturingListener listener;
  {
    Log line(brindle::LOG_INFO);
    line << "hello";
    line.seekp(-5, std::ios_base::cur);
    line << "J"; // overwrites, leaving the text's end where it was
  }
  {
    Log line(brindle::LOG_INFO);
    line << "hello";
    line.seekp(-2, std::ios_base::cur);
    line << "LOWORLD"; // overwrites, then writes past the old end
  }
  ASSERT_EQ(listener.lines.size(), 2u);
  EXPECT_EQ(afterPrefix(listener.lines[0]), "[INFO]  :Jello\n");
  EXPECT_EQ(afterPrefix(listener.lines[1]), "[INFO]  :helLOWORLD\n");
}

TEST(LogLine, NoTextCarriesOverFromTheThreadsEarlierLines) {
  // Lines of every size, each followed by a short one: a line's buffer may
  // serve the next line of its thread, which must start with none of it.
  CapturingListener listener;
  const size_t lengths[] = {0, 1, 100, 470, 600, 4000, 5000, 100000, 3};
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    listener.lines.clear();
    Log(brindle::LOG_WARN) << std::string(length, 'x');
    {
      Log replaced(brindle::LOG_INFO);
      replaced << std::string(length, 'y');
      replaced.str("z");
    }
    Log(brindle::LOG_INFO) << "short";
    ASSERT_EQ(listener.lines.size(), 3u);
    EXPECT_EQ(afterPrefix(listener.lines[0]),
              "[WARN]  :" + std::string(length, 'x') + "\n");
    EXPECT_EQ(listener.lines[1], "z\n");
    EXPECT_EQ(afterPrefix(listener.lines[2]), "[INFO]  :short\n");
  }
}

TEST(LogLine, EachLineFormatsUnderTheGlobalLocaleOfItsMaking) {
  CapturingListener listener;
  Log(brindle::LOG_INFO) << 1234567;
  {
    ScopedGlobalLocale grouping(groupingLocale());
    Log(brindle::LOG_INFO) << 1234567;
  }
  Log(brindle::LOG_INFO) << 1234567;
  ASSERT_EQ(listener.lines.size(), 3u);
  EXPECT_EQ(afterPrefix(listener.lines[0]), "[INFO]  :1234567\n");
  EXPECT_EQ(afterPrefix(listener.lines[1]), "[INFO]  :1,234,567\n");
  EXPECT_EQ(afterPrefix(listener.lines[2]), "[INFO]  :1234567\n");
}

TEST(LogLine, ALinesOwnLocaleEndsWithIt) {
  CapturingListener listener;
  {
    Log line(brindle::LOG_INFO);
    line.imbue(groupingLocale());
    line << 1234567;
  }
  {
    Log line(brindle::LOG_INFO);
    EXPECT_TRUE(line.getloc() == std::locale());
    EXPECT_TRUE(line.rdbuf()->getloc() == std::locale());
    line << 1234567;
  }
  ASSERT_EQ(listener.lines.size(), 2u);
  EXPECT_EQ(afterPrefix(listener.lines[0]), "[INFO]  :1,234,567\n");
  EXPECT_EQ(afterPrefix(listener.lines[1]), "[INFO]  :1234567\n");
}

TEST(LogLine, FormatsAsAFreshStreamAfterAnyChangeOfLocale) {
  // Lines that imbue a locale of their own and changes of the global locale,
  // in turn; after each change of the global locale, a line must format as a
  // stream made at that moment does.
  enum Step { LineImbuesGrouping, GlobalGrouping, GlobalClassic };
  const Step steps[] = {LineImbuesGrouping, GlobalGrouping,
                        LineImbuesGrouping, GlobalClassic,
                        GlobalGrouping,     LineImbuesGrouping,
                        GlobalGrouping,     GlobalClassic};
  CapturingListener listener;
  ScopedGlobalLocale restored(std::locale::classic());
  for (size_t at = 0; at < std::size(steps); ++at) {
    SCOPED_TRACE(at);
    if (steps[at] == LineImbuesGrouping) {
      Log(brindle::LOG_INFO).imbue(groupingLocale());
      continue;
    }
    std::locale::global(steps[at] == GlobalGrouping ? groupingLocale()
                                                    : std::locale::classic());
    listener.lines.clear();
    Log(brindle::LOG_INFO) << 1234567;
    std::ostringstream fresh;
    fresh << "[INFO]  :" << 1234567 << '\n';
    ASSERT_EQ(listener.lines.size(), 1u);
    EXPECT_EQ(afterPrefix(listener.lines[0]), fresh.str());
  }
}

TEST(LogThreads, LinesFormatUnderTheGlobalLocaleWhileAnotherThreadChangesIt) {
  ScopedAlarm bound(60);
  const int kLoggers = 4;
  LastLineListener listener;
  ScopedGlobalLocale restored(std::locale::classic());
  std::atomic<bool> changing{true};
  std::thread changer([&] {
    for (int change = 0; change < 2000; ++change)
      std::locale::global(change % 2 ? groupingLocale() : std::locale::classic());
    std::locale::global(groupingLocale());
    changing = false;
  });
  std::vector<std::thread> loggers;
  std::atomic<int> misformatted{0};
  for (int t = 0; t < kLoggers; ++t)
    loggers.emplace_back([&] {
      // While the locale changes, a line formats under one of the two; once
      // it has settled, under the last.
      bool settled = false;
      while (!settled) {
        settled = !changing.load();
        Log line(brindle::LOG_INFO);
        line << 1234567;
        std::string text = line.str().substr(line.str().find(':') + 1);
        if (settled ? text != "1,234,567" : text != "1234567" && text != "1,234,567")
          ++misformatted;
      }
    });
  changer.join();
  for (std::thread &logger : loggers)
    logger.join();
  EXPECT_EQ(misformatted.load(), 0);
  EXPECT_GT(listener.count, 0);
}

TEST(LogThreads, LinesLoggedWhileTheThreadEndsAreDelivered) {
  // Logs one line when its thread's objects are destroyed.
  struct LogsAtThreadEnd {
    const char *text;
    ~LogsAtThreadEnd() { Log(brindle::LOG_INFO) << text; }
  };
  CapturingListener listener;
  std::thread([] {
    // Made before the thread's first line, so destroyed after what that
    // line set up for the thread's end; `later` goes before it.
    static thread_local LogsAtThreadEnd earlier{"earlier"};
    Log(brindle::LOG_INFO) << "first";
    static thread_local LogsAtThreadEnd later{"later"};
  }).join();
  ASSERT_EQ(listener.lines.size(), 3u);
  EXPECT_EQ(afterPrefix(listener.lines[0]), "[INFO]  :first\n");
  EXPECT_EQ(afterPrefix(listener.lines[1]), "[INFO]  :later\n");
  EXPECT_EQ(afterPrefix(listener.lines[2]), "[INFO]  :earlier\n");
}

TEST(LogSinks, ListenerBeforeFileWithIdenticalBytes) {
  TempDir dir;
  std::string path = dir.file("log");
  File sink(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ScopedLogSink registration(sink);
  // Records how much the file held when the listener was called.
  struct Probe : CapturingListener {
    std::string path;
    std::vector<off_t> fileSizes;
    void logLine(const std::string &line) override {
      struct stat status {};
      ::stat(path.c_str(), &status);
      fileSizes.push_back(status.st_size);
      CapturingListener::logLine(line);
    }
  } probe;
  // cppcheck-suppress unreadVariable ; logLine reads it
  probe.path = path;

  Log(brindle::LOG_DEBUG_2) << "first";
  Log(brindle::LOG_INFO) << "second";

  ASSERT_EQ(probe.lines.size(), 2u);
  EXPECT_EQ(readFile(path), probe.lines[0] + probe.lines[1]);
  ASSERT_EQ(probe.fileSizes.size(), 2u);
  EXPECT_EQ(probe.fileSizes[0], 0);
  EXPECT_EQ(probe.fileSizes[1], static_cast<off_t>(probe.lines[0].size()));
}

TEST(LogSinks, RegisteringReplacesAndTypedNullRemoves) {
  TempDir dir;
  File firstFile = logFileIn(dir, "first");
  File secondFile = logFileIn(dir, "second");
  CapturingListener firstListener;
  {
    ScopedLogSink registration(firstFile);
    Log(brindle::LOG_INFO) << "one";
    CapturingListener secondListener;  // replaces firstListener
    Log fileRegistration(&secondFile); // replaces firstFile
    Log(brindle::LOG_INFO) << "two";
    EXPECT_EQ(secondListener.lines.size(), 1u);
  } // both sinks removed here
  Log(brindle::LOG_INFO) << "three";

  ASSERT_EQ(firstListener.lines.size(), 1u);
  EXPECT_EQ(afterPrefix(firstListener.lines[0]), "[INFO]  :one\n");
  EXPECT_EQ(afterPrefix(readFile(firstFile.fileName)), "[INFO]  :one\n");
  EXPECT_EQ(afterPrefix(readFile(secondFile.fileName)), "[INFO]  :two\n");
}

TEST(LogSeq, CountsFinishedLinesWithOrWithoutSinks) {
  int start = Log::seq;
  Log(brindle::LOG_WARN) << "no sink registered";
  EXPECT_EQ(Log::seq, start + 1);
  {
    CapturingListener listener; // a registration is no line
    EXPECT_EQ(Log::seq, start + 1);
    Log(0) << "level 0 is a line, not a registration";
    ASSERT_EQ(listener.lines.size(), 1u);
    EXPECT_EQ(afterPrefix(listener.lines[0]).substr(0, 9), "[NONE]  :");
  }
  EXPECT_EQ(Log::seq, start + 2);
  {
    Log discarded(brindle::LOG_INFO);
    // cppcheck-suppress unreadVariable ; the destructor reads it
    discarded.output = false;
  }
  EXPECT_EQ(Log::seq, start + 2);
}

TEST(LogSeq, WrapsFromIntMaxToIntMin) {
  int start = Log::seq;
  Log::seq = INT_MAX;
  Log(brindle::LOG_INFO) << "the 2^31st line";
  int wrapped = Log::seq;
  Log(brindle::LOG_INFO) << "and the next";
  int next = Log::seq;
  Log::seq = start;
  EXPECT_EQ(wrapped, INT_MIN);
  EXPECT_EQ(next, INT_MIN + 1);
}

TEST(LogSinks, ListenerThatRaisesExceptionGetsTheInnerLineFirst) {
  TempDir dir;
  File sink = logFileIn(dir, "log");
  ScopedLogSink registration(sink);
  // Constructs an Exception, which logs, from inside its first logLine call.
  struct Raising : CapturingListener {
    bool raised = false;
    int seqAfterInner = 0;
    void logLine(const std::string &line) override {
      // The call below re-enters logLine, which cppcheck does not follow.
      // cppcheck-suppress knownConditionTrueFalse
      if (!raised) {
        raised = true;
        // cppcheck-suppress unreadVariable ; constructing it logs
        Exception inner("inner", "g", 9, 0);
        seqAfterInner = Log::seq;
      }
      CapturingListener::logLine(line);
    }
  } listener;
  int start = Log::seq;

  Log(brindle::LOG_INFO) << "outer";

  ASSERT_EQ(listener.lines.size(), 2u);
  EXPECT_EQ(afterPrefix(listener.lines[0]), "[EXCEPT]: inner(g:9)\n");
  EXPECT_EQ(afterPrefix(listener.lines[1]), "[INFO]  :outer\n");
  EXPECT_EQ(readFile(sink.fileName), listener.lines[0] + listener.lines[1]);
  EXPECT_EQ(listener.seqAfterInner, start + 1);
  EXPECT_EQ(Log::seq, start + 2);
}

TEST(LogThreads, EveryLineArrivesWholeAndIsCountedOnce) {
  const int kThreads = 8;
  const int kLines = 10000;
  TempDir dir;
  File sink = logFileIn(dir, "log");
  ScopedLogSink registration(sink);
  CapturingListener listener;
  int start = Log::seq;

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        Log(brindle::LOG_INFO) << 't' << t << ' ' << i;
    });
  for (std::thread &thread : threads)
    thread.join();

  EXPECT_EQ(Log::seq - start, kThreads * kLines);
  ASSERT_EQ(listener.lines.size(), static_cast<size_t>(kThreads * kLines));
  // Each thread's lines arrive whole, in its own order, under its own id.
  std::vector<int> next(kThreads, 0);
  std::vector<std::string> threadIds(kThreads);
  std::string delivered;
  for (const std::string &line : listener.lines) {
    std::string rest = afterPrefix(line);
    int thread = -1, index = -1;
    ASSERT_EQ(std::sscanf(rest.c_str(), "[INFO]  :t%d %d\n", &thread, &index),
              2)
        << line;
    ASSERT_TRUE(thread >= 0 && thread < kThreads) << line;
    ASSERT_EQ(rest, "[INFO]  :t" + std::to_string(thread) + " " +
                        std::to_string(index) + "\n");
    ASSERT_EQ(index, next[static_cast<size_t>(thread)]++) << line;
    std::string id(logLinePrefix(line).threadId);
    std::string &known = threadIds[static_cast<size_t>(thread)];
    if (known.empty())
      known = id;
    ASSERT_EQ(id, known) << line;
    delivered += line;
  }
  std::sort(threadIds.begin(), threadIds.end());
  EXPECT_EQ(std::unique(threadIds.begin(), threadIds.end()), threadIds.end())
      << "two threads logged under one id";
  // The file got the same lines in the same order.
  EXPECT_TRUE(readFile(sink.fileName) == delivered);
}

namespace {

// Out of line, so that the line's frame is left the ordinary way before the
// cancellation unwinds the thread: AddressSanitizer keeps the marks it puts
// on an unwound frame's stack, and trips over them as the thread ends.
__attribute__((noinline)) void logOneLine() {
  Log(brindle::LOG_INFO) << "while cancelled";
}

} // namespace

// A thread with a cancellation pending logs to a file sink: the line is
// delivered whole, and the thread is cancelled at its next cancellation point
// after the line, not inside the delivery (where the cancellation's unwind
// would have to leave a destructor, which ends the process).
TEST(LogCancellation, APendingCancellationActsAfterTheDelivery) {
  TempDir dir;
  std::string path = dir.file("cancel.log");
  std::string outcome = inChild(::fork, [&] {
    File sink(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ScopedLogSink registration(sink);
    std::atomic<bool> cancelled{false};
    std::atomic<bool> logged{false};
    pthread_t thread;
    struct Shared {
      std::atomic<bool> *cancelled;
      std::atomic<bool> *logged;
    } shared{&cancelled, &logged};
    auto body = [](void *argument) -> void * {
      Shared &state = *static_cast<Shared *>(argument);
      pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
      while (!state.cancelled->load())
        sched_yield();
      pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
      logOneLine();
      *state.logged = true;
      pthread_testcancel();
      return nullptr;
    };
    if (pthread_create(&thread, nullptr, body, &shared) != 0)
      return false;
    pthread_cancel(thread);
    cancelled = true;
    void *result = nullptr;
    pthread_join(thread, &result);
    return result == PTHREAD_CANCELED && logged.load() &&
           afterPrefix(readFile(path)) == "[INFO]  :while cancelled\n";
  });
  EXPECT_EQ(outcome, kChildPassed);
}
