// File beside a peer that acts at the same time, for each shortcut File takes
// through the kernel: a second reader drains the pipe that readLine peeks at
// with tee(2); a writer appends to the file that readLine reads ahead of.
// Whatever the timing, every byte must come out as readers taking one byte
// per read(2) would get it.
// Each test runs under an alarm, so a hang fails it.

#include "ChildProcess.h"
#include "RandomText.h"
#include "TempDir.h"
#include <brindle/File.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

using brindle::File;

namespace {

const unsigned kTestSeconds = 120;

// `lines` lines of 0 to `longest` bytes, each ended by an LF. The other
// bytes count up through the printable range, so that a byte lost, doubled
// or moved shows in the count of its value or in the order of a reader's
// bytes.
std::string countingLines(std::mt19937 &random, size_t lines, size_t longest) {
  std::string text;
  unsigned counter = 0;
  for (; lines > 0; --lines) {
    size_t length = std::uniform_int_distribution<size_t>(0, longest)(random);
    for (size_t i = 0; i < length; ++i, ++counter)
      text += static_cast<char>('!' + counter % ('~' - '!' + 1));
    text += '\n';
  }
  return text;
}

// Whether `taken` holds bytes of `stream` in the order they stand there.
bool inStreamOrder(const std::string &taken, const std::string &stream) {
  size_t at = 0;
  for (char byte : taken) {
    at = stream.find(byte, at);
    if (at == std::string::npos)
      return false;
    ++at;
  }
  return true;
}

// Whether the bytes two readers took are together every byte of `stream`
// once, each reader's in stream order: what two readers taking one byte per
// read(2) could have divided between them.
::testing::AssertionResult dividesStream(const std::string &one,
                                         const std::string &other,
                                         const std::string &stream) {
  std::array<long, 256> count{};
  for (char byte : stream)
    ++count[static_cast<unsigned char>(byte)];
  for (const std::string *taken : {&one, &other})
    for (char byte : *taken)
      --count[static_cast<unsigned char>(byte)];
  for (size_t value = 0; value < count.size(); ++value)
    if (count[value] != 0)
      return ::testing::AssertionFailure()
             << "byte " << value << " taken " << -count[value]
             << " times more than written (" << one.size() << " + "
             << other.size() << " bytes taken of " << stream.size() << ")";
  if (!inStreamOrder(one, stream) || !inStreamOrder(other, stream))
    return ::testing::AssertionFailure() << "bytes taken out of order";
  return ::testing::AssertionSuccess();
}

// How the writer fills the pipe and how the second reader drains it.
struct Pace {
  const char *name;
  size_t piece;                     // bytes per write(2)
  std::chrono::microseconds pause;  // after each write
  size_t otherRead;                 // bytes the second reader asks for
};

// What a File and a second reader took from one pipe.
struct SharedRead {
  std::string fileTook;    // the lines, each with the LF that ended it
  std::string otherTook;   // in the order read
  size_t linesWithLineFeeds = 0;
  bool eofBeforeWriterClosed = false;
};

// Writes `content` into a pipe at `pace` from one thread, drains the pipe
// from a second, and reads lines with a File until its eof().
SharedRead readSharedPipe(const std::string &content, const Pace &pace) {
  int ends[2];
  if (::pipe(ends) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe");
  SharedRead run;
  std::atomic<bool> writerClosed{false};
  {
    File file("/proc/self/fd/" + std::to_string(ends[0]), O_RDONLY, 0);
    std::thread writer([&] {
      for (size_t done = 0; done < content.size();) {
        ssize_t wrote = ::write(ends[1], content.data() + done,
                                std::min(pace.piece, content.size() - done));
        if (wrote <= 0)
          break;
        done += static_cast<size_t>(wrote);
        std::this_thread::sleep_for(pace.pause);
      }
      writerClosed = true;
      ::close(ends[1]);
    });
    std::thread other([&] {
      std::vector<char> chunk(pace.otherRead);
      for (ssize_t got; (got = ::read(ends[0], chunk.data(), chunk.size())) > 0;)
        run.otherTook.append(chunk.data(), static_cast<size_t>(got));
    });
    while (true) {
      file.readLine();
      std::string line = file.asString();
      run.linesWithLineFeeds += line.find('\n') != std::string::npos;
      run.fileTook += line;
      if (file.eof()) {
        run.eofBeforeWriterClosed = !writerClosed;
        break;
      }
      run.fileTook += '\n';
    }
    writer.join();
    other.join();
  }
  ::close(ends[0]);
  return run;
}

// A second reader of the pipe that acts at the worst moment for readLine:
// just after readLine has looked at the waiting bytes with tee(2), before it
// reads them. While `teePeer` names a descriptor, the next tee(2) that sees
// bytes is followed by one byte read from it.
int teePeer = -1;

} // namespace

// This program's tee(2), which the library's calls reach: the system call
// itself, then the peer's read. Defined under the symbol's name, as a
// function of its own, so that it does not redeclare the C library's.
extern "C" ssize_t teeThenPeer(int from, int to, size_t count,
                               unsigned int flags) __asm__("tee");
extern "C" ssize_t teeThenPeer(int from, int to, size_t count,
                               unsigned int flags) {
  ssize_t seen = ::syscall(SYS_tee, from, to, count, flags);
  if (seen > 0 && teePeer >= 0) {
    char byte;
    ssize_t taken = ::read(teePeer, &byte, 1);
    (void)taken;
    teePeer = -1;
  }
  return seen;
}

// readLine looked at "a\nb" and asked for "a\n", but the peer took the "a"
// first: read(2) returned "\nb", the line is empty, and the "b" is held. A
// read() then hands over the "b" at once, as a plain read(2) of a pipe
// returns what is there, though the pipe is empty and its writer still open.
TEST(FileSharedPipe, ReadReturnsHeldBytesWithoutWaitingForMore) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "a\nb", 3), 3);
  File file("/proc/self/fd/" + std::to_string(ends[0]), O_RDONLY, 0);
  teePeer = ends[0];
  int length = file.readLine();
  bool peerActed = teePeer < 0;
  teePeer = -1;
  if (!peerActed)
    GTEST_SKIP() << "tee(2) cannot look into a pipe here";
  ASSERT_EQ(length, 0);
  ASSERT_FALSE(file.eof());
  std::string outcome = inChild(::fork, [&] {
    file.setBufferSize(16);
    return file.read() == 1 && file.asString() == "b";
  });
  EXPECT_EQ(outcome, kChildPassed);
  ::close(ends[1]);
  ::close(ends[0]);
}

