/*
 * Reads and writes a file through one descriptor and one heap buffer, whose pointer and size the
 * methods share. Opening sizes the buffer to the file's length, so that a single read can take a
 * whole file; read and readLine then leave size at the bytes they kept, which asString copies out.
 * Failing to open or allocate throws, while a failed read returns -1.
 */
#include "File.h"

#include "Exception.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace {

const size_t kLineBufferSize = 4096;

// One read(2) of a byte, retried when a signal interrupts it.
ssize_t readByte(int fd, char *into) {
  ssize_t got;
  do {
    got = ::read(fd, into, 1);
  } while (got < 0 && errno == EINTR);
  return got;
}

} // namespace

File::File(std::string fileName, int mode, int authority)
    : buffer(nullptr), size(0), fd(-1), mEof(false) {
  open(std::move(fileName), mode, authority);
}

File::File(ZString &fileName, int mode, int authority)
    : File(fileName.str(), mode, authority) {}

File::~File() {
  ::close(fd);
  setBufferSize(0);
}

// A path that stat cannot find counts as length 0 and gets no buffer, as for a file that `mode` is
// about to create.
void File::open(std::string fileName, int mode, int authority) {
  this->fileName = std::move(fileName);
  struct stat status {};
  size_t fileSize = ::stat(this->fileName.c_str(), &status) == 0
                        ? static_cast<size_t>(status.st_size)
                        : 0;
  setBufferSize(fileSize);
  fd = ::open(this->fileName.c_str(), mode, authority);
  if (fd < 0) {
    // Saved first, since later calls may change errno.
    int error = errno;
    // No File comes into being, so its destructor will not release this.
    setBufferSize(0);
    throw Exception("Error opening file " + this->fileName + ".", __FILE__,
                    __LINE__, error);
  }
}

// Size 0 is handled apart because realloc may return null for it, which would pass for a failed
// allocation.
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
}

int File::read() {
  // read(2) moves at most about 2 GiB at once; ask no more than an int holds.
  size_t request = std::min(size, static_cast<size_t>(INT_MAX));
  ssize_t got = ::read(fd, buffer, request);
  if (got < 0)
    return -1;
  setBufferSize(static_cast<size_t>(got));
  return static_cast<int>(got);
}

// Returns 0 both for an empty line and at the end, which eof() tells apart; a read error counts as
// the end. CRs are dropped anywhere, the next byte overwriting them: "a\rb\r\n" gives "ab" and 2.
int File::readLine() {
  setBufferSize(kLineBufferSize);
  size_t capacity = kLineBufferSize;
  size = 0;
  while (true) {
    if (size == capacity) {
      // Grow without touching `size`, which holds the line read so far.
      void *grown = std::realloc(buffer, capacity * 2);
      if (!grown)
        throw std::bad_alloc();
      buffer = static_cast<char *>(grown);
      capacity *= 2;
    }
    if (readByte(fd, buffer + size) <= 0) {
      mEof = true;
      break;
    }
    if (buffer[size] == '\n')
      break;
    if (buffer[size] != '\r')
      ++size;
  }
  return static_cast<int>(size);
}

void File::write(std::string data) {
  ssize_t written = ::write(fd, data.c_str(), data.length());
  (void)written;
}

void File::write(ZString &data) {
  ssize_t written = ::write(fd, data.getCursor(), data.getLength());
  (void)written;
}

std::string File::asString() {
  return size ? std::string(buffer, size) : std::string();
}

ZString &File::asZString() {
  zstring = ZString(buffer, size);
  return zstring;
}

bool File::eof() { return mEof; }

} // namespace brindle
