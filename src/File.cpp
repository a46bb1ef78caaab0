#include <brindle/File.h>

#include "file/LineReader.h"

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

} // namespace

File::File(std::string fileName, int mode, int authority)
    : buffer(nullptr), size(0), fd(-1), mEof(false), capacity(0) {
  open(std::move(fileName), mode, authority);
}

File::File(const ZString &fileName, int mode, int authority)
    : File(fileName.str(), mode, authority) {}

File::File(const char *fileName, int mode, int authority)
    : File(std::string(fileName), mode, authority) {}

File::~File() {
  // First of all, so that a delivery in progress still finds the file open.
  Log::unregister(this);
  syncOffset();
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
  reserve(size);
  this->size = size;
}

void File::reserve(size_t bytes) {
  if (bytes == capacity)
    return;
  if (bytes == 0) {
    std::free(buffer);
    buffer = nullptr;
  } else {
    void *resized = std::realloc(buffer, bytes);
    if (!resized)
      throw std::bad_alloc();
    buffer = static_cast<char *>(resized);
  }
  capacity = bytes;
}

int File::read() {
  // read(2) moves at most about 2 GiB at once; ask no more than an int holds.
  size_t request = std::min(size, static_cast<size_t>(INT_MAX));
  ssize_t got = lineReader ? lineReader->read(buffer, request)
                           : ::read(fd, buffer, request);
  if (got < 0)
    return -1;
  setBufferSize(static_cast<size_t>(got));
  return static_cast<int>(got);
}

int File::readLine() {
  setBufferSize(kLineBufferSize);
  size = 0;
  if (!lineReader)
    lineReader = std::make_unique<LineReader>(fd);
  if (mEof) {
    // Past the end a byte-by-byte reader still takes one byte per call, so a
    // file that grows afterwards is consumed at exactly that pace.
    lineReader->take(1);
    return 0;
  }
  for (std::string_view piece; !(piece = lineReader->take(SIZE_MAX)).empty();) {
    if (piece.back() == '\n') {
      piece.remove_suffix(1);
      appendToLine(piece);
      return static_cast<int>(size);
    }
    appendToLine(piece);
  }
  mEof = true;
  return static_cast<int>(size);
}

void File::appendToLine(std::string_view bytes) {
  size_t needed = size + bytes.size();
  if (needed > capacity)
    reserve(std::max(needed, capacity * 2));
  for (const char *from = bytes.data(), *to = from + bytes.size(); from < to;) {
    const char *cr = static_cast<const char *>(
        std::memchr(from, '\r', static_cast<size_t>(to - from)));
    const char *runEnd = cr ? cr : to;
    std::memcpy(buffer + size, from, static_cast<size_t>(runEnd - from));
    size += static_cast<size_t>(runEnd - from);
    from = cr ? cr + 1 : to;
  }
}

void File::syncOffset() {
  if (lineReader)
    lineReader->giveBack();
}

void File::write(std::string data) { writeBytes(data.c_str(), data.length()); }

void File::write(const char *data) { writeBytes(data, std::strlen(data)); }

void File::write(const ZString &data) {
  writeBytes(data.getCursor(), data.getLength());
}

void File::writeBytes(const char *bytes, size_t count) {
  // The write lands where the caller has read to, not where the read-ahead
  // left the descriptor.
  syncOffset();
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