TEST(FileSharedPipe, TwoReadersGetEveryByteOnceAndLinesHoldNoLineFeed) {
  ScopedAlarm bound(kTestSeconds);
  using std::chrono::microseconds;
  const Pace paces[] = {
      // A full pipe that both readers race for: what readLine looked at is
      // often gone, or grown, by the time it reads.
      {"writer far ahead, other reader in small reads", 1 << 16,
       microseconds(0), 7},
      {"writer far ahead, other reader in large reads", 1 << 16,
       microseconds(0), 4096},
      // A nearly empty pipe that the other reader empties as soon as bytes
      // arrive, while the writer keeps it open: no early end of the file.
      {"writer trickling, other reader in large reads", 5, microseconds(20),
       4096},
      {"writer trickling, other reader a byte at a time", 5,
       microseconds(20), 1},
  };
  std::mt19937 random(20261221);
  for (const Pace &pace : paces) {
    SCOPED_TRACE(pace.name);
    // Lines longer than a pipe holds, too, when the writer is far ahead.
    std::string content =
        pace.piece > 1000 ? countingLines(random, 8000, 300) +
                                countingLines(random, 8, 100000)
                          : countingLines(random, 1000, 40);
    SharedRead run = readSharedPipe(content, pace);
    EXPECT_EQ(run.linesWithLineFeeds, 0u);
    EXPECT_FALSE(run.eofBeforeWriterClosed);
    EXPECT_TRUE(dividesStream(run.fileTook, run.otherTook, content));
  }
}

