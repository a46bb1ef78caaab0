// File against real descriptors that misbehave: reads interrupted by
// signals, a non-blocking pipe with nothing to read yet, a device that
// refuses every write, files that change size behind an open File, and zero
// bytes inside lines.

#include <brindle/File.h>
#include <brindle/Log.h>
#include "ChildProcess.h"
#include "ReadLineSteps.h"
#include "ScopedLogSink.h"
#include "TempDir.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using brindle::File;
using brindle::Log;

namespace {

// Both ends of a pipe; File opens the read end afresh under readName().
struct Pipe {
  Pipe() {
    if (::pipe(ends) != 0)
      throw std::system_error(errno, std::generic_category(), "pipe");
  }
  ~Pipe() {
    closeWriteEnd();
    ::close(ends[0]);
  }
  Pipe(const Pipe &) = delete;
  Pipe &operator=(const Pipe &) = delete;

  std::string readName() const {
    return "/proc/self/fd/" + std::to_string(ends[0]);
  }
  void write(const std::string &bytes) const {
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void closeWriteEnd() {
    if (ends[1] >= 0)
      ::close(ends[1]);
    ends[1] = -1;
  }

  int ends[2];
};

// Raises SIGALRM every `periodMicros` while it lives, with a handler installed
// without SA_RESTART, so that a blocked read(2) fails with EINTR.
class AlarmTimer {
public:
  explicit AlarmTimer(long periodMicros) {
    alarms = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { ++alarms; };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGALRM, &action, &previous);
    itimerval period{{0, periodMicros}, {0, periodMicros}};
    setitimer(ITIMER_REAL, &period, nullptr);
  }
  ~AlarmTimer() {
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    // Ignoring the signal discards an alarm still pending, which the
    // previous action (as a rule, to end the process) must never see.
    std::signal(SIGALRM, SIG_IGN);
    sigaction(SIGALRM, &previous, nullptr);
  }
  AlarmTimer(const AlarmTimer &) = delete;
  AlarmTimer &operator=(const AlarmTimer &) = delete;

  static inline volatile std::sig_atomic_t alarms = 0;

private:
  struct sigaction previous {};
};

// A thread that never takes SIGALRM, so every alarm lands on the reader.
template <typename Body> std::thread threadWithoutAlarms(Body body) {
  sigset_t alarm, old;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, &old);
  std::thread thread(body);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return thread;
}

} // namespace

// --- Signals -----------------------------------------------------------------

TEST(FileInterruptedRead, ReadLineRetriesAndDeliversTheLineWhole) {
  Pipe pipe;
  File file(pipe.readName(), O_RDONLY, 0);
  const std::string line = "hello, world\r\n";
  AlarmTimer timer(1000);
  // The bytes come slowly, so the reader spends its time blocked in read(2)
  // while alarms arrive.
  std::thread writer = threadWithoutAlarms([&] {
    for (char byte : line) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      pipe.write(std::string(1, byte));
    }
  });
  EXPECT_EQ(file.readLine(), 12);
  EXPECT_EQ(file.asString(), "hello, world");
  EXPECT_FALSE(file.eof());
  writer.join();
  EXPECT_GT(AlarmTimer::alarms, 0);
}

TEST(FileInterruptedRead, ReadFailsWithEintrAndKeepsItsBuffer) {
  Pipe pipe;
  File file(pipe.readName(), O_RDONLY, 0);
  file.setBufferSize(16);
  char *buffer = file.buffer;
  {
    AlarmTimer timer(20000); // nothing to read: blocked until an alarm
    errno = 0;
    EXPECT_EQ(file.read(), -1);
    EXPECT_EQ(errno, EINTR);
  }
  EXPECT_EQ(file.buffer, buffer);
  EXPECT_EQ(file.size, 16u);
  // The descriptor is still good for the next read.
  pipe.write("ab");
  EXPECT_EQ(file.read(), 2);
  EXPECT_EQ(file.asString(), "ab");
}

// --- A non-blocking pipe ---------------------------------------------------

