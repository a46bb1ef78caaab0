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
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace {

const size_t kLineBufferSize = 4096;
// Large enough that a line costs no read(2) of its own, small enough to stay
// in the cache.
const size_t kReadAheadSize = size_t{64} * 1024;

// Only a regular file is read ahead: on other descriptors a successful lseek
// does not promise that bytes read too far can be given back.
bool isRegularFile(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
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
  if (mEof) {
    // Past the end a byte-by-byte reader still takes one byte per call, so a
    // file that grows afterwards is consumed at exactly that pace.
    if (fillReadAhead())
      ++aheadBegin;
    return 0;
  }
  while (true) {
    if (!fillReadAhead()) {
      mEof = true;
      break;
    }
    const char *begin = readAhead.data() + aheadBegin;
    const char *end = readAhead.data() + aheadEnd;
    const char *lineFeed = static_cast<const char *>(
        std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
    appendToLine(begin, lineFeed ? lineFeed : end);
    if (lineFeed) {
      aheadBegin += static_cast<size_t>(lineFeed - begin) + 1;
      break;
    }
    aheadBegin = aheadEnd;
  }
  return static_cast<int>(size);
}

bool File::fillReadAhead() {
  if (aheadBegin < aheadEnd)
    return true;
  if (readAhead.empty())
    readAhead.resize(isRegularFile(fd) ? kReadAheadSize : 1);
  ssize_t got;
  do {
    got = ::read(fd, readAhead.data(), readAhead.size());
  } while (got < 0 && errno == EINTR);
  aheadBegin = 0;
  aheadEnd = got > 0 ? static_cast<size_t>(got) : 0;
  return got > 0;
}

void File::returnReadAhead() {
  if (aheadBegin == aheadEnd)
    return;
  ::lseek(fd, -static_cast<off_t>(aheadEnd - aheadBegin), SEEK_CUR);
  aheadBegin = aheadEnd = 0;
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
