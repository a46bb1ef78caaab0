#include "file/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace {

// Large enough that a line costs no read(2) of its own, small enough to stay
// in the cache; also the most that tee(2) copies into a pipe of the default
// size at once.
const size_t kBlockSize = size_t{64} * 1024;
// What a pipe's waiting bytes are first looked at in: enough for most lines,
// little to copy for each.
const size_t kFirstPeekSize = 1024;

// How many of the `count` bytes at `from` come before and with the first LF;
// all of them when there is none.
size_t throughLineFeed(const char *from, size_t count) {
  const void *lineFeed = std::memchr(from, '\n', count);
  return lineFeed ? static_cast<size_t>(static_cast<const char *>(lineFeed) -
                                        from) +
                        1
                  : count;
}

ssize_t readRetrying(int fd, char *into, size_t count) {
  ssize_t got;
  do {
    got = ::read(fd, into, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

// Copies up to `count` bytes waiting in the pipe `from` into the pipe `to`
// without taking them, and without waiting: 0 or -1 when nothing could be
// copied, whether the pipe is empty, at its end or was just emptied by
// another reader (tee(2) then returns 0 too, although writers remain).
ssize_t teeWaiting(int from, int to, size_t count) {
  ssize_t seen;
  do {
    seen = ::tee(from, to, count, SPLICE_F_NONBLOCK);
  } while (seen < 0 && errno == EINTR);
  return seen;
}

} // namespace

File::LineReader::LineReader(int fd) : fd(fd), peekSize(kFirstPeekSize) {}

File::LineReader::~LineReader() {
  if (peekReadEnd >= 0) {
    ::close(peekReadEnd);
    ::close(peekWriteEnd);
  }
}

std::string_view File::LineReader::take(size_t limit) {
  if (begin == end && !refill(limit))
    return {};
  const char *from = taken.data() + begin;
  size_t count = throughLineFeed(from, std::min(end - begin, limit));
  bool endsLine = count > 0 && from[count - 1] == '\n';
  peekSize = endsLine ? kFirstPeekSize : std::min(2 * peekSize, kBlockSize);
  begin += count;
  return {from, count};
}

bool File::LineReader::refill(size_t limit) {
  if (source == Source::Unknown) {
    struct stat status {};
    mode_t type = ::fstat(fd, &status) == 0 ? status.st_mode & S_IFMT : 0;
    source = type == S_IFREG   ? Source::RegularFile
             : type == S_IFIFO ? Source::Pipe
                               : Source::OneByteAtATime;
    taken.resize(source == Source::OneByteAtATime ? 1 : kBlockSize);
  }
  size_t wanted = taken.size();
  if (source == Source::Pipe) {
    // Exactly the line seen, so that nothing after it is taken; with nothing
    // seen, one byte, which waits for the next one or the end as read(2)
    // does.
    wanted = std::max<size_t>(
        seeWaitingLine(std::min({limit, peekSize, taken.size()})), 1);
  }
  ssize_t got = readRetrying(fd, taken.data(), wanted);
  begin = 0;
  end = got > 0 ? static_cast<size_t>(got) : 0;
  return got > 0;
}

size_t File::LineReader::seeWaitingLine(size_t count) {
  if (peekReadEnd < 0 && !openPeekPipe())
    return 0;
  ssize_t seen = teeWaiting(fd, peekWriteEnd, count);
  if (seen <= 0) {
    if (seen < 0 && errno == EINVAL) // not a pipe tee(2) can copy from
      stopPeeking();
    return 0;
  }
  // The private pipe holds exactly what tee copied; empty it completely.
  for (size_t copied = 0; copied < static_cast<size_t>(seen);) {
    ssize_t got = readRetrying(peekReadEnd, taken.data() + copied,
                               static_cast<size_t>(seen) - copied);
    if (got <= 0) {
      stopPeeking();
      return 0;
    }
    copied += static_cast<size_t>(got);
  }
  return throughLineFeed(taken.data(), static_cast<size_t>(seen));
}

bool File::LineReader::openPeekPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    stopPeeking();
    return false;
  }
  peekReadEnd = ends[0];
  peekWriteEnd = ends[1];
  return true;
}

void File::LineReader::stopPeeking() {
  source = Source::OneByteAtATime;
  taken.assign(1, '\0');
}

ssize_t File::LineReader::read(char *into, size_t count) {
  size_t served = std::min(count, end - begin);
  if (served > 0)
    std::memcpy(into, taken.data() + begin, served);
  begin += served;
  // With nothing served, even a request of 0 goes to read(2), which reports a
  // directory or a write-only descriptor. Bytes served from a pipe are
  // returned at once, as read(2) returns what is there; only a regular file,
  // which never blocks, is read on for the rest.
  if (served == 0 || (served < count && source == Source::RegularFile)) {
    ssize_t got = ::read(fd, into + served, count - served);
    // Bytes already served are delivered even when the read for the rest
    // fails; the failure shows on the next call.
    if (got < 0 && served == 0)
      return -1;
    served += got > 0 ? static_cast<size_t>(got) : 0;
  }
  return static_cast<ssize_t>(served);
}

void File::LineReader::giveBack() {
  if (source != Source::RegularFile || begin == end)
    return;
  ::lseek(fd, -static_cast<off_t>(end - begin), SEEK_CUR);
  begin = end = 0;
}

} // namespace brindle