// read(2) fails with EAGAIN at once where a blocking descriptor would wait:
// readLine takes that as the read error it is, ending the line and setting
// eof(), and neither waits nor loses what arrives later.
TEST(FileNonBlocking, NothingToReadYetFailsAtOnceAndLosesNothing) {
  ScopedAlarm bound(30);
  Pipe pipe;
  File file(pipe.readName(), O_RDONLY | O_NONBLOCK, 0);
  auto expectNothingYet = [&file] {
    file.setBufferSize(16);
    errno = 0;
    EXPECT_EQ(file.read(), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(file.size, 16u);
  };
  expectNothingYet();
  pipe.write("ab\ncd");
  expectLines(file, {{"ab", false}, {"cd", true}});
  expectNothingYet();
  pipe.write("ef\n");
  EXPECT_EQ(file.read(), 3);
  EXPECT_EQ(file.asString(), "ef\n");
}

// --- A device that refuses every write ---------------------------------------

TEST(FileFullDevice, WritesFailQuietly) {
  if (::access("/dev/full", W_OK) != 0)
    GTEST_SKIP() << "no /dev/full here";
  File full("/dev/full", O_WRONLY, 0);
  full.write(std::string("lost"));
  brindle::ZString view("lost as well");
  full.write(view);
  // As the log file, the line is still counted.
  ScopedLogSink registration(full);
  int seq = Log::seq;
  Log(brindle::LOG_INFO) << "written to a full device";
  EXPECT_EQ(Log::seq, seq + 1);
}

// --- Files that change behind an open File -----------------------------------

// The buffer is sized by stat(2) at open; the read gets what is there then.
TEST(FileChangedUnderneath, ReadTakesWhatTheFileHoldsAtTheRead) {
  TempDir dir;
  {
    SCOPED_TRACE("truncated after open");
    std::string path = dir.write("shrinks", std::string(100, 'x'));
    File file(path, O_RDONLY, 0);
    ASSERT_EQ(file.size, 100u);
    ASSERT_EQ(::truncate(path.c_str(), 10), 0);
    EXPECT_EQ(file.read(), 10);
    EXPECT_EQ(file.size, 10u);
    EXPECT_EQ(file.asString(), std::string(10, 'x'));
  }
  {
    SCOPED_TRACE("grown after open");
    std::string path = dir.write("grows", "0123456789");
    File file(path, O_RDONLY, 0);
    appendFile(path, "abc\ndef");
    EXPECT_EQ(file.read(), 10); // the size seen at open
    EXPECT_EQ(file.asString(), "0123456789");
    expectLines(file, {{"abc", false}, {"def", true}});
  }
}

TEST(FileChangedUnderneath,
     ReadLineSeesTruncationBeforeItAndGrowthBetweenLines) {
  TempDir dir;
  {
    SCOPED_TRACE("truncated before the first line");
    std::string path = dir.write("shrinks", "one\ntwo\nthree\n");
    File file(path, O_RDONLY, 0);
    ASSERT_EQ(::truncate(path.c_str(), 5), 0);
    expectLines(file, {{"one", false}, {"t", true}});
  }
  {
    SCOPED_TRACE("grown between lines");
    std::string path = dir.write("grows", "one\n");
    File file(path, O_RDONLY, 0);
    expectLines(file, {{"one", false}});
    appendFile(path, "two\nthr");
    expectLines(file, {{"two", false}, {"thr", true}});
  }
}

// --- Zero bytes --------------------------------------------------------------

TEST(FileZeroBytes, StayInsideLinesFromFilesAndPipes) {
  const std::string content("a\0b\r\n\0\n\0\0c", 10);
  const std::vector<Step> steps = {{std::string("a\0b", 3), false},
                                   {std::string(1, '\0'), false},
                                   {std::string("\0\0c", 3), true}};
  TempDir dir;
  {
    SCOPED_TRACE("regular file");
    File file(dir.write("zeros", content), O_RDONLY, 0);
    expectLines(file, steps);
  }
  {
    SCOPED_TRACE("pipe");
    Pipe pipe;
    pipe.write(content);
    pipe.closeWriteEnd();
    File file(pipe.readName(), O_RDONLY, 0);
    expectLines(file, steps);
  }
}
