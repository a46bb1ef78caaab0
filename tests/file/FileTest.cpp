#include <brindle/File.h>
#include "CapturingListener.h"
#include "ChildProcess.h"
#include "LineModel.h"
#include "RandomText.h"
#include "FifoFeed.h"
#include <brindle/Exception.h>
#include "ReadLineSteps.h"
#include "TempDir.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <new>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using brindle::Exception;
using brindle::File;
using brindle::ZString;

// A failed allocation must come back as null (and so as std::bad_alloc), not
// stop the program, when the tests run under a sanitizer. The sanitizers
// read their defaults from functions of these reserved names.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char *__asan_default_options() {
  return "allocator_may_return_null=1";
}
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char *__tsan_default_options() {
  return "allocator_may_return_null=1";
}

namespace {

struct LineCase {
  const char *name;
  std::string content;
  std::vector<Step> steps;
};

std::vector<LineCase> lineCases() {
  const std::string x4095(4095, 'x'), x100k(100000, 'x'), x65535(65535, 'x');
  return {
      {"CR LF, last line without LF",
       "ab\r\ncd",
       {{"ab", false}, {"cd", true}, {"", true}}},
      // Every CR goes, not only the one before the LF.
      {"inner CR", "a\rb\n", {{"ab", false}, {"", true}}},
      {"empty lines", "\n\n", {{"", false}, {"", false}, {"", true}}},
      {"empty file", "", {{"", true}, {"", true}}},
      {"line of CRs only, lone CR at the end",
       "\r\r\n\r",
       {{"", false}, {"", true}}},
      // 4095 bytes and the LF fill the 4096-byte line buffer exactly.
      {"lines around 4096 bytes",
       x4095 + "\n" + x4095 + "x\n" + x4095 + "xx\r\n",
       {{x4095, false},
        {x4095 + "x", false},
        {x4095 + "xx", false},
        {"", true}}},
      {"100 000-byte line", x100k + "\nend", {{x100k, false}, {"end", true}}},
      // Where a regular file is read in 64 KiB blocks: the CR ends the first
      // block and its LF begins the second; then an LF ends a block.
      {"CR LF across 64 KiB",
       x65535 + "\r\n" + x65535 + "\nz",
       {{x65535, false}, {x65535, false}, {"z", true}}},
  };
}

// The descriptors this process has open, among the first 1024.
std::set<int> openDescriptors() {
  std::set<int> open;
  for (int fd = 0; fd < 1024; ++fd)
    if (::fcntl(fd, F_GETFD) != -1)
      open.insert(fd);
  return open;
}

// The descriptor that this process holds on `path`, or -1.
int descriptorOn(const std::string &path) {
  for (const auto &entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::equivalent(entry.path(), path, ignored))
      return std::stoi(entry.path().filename().string());
  }
  return -1;
}

} // namespace

// --- Opening -----------------------------------------------------------------

TEST(FileOpen, MissingFileThrowsAndLogsMessageWithLocation) {
  TempDir dir;
  std::string path = dir.file("missing.txt");
  CapturingListener listener;
  try {
    File file(path, O_RDONLY, 0);
    ADD_FAILURE() << "opened a missing file";
  } catch (Exception &e) {
    EXPECT_EQ(e.text, "Error opening file " + path + ".");
    EXPECT_EQ(e.errorNumber, ENOENT);
    EXPECT_EQ(e.file, "File.cpp");
    ASSERT_EQ(listener.lines.size(), 1u);
    EXPECT_EQ(afterPrefix(listener.lines[0]),
              "[EXCEPT]: " + e.text + "(File.cpp:" + std::to_string(e.line) +
                  ")\n");
  }
}

TEST(FileOpen, PermissionDeniedThrowsEacces) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root opens files whatever their permission bits";
  TempDir dir;
  std::string path = dir.write("secret", "x");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  try {
    File file(path, O_RDONLY, 0);
    ADD_FAILURE() << "opened a file without read permission";
  } catch (Exception &e) {
    EXPECT_EQ(e.errorNumber, EACCES);
  }
}

