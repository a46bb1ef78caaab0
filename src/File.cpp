#include <brindle/File.h>

#include <brindle/Exception.h>
#include <brindle/Log.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace {

const size_t kLineBufferSize = 4096;
// Large enough that a line costs no read(2) of its own, small enough to stay
// in the cache.
const size_t kReadAheadSize = size_t{64} * 1024;

// Only a regular file is read ahead by taking its bytes: on other descriptors
// a successful lseek does not promise that bytes read too far can be given
// back.
// A pipe's waiting bytes are first looked at in pieces of this size, doubled
// while no LF turns up: enough for most lines, little to copy for each.
const size_t kFirstPeekSize = 1024;

mode_t fileType(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// tee(2) of up to `count` bytes waiting in the pipe `from`, waiting for bytes
// as read(2) would: only when `from` is a blocking descriptor. (tee itself
// would block on an empty pipe even when `from` is non-blocking.)
ssize_t teeWaiting(int from, int to, size_t count) {
  while (true) {
    ssize_t seen = ::tee(from, to, count, SPLICE_F_NONBLOCK);
    if (seen >= 0 || (errno != EINTR && errno != EAGAIN))
      return seen;
    if (errno == EAGAIN) {
      int flags = ::fcntl(from, F_GETFL);
      if (flags < 0 || (flags & O_NONBLOCK))
        return -1; // as read(2) on an empty non-blocking pipe
      struct pollfd ready = {from, POLLIN, 0};
      ::poll(&ready, 1, -1);
    }
  }
}

ssize_t readRetrying(int fd, char *into, size_t count) {
  ssize_t got;
  do {
    got = ::read(fd, into, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

} // namespace

File::File(std::string fileName, int mode, int authority)
    : buffer(nullptr), size(0), fd(-1), mEof(false), capacity(0), aheadBegin(0),
      aheadEnd(0) {
  open(std::move(fileName), mode, authority);
}

File::File(const ZString &fileName, int mode, int authority)
    : File(fileName.str(), mode, authority) {}

File::File(const char *fileName, int mode, int authority)
    : File(std::string(fileName), mode, authority) {}

File::~File() {
  // First of all, so that a delivery in progress still finds the file open.
  Log::unregister(this);
  returnReadAhead();
  ::close(fd);
  setBufferSize(0);
}

void File::open(std::string fileName, int mode, int authority) {
  this->fileName = std::move(fileName);
  struct stat status {};
  size_t fileSize = ::stat(this->fileName.c_str(), &status) == 0
                        ? static_cast<size_t>(status.st_size)
                        : 0;
  setBufferSize(fileSize);
  fd = ::open(this->fileName.c_str(), mode, authority);
  if (fd < 0) {
    int error = errno;
    // No File comes into being, so its destructor will not release this.
    setBufferSize(0);
    throw Exception("Error opening file " + this->fileName + ".", __FILE__,
                    __LINE__, error);
  }
}

void File::setBufferSize(size_t size) {
  if (size == 0) {
    std::free(buffer);
    buffer = nullptr;
  } else {
    void *resized = std::realloc(buffer, size);
    if (!resized)
      throw std::bad_alloc();
    buffer = static_cast<char *>(resized);
  }
  this->size = size;
  capacity = size;
}

int File::read() {
  // Bytes only looked at in a pipe are still there for read(2).
  if (peeking)
    aheadBegin = aheadEnd = 0;
  // read(2) moves at most about 2 GiB at once; ask no more than an int holds.
  size_t request = std::min(size, static_cast<size_t>(INT_MAX));
  size_t served = std::min(request, aheadEnd - aheadBegin);
  if (served > 0)
    std::memcpy(buffer, readAhead.data() + aheadBegin, served);
  aheadBegin += served;
  // With nothing served, even a request of 0 goes to read(2), which reports a
  // directory or a write-only descriptor.
  if (served == 0 || served < request) {
    ssize_t got = ::read(fd, buffer + served, request - served);
    // Bytes already taken from the read-ahead are delivered even when the
    // read for the rest fails; the failure shows on the next call.
    if (got < 0 && served == 0)
      return -1;
    served += got > 0 ? static_cast<size_t>(got) : 0;
  }
  setBufferSize(served);
  return static_cast<int>(served);
}

int File::readLine() {
  // A buffer that already has the line size is kept: resizing it to the same
  // size would cost a realloc per line.
  if (capacity != kLineBufferSize)
    setBufferSize(kLineBufferSize);
  size = 0;
  // What was seen in a pipe may have been taken by another reader since.
  if (peeking)
    aheadBegin = aheadEnd = 0;
  if (mEof) {
    // Past the end a byte-by-byte reader still takes one byte per call, so a
    // file that grows afterwards is consumed at exactly that pace.
    if (fillReadAhead(1))
      takeAhead(1);
    return 0;
  }
  for (size_t peekSize = kFirstPeekSize;;
       peekSize = std::min(2 * peekSize, kReadAheadSize)) {
    if (!fillReadAhead(peekSize)) {
      mEof = true;
      break;
    }
    const char *begin = readAhead.data() + aheadBegin;
    size_t available = aheadEnd - aheadBegin;
    const char *lineFeed =
        static_cast<const char *>(std::memchr(begin, '\n', available));
    size_t wanted =
        lineFeed ? static_cast<size_t>(lineFeed - begin) + 1 : available;
    size_t taken = takeAhead(wanted);
    if (taken < wanted) // the pipe changed under us: trust what was taken
      lineFeed = static_cast<const char *>(std::memchr(begin, '\n', taken));
    appendToLine(begin, lineFeed ? lineFeed : begin + taken);
    if (lineFeed)
      break;
  }
  return static_cast<int>(size);
}

bool File::fillReadAhead(size_t peekSize) {
  if (aheadBegin < aheadEnd)
    return true;
  if (readAhead.empty()) {
    mode_t type = fileType(fd);
    peeking = type == S_IFIFO;
    readAhead.resize(type == S_IFREG || peeking ? kReadAheadSize : 1);
  }
  if (peeking)
    return peekAhead(peekSize);
  ssize_t got = readRetrying(fd, readAhead.data(), readAhead.size());
  aheadBegin = 0;
  aheadEnd = got > 0 ? static_cast<size_t>(got) : 0;
  return got > 0;
}

bool File::peekAhead(size_t count) {
  if (peekPipe.readEnd < 0) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
      return fallBackToByteReads();
    peekPipe.readEnd = ends[0];
    peekPipe.writeEnd = ends[1];
  }
  ssize_t seen = teeWaiting(fd, peekPipe.writeEnd, count);
  if (seen < 0 && errno == EINVAL)
    return fallBackToByteReads();
  aheadBegin = aheadEnd = 0;
  if (seen <= 0)
    return false;
  // The private pipe holds exactly what tee copied; empty it completely.
  while (aheadEnd < static_cast<size_t>(seen)) {
    ssize_t got = readRetrying(peekPipe.readEnd, readAhead.data() + aheadEnd,
                               static_cast<size_t>(seen) - aheadEnd);
    if (got <= 0)
      return fallBackToByteReads();
    aheadEnd += static_cast<size_t>(got);
  }
  return true;
}

bool File::fallBackToByteReads() {
  peeking = false;
  readAhead.assign(1, '\0');
  return fillReadAhead(1);
}

size_t File::takeAhead(size_t count) {
  if (peeking) {
    ssize_t got = readRetrying(fd, readAhead.data() + aheadBegin, count);
    count = got > 0 ? static_cast<size_t>(got) : 0;
    aheadEnd = aheadBegin + count; // the rest may no longer be in the pipe
  }
  aheadBegin += count;
  return count;
}

void File::returnReadAhead() {
  if (aheadBegin == aheadEnd)
    return;
  // Bytes only looked at are still in the pipe.
  if (!peeking)
    ::lseek(fd, -static_cast<off_t>(aheadEnd - aheadBegin), SEEK_CUR);
  aheadBegin = aheadEnd = 0;
}

File::PeekPipe::~PeekPipe() {
  if (readEnd >= 0) {
    ::close(readEnd);
    ::close(writeEnd);
  }
}

void File::appendToLine(const char *from, const char *to) {
  size_t needed = size + static_cast<size_t>(to - from);
  if (needed > capacity) {
    // Grown before anything is copied, so a failure leaves the line and the
    // read-ahead as they were.
    size_t grown = std::max(needed, capacity * 2);
    void *resized = std::realloc(buffer, grown);
    if (!resized)
      throw std::bad_alloc();
    buffer = static_cast<char *>(resized);
    capacity = grown;
  }
  while (from < to) {
    const char *cr = static_cast<const char *>(
        std::memchr(from, '\r', static_cast<size_t>(to - from)));
    const char *runEnd = cr ? cr : to;
    std::memcpy(buffer + size, from, static_cast<size_t>(runEnd - from));
    size += static_cast<size_t>(runEnd - from);
    from = cr ? cr + 1 : to;
  }
}

void File::write(std::string data) { writeBytes(data.c_str(), data.length()); }

void File::write(const char *data) { writeBytes(data, std::strlen(data)); }

void File::write(const ZString &data) {
  writeBytes(data.getCursor(), data.getLength());
}

void File::writeBytes(const char *bytes, size_t count) {
  // The write lands where the caller has read to, not where the read-ahead
  // left the descriptor.
  returnReadAhead();
  ssize_t written = ::write(fd, bytes, count);
  (void)written;
}

std::string File::asString() const {
  return size ? std::string(buffer, size) : std::string();
}

ZString &File::asZString() {
  zstring = ZString(buffer, size);
  return zstring;
}

bool File::eof() const { return mEof; }

} // namespace brindle