// readLine reads a regular file ahead in blocks, which often end where the
// file ends at that moment. The reader here asks for each line only once the
// writer has appended all of it, as a byte-by-byte reader would then get it
// whole, so it never meets the end before the last line.
TEST(FileReadAheadWhileAppending, EveryAppendedByteIsDeliveredOnce) {
  ScopedAlarm bound(kTestSeconds);
  TempDir dir;
  std::mt19937 random(20261222);
  const std::string first = countingLines(random, 50, 200);
  const std::string whole = first + countingLines(random, 5000, 200);
  std::string path = dir.write("growing", first);
  File file(path, O_RDONLY, 0);
  std::atomic<size_t> written{first.size()};
  // Appends in pieces that end anywhere, mid-line as well.
  std::thread writer([&] {
    std::mt19937 pieces(1);
    for (size_t done = first.size(); done < whole.size();) {
      size_t piece =
          std::min<size_t>(1 + below(pieces, 3000), whole.size() - done);
      appendFile(path, std::string_view(whole).substr(done, piece));
      done += piece;
      written = done;
    }
  });
  std::string took;
  for (size_t lineFeed; (lineFeed = whole.find('\n', took.size())) !=
                        std::string::npos;) {
    while (written <= lineFeed)
      std::this_thread::yield();
    file.readLine();
    took += file.asString() + '\n';
    if (file.eof())
      break;
  }
  writer.join();
  EXPECT_FALSE(file.eof());
  EXPECT_TRUE(took == whole) << took.size() << " bytes delivered of "
                             << whole.size();
  EXPECT_EQ(file.readLine(), 0);
  EXPECT_TRUE(file.eof());
}

namespace {

// Passes the turn over a socket, and waits for it to come back: false when
// the other side has gone.
bool passTurn(int socket) { return ::send(socket, "t", 1, MSG_NOSIGNAL) == 1; }
bool awaitTurn(int socket) {
  char token;
  return ::read(socket, &token, 1) == 1;
}

// Reads the next line of `file` as `expected` says it is, then hands the
// shared offset back for the other process's turn.
bool readsLineAndHandsOffsetBack(File &file, const std::string &expected) {
  bool same = file.readLine() == static_cast<int>(expected.size()) &&
              file.asString() == expected;
  file.syncOffset();
  return same;
}

} // namespace

// A File opened before fork() shares its offset with the child's copy. Parent
// and child read a line each in turn, each handing the offset back after its
// line, and each gets the line that follows the other's.
TEST(FileSharedOffset, TwoProcessesTakingTurnsReadTheLinesInOrder) {
  ScopedAlarm bound(kTestSeconds);
  TempDir dir;
  std::mt19937 random(20270101);
  std::vector<std::string> lines(1500);
  std::string text;
  for (std::string &line : lines) {
    line = randomText(random, below(random, 120), "abc xyz\r");
    text += line + '\n';
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
  }
  File file(dir.write("shared", text), O_RDONLY, 0);
  int turns[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, turns), 0);
  StartedChild child = startChild(::fork, [&] {
    ::close(turns[0]);
    for (size_t line = 1; line < lines.size(); line += 2)
      if (!awaitTurn(turns[1]) ||
          !readsLineAndHandsOffsetBack(file, lines[line]) ||
          !passTurn(turns[1]))
        return false;
    return true;
  });
  ::close(turns[1]);
  size_t parentWrong = 0;
  for (size_t line = 0; line < lines.size(); line += 2) {
    parentWrong += !readsLineAndHandsOffsetBack(file, lines[line]);
    if (!passTurn(turns[0]) || !awaitTurn(turns[0]))
      break;
  }
  ::close(turns[0]);
  EXPECT_EQ(waitForChild(child), kChildPassed);
  EXPECT_EQ(parentWrong, 0u);
}