TEST(FileOpen, NewFileStartsWithEmptyBuffer) {
  TempDir dir;
  std::string path = dir.file("new");
  File file(path, O_RDWR | O_CREAT | O_EXCL, 0600);
  EXPECT_EQ(file.size, 0u);
  EXPECT_EQ(file.buffer, nullptr);
  EXPECT_EQ(file.fileName, path);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(FileOpen, NameFromViewIsItsWholeText) {
  TempDir dir;
  std::string path = dir.write("named", "0123456789");
  ZString name(path);
  name.incrementCursor(4); // the cursor plays no part
  File file(name, O_WRONLY, 0);
  EXPECT_EQ(file.fileName, path);
  EXPECT_EQ(file.size, 10u); // sized by stat whatever the flags
}

// --- Whole reads and the buffer ----------------------------------------------

TEST(FileRead, WholeFileThenNothingAtTheEnd) {
  TempDir dir;
  const std::string bytes("0123\0 5678", 10);
  File file(dir.write("ten", bytes), O_RDONLY, 0);
  EXPECT_EQ(file.size, 10u);
  EXPECT_EQ(file.read(), 10);
  EXPECT_EQ(file.asString(), bytes);
  EXPECT_EQ(file.read(), 0);
  EXPECT_EQ(file.size, 0u);
  EXPECT_EQ(file.buffer, nullptr);
  EXPECT_EQ(file.asString(), "");
  EXPECT_FALSE(file.eof()); // only readLine sets it
}

TEST(FileRead, SourcesWithoutStatSizeReadNothingUntilSized) {
  File null("/dev/null", O_RDONLY, 0);
  EXPECT_EQ(null.size, 0u);
  EXPECT_EQ(null.read(), 0);
  null.setBufferSize(8);
  EXPECT_EQ(null.read(), 0);

  TempDir dir;
  FifoFeed feed(dir, "hello");
  File fifo(feed.path, O_RDONLY, 0);
  EXPECT_EQ(fifo.size, 0u);
  EXPECT_EQ(fifo.read(), 0);
  fifo.setBufferSize(16);
  EXPECT_EQ(fifo.read(), 5);
  EXPECT_EQ(fifo.asString(), "hello");
}

TEST(FileRead, FailureReturnsMinusOneLeavingBufferIntact) {
  TempDir dir;
  File directory(dir.path().string(), O_RDONLY, 0);
  directory.setBufferSize(16);
  char *buffer = directory.buffer;
  errno = 0;
  EXPECT_EQ(directory.read(), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(directory.buffer, buffer);
  EXPECT_EQ(directory.size, 16u);
}

TEST(FileRead, WriteOnlyDescriptorWithEmptyBufferReturnsMinusOne) {
  TempDir dir;
  File writeOnly(dir.file("new"), O_WRONLY | O_CREAT, 0600);
  ASSERT_EQ(writeOnly.size, 0u);
  // Even a read of 0 bytes goes to read(2), which reports the descriptor.
  errno = 0;
  EXPECT_EQ(writeOnly.read(), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(writeOnly.size, 0u);
}

TEST(FileBuffer, ResizeKeepsThePrefixAndZeroReleases) {
  TempDir dir;
  File file(dir.write("ten", "0123456789"), O_RDONLY, 0);
  ASSERT_EQ(file.read(), 10);
  file.setBufferSize(4);
  EXPECT_EQ(file.asString(), "0123");
  file.setBufferSize(0);
  EXPECT_EQ(file.buffer, nullptr);
  EXPECT_EQ(file.size, 0u);
}

TEST(FileBuffer, FailedAllocationThrowsAndChangesNothing) {
  TempDir dir;
  File file(dir.write("ten", "0123456789"), O_RDONLY, 0);
  ASSERT_EQ(file.read(), 10);
  char *buffer = file.buffer;
  EXPECT_THROW(file.setBufferSize(SIZE_MAX), std::bad_alloc);
  EXPECT_EQ(file.buffer, buffer);
  EXPECT_EQ(file.size, 10u);
  EXPECT_EQ(file.asString(), "0123456789");
  // A new buffer is allocated, not reallocated, and a large one differently.
  File empty(dir.file("new"), O_RDWR | O_CREAT, 0600);
  EXPECT_THROW(empty.setBufferSize(SIZE_MAX), std::bad_alloc);
  EXPECT_EQ(empty.buffer, nullptr);
  EXPECT_EQ(empty.size, 0u);
}

// --- Lines -------------------------------------------------------------------

TEST(FileReadLine, LinesFromRegularFile) {
  for (const LineCase &c : lineCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    File file(dir.write("lines", c.content), O_RDONLY, 0);
    expectLines(file, c.steps);
  }
}

TEST(FileReadLine, LinesFromFifo) {
  for (const LineCase &c : lineCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FifoFeed feed(dir, c.content);
    File file(feed.path, O_RDONLY, 0);
    expectLines(file, c.steps);
  }
}

TEST(FileReadLine, ReadErrorEndsTheLineAndSetsEof) {
  TempDir dir;
  File directory(dir.path().string(), O_RDONLY, 0);      // EISDIR
  File writeOnly(dir.write("out", "ab\n"), O_WRONLY, 0); // EBADF
  File null("/dev/null", O_RDONLY, 0);                   // no error: the end
  for (File *file : {&directory, &writeOnly, &null}) {
    SCOPED_TRACE(file->fileName);
    EXPECT_EQ(file->readLine(), 0);
    EXPECT_TRUE(file->eof());
  }
}

TEST(FileReadLine, MixesWithRead) {
  const std::string content = "ab\ncdef\ngh\n";
  auto mix = [](File &file) {
    EXPECT_EQ(file.readLine(), 2);
    file.setBufferSize(3);
    EXPECT_EQ(file.read(), 3);
    EXPECT_EQ(file.asString(), "cde");
    EXPECT_EQ(file.readLine(), 1);
    EXPECT_EQ(file.asString(), "f");
    file.setBufferSize(100);
    EXPECT_EQ(file.read(), 3);
    EXPECT_EQ(file.asString(), "gh\n");
    EXPECT_FALSE(file.eof());
  };
  TempDir dir;
  {
    SCOPED_TRACE("regular file");
    File file(dir.write("lines", content), O_RDONLY, 0);
    mix(file);
  }
  {
    SCOPED_TRACE("FIFO");
    FifoFeed feed(dir, content);
    File file(feed.path, O_RDONLY, 0);
    mix(file);
  }
}

TEST(FileReadLine, PipeLeavesBytesAfterTheLineFeed) {
  TempDir dir;
  std::string path = dir.file("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  int writer = ::open(path.c_str(), O_RDWR); // opens without waiting
  ASSERT_GE(writer, 0);
  File file(path, O_RDONLY, 0);
  ASSERT_EQ(::write(writer, "ab\ncd\n", 6), 6);
  EXPECT_EQ(file.readLine(), 2);
  int other = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  char rest[8] = {};
  EXPECT_EQ(::read(other, rest, sizeof rest), 3);
  EXPECT_EQ(std::string(rest), "cd\n");
  ::close(other);
  ::close(writer);
}

// A terminal in raw mode hands read(2) whatever has come, lines and all, so
// readLine takes it a byte at a time: a second reader of the terminal finds
// the next line still there.
TEST(FileReadLine, RawTerminalLeavesBytesAfterTheLineFeed) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    GTEST_SKIP() << "no pseudo-terminal here";
  std::string path = ::ptsname(master);
  int other = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(other, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(other, TCSANOW, &raw), 0);
  File file(path, O_RDONLY | O_NOCTTY, 0);
  ASSERT_EQ(::write(master, "ab\ncd\n", 6), 6);
  EXPECT_EQ(file.readLine(), 2);
  EXPECT_EQ(file.asString(), "ab");
  pollfd waiting{other, POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 2000), 1) << "readLine took the next line";
  char rest[8] = {};
  EXPECT_EQ(::read(other, rest, sizeof rest), 3);
  EXPECT_EQ(std::string(rest), "cd\n");
  ::close(other);
  ::close(master);
}

// A File on a pipe closes every descriptor it made, its private pipe's two
// as well, also when standard input was closed and that pipe got descriptor
// 0. Each case runs in a child, which may close its standard input.
TEST(FileReadLine, PipeFileClosesEveryDescriptorItMade) {
  for (bool closeStandardInput : {false, true}) {
    SCOPED_TRACE(closeStandardInput ? "standard input closed" : "all open");
    std::string outcome = inChild(::fork, [&] {
      int ends[2];
      if (::pipe(ends) != 0 || ::write(ends[1], "ab\ncd\n", 6) != 6)
        return false;
      std::set<int> before = openDescriptors();
      bool madePrivatePipe;
      {
        File file("/proc/self/fd/" + std::to_string(ends[0]), O_RDONLY, 0);
        if (closeStandardInput) {
          ::close(0);
          before.erase(0);
        }
        if (file.readLine() != 2 || file.readLine() != 2)
          return false;
        std::set<int> during = openDescriptors();
        madePrivatePipe = closeStandardInput ? during.count(0) == 1
                                             : during.size() == before.size() + 3;
      }
      return madePrivatePipe && openDescriptors() == before;
    });
    EXPECT_EQ(outcome, kChildPassed);
  }
}

// A pipe shared with a second reader: after each line, the other reader must
// find exactly the bytes after that line's LF, whatever the line's length
// (one peek or several), its CRs, or what the other reader took meanwhile.
TEST(FileReadLine, PipeSharedWithASecondReaderLosesNothing) {
  TempDir dir;
  std::string path = dir.file("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  int writer = ::open(path.c_str(), O_RDWR); // opens without waiting
  ASSERT_GE(writer, 0);
  File file(path, O_RDONLY, 0);
  int other = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  auto feed = [writer](const std::string &bytes) {
    ASSERT_EQ(::write(writer, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  };
  auto drainOther = [other] {
    std::string seen;
    char chunk[4096];
    for (ssize_t got; (got = ::read(other, chunk, sizeof chunk)) > 0;)
      seen.append(chunk, static_cast<size_t>(got));
    return seen;
  };
  const std::string longLine(10000, 'x'); // longer than any single peek
  struct Case {
    std::string line; // as written, LF excluded
    std::string expected;
  };
  for (const Case &c : std::vector<Case>{{"ab", "ab"},
                                         {"a\rb\r", "ab"},
                                         {"", ""},
                                         {longLine, longLine},
                                         {"z", "z"}}) {
    SCOPED_TRACE(c.line.size());
    const std::string after = "next\nline\n";
    feed(c.line + "\n" + after);
    ASSERT_EQ(file.readLine(), static_cast<int>(c.expected.size()));
    EXPECT_EQ(file.asString(), c.expected);
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(drainOther(), after); // the other reader takes the rest
  }
  // What readLine had seen but the other reader took is not delivered again.
  feed("mine\ntaken\n");
  ASSERT_EQ(file.readLine(), 4);
  EXPECT_EQ(drainOther(), "taken\n");
  feed("last\n");
  ASSERT_EQ(file.readLine(), 4);
  EXPECT_EQ(file.asString(), "last");
  // A line that arrives in pieces is waited for.
  std::thread late([&feed] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    feed("tail\n");
  });
  feed("he");
  EXPECT_EQ(file.readLine(), 6);
  EXPECT_EQ(file.asString(), "hetail");
  late.join();
  // So does one that arrives a byte at a time, in more pieces than a peek's
  // size could be doubled in.
  const std::string trickle(100, 't');
  std::thread slow([&feed, &trickle] {
    for (char ch : trickle + "\n") {
      feed(std::string(1, ch));
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  EXPECT_EQ(file.readLine(), static_cast<int>(trickle.size()));
  EXPECT_EQ(file.asString(), trickle);
  slow.join();
  ::close(other);
  ::close(writer);
  EXPECT_EQ(file.readLine(), 0);
  EXPECT_TRUE(file.eof());
}

TEST(FileReadLine, AfterTheEndEachCallConsumesOneByte) {
  TempDir dir;
  std::string path = dir.write("growing", "a\n");
  File file(path, O_RDONLY, 0);
  EXPECT_EQ(file.readLine(), 1);
  EXPECT_EQ(file.readLine(), 0);
  EXPECT_TRUE(file.eof());
  appendFile(path, "xyz\n");
  EXPECT_EQ(file.readLine(), 0); // takes the 'x' and returns nothing
  EXPECT_TRUE(file.eof());       // never cleared
  file.setBufferSize(10);
  EXPECT_EQ(file.read(), 3);
  EXPECT_EQ(file.asString(), "yz\n");
}

// --- Writes and the view -----------------------------------------------------

TEST(FileWrite, StringsWholeAndViewsFromTheirCursor) {
  TempDir dir;
  std::string path = dir.file("out");
  {
    File out(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    out.write(std::string("a\0b", 3)); // zero bytes included
    ZString hello("hello");
    hello.incrementCursor(2);
    out.write(hello); // the unparsed part "llo", not the first three bytes
    ZString whole("xy");
    out.write(whole);
  }
  EXPECT_EQ(readFile(path), std::string("a\0bllo"
                                        "xy",
                                        8));
}

TEST(FileView, AsZStringIsOneMemberReaimedAtTheBuffer) {
  TempDir dir;
  File file(dir.write("lines", "ab\ncde\n"), O_RDONLY, 0);
  ASSERT_EQ(file.readLine(), 2);
  ZString &first = file.asZString();
  EXPECT_EQ(first.str(), "ab");
  first.incrementCursor(1);
  ASSERT_EQ(file.readLine(), 3);
  ZString &second = file.asZString();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.getData(), file.buffer);
  EXPECT_EQ(second.str(), "cde");
  EXPECT_EQ(second.getLength(), 3u); // the cursor is back at the start
}

// --- Reading ahead on regular files ------------------------------------------

TEST(FileReadAhead, WriteLandsWhereReadingStopped) {
  TempDir dir;
  std::string path = dir.write("data", "ab\ncd\nef\n");
  {
    File file(path, O_RDWR, 0);
    ASSERT_EQ(file.readLine(), 2);
    file.write(std::string("XY"));
    expectLines(file, {{"", false}, {"ef", false}, {"", true}});
  }
  EXPECT_EQ(readFile(path), "ab\nXY\nef\n");
}

TEST(FileReadAhead, DestructionLeavesOffsetAfterLastDeliveredByte) {
  TempDir dir;
  std::string path = dir.write("data", "ab\ncd\nef\n");
  int observer = -1;
  {
    File file(path, O_RDONLY, 0);
    ASSERT_EQ(file.readLine(), 2);
    // Shares the File's offset, which outlives the File.
    observer = ::dup(descriptorOn(path));
    ASSERT_GE(observer, 0);
  }
  EXPECT_EQ(::lseek(observer, 0, SEEK_CUR), 3);
  ::close(observer);
}

namespace {

// Lines of mostly short, sometimes long and now and then block-sized text,
// with CRs inside; the last line may lack its LF.
std::string randomLines(std::mt19937 &rng) {
  std::string text;
  for (size_t lines = rng() % 40; lines > 0; --lines) {
    unsigned kind = rng() % 20;
    size_t length = kind == 0  ? rng() % 140000
                    : kind < 3 ? rng() % 5000
                               : rng() % 80;
    text += randomText(rng, length, "abc\r");
    text += '\n';
  }
  if (rng() % 2 == 0)
    text += randomText(rng, rng() % 100, "abc\r");
  return text;
}

} // namespace

TEST(FileReadAhead, MatchesByteByByteReading) {
  const size_t kReadSizes[] = {0, 1, 2, 7, 100, 5000, 70000};
  std::mt19937 rng(20240611);
  TempDir dir;
  for (int round = 0; round < 60; ++round) {
    std::string path = dir.write("data", randomLines(rng));
    ByteByByteFile model(readFile(path));
    {
      File file(path, O_RDWR, 0);
      for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE("round " + std::to_string(round) + ", step " +
                     std::to_string(step));
        unsigned what = rng() % 10;
        if (what < 6) {
          ASSERT_EQ(file.readLine(), model.readLine());
        } else if (what == 6) {
          size_t request = kReadSizes[rng() % std::size(kReadSizes)];
          file.setBufferSize(request);
          ASSERT_EQ(file.read(), model.read(request));
        } else if (what == 7) {
          std::string bytes = randomText(rng, 1 + rng() % 10, "xy\r\n");
          file.write(bytes);
          model.write(bytes);
          continue; // a write leaves the buffer as it was
        } else {
          // Another writer makes the file grow, perhaps after its end.
          std::string bytes = randomText(rng, 1 + rng() % 20, "pq\r\n");
          appendFile(path, bytes);
          model.append(bytes);
          continue;
        }
        ASSERT_TRUE(file.asString() == model.buffer);
        ASSERT_EQ(file.eof(), model.eof);
      }
      // What is left to read shows where the descriptor stands.
      size_t rest = model.content.size() + 1;
      file.setBufferSize(rest);
      ASSERT_EQ(file.read(), model.read(rest));
      ASSERT_TRUE(file.asString() == model.buffer);
    }
    ASSERT_TRUE(readFile(path) == model.content) << "round " << round;
  }
}
