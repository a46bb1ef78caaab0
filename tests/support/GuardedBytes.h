#ifndef BRINDLE_TESTS_GUARDEDBYTES_H
#define BRINDLE_TESTS_GUARDEDBYTES_H

// GuardedBytes: a copy of some bytes that ends exactly where an inaccessible
// page begins, so any read or write one byte past the end faults at once; or,
// for code that reads backwards, one that starts exactly where such a page
// ends.
//
//   GuardedBytes bytes(std::string("abc\r\n"));
//   brindle::ZString view = bytes.view();   // 5 bytes, flush with the guard
//   GuardedBytes front("  ", 2, Guard::before);  // the byte before faults
//
// The bytes may hold zero bytes and may be longer than a page. An empty copy
// is a non-null pointer at the guard page's edge. The mapping lives as long
// as the object; views taken from it must not outlive it.

#include <brindle/ZString.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

// Which end of the bytes the inaccessible page touches.
enum class Guard { after, before };

class GuardedBytes {
public:
  GuardedBytes(const char *bytes, size_t count, Guard at = Guard::after)
      : count(count) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t dataPages = count == 0 ? 1 : (count + page - 1) / page;
    mappedSize = (dataPages + 1) * page;
    void *mapped = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
      throw std::bad_alloc();
    base = static_cast<char *>(mapped);
    char *guard = at == Guard::after ? base + dataPages * page : base;
    if (mprotect(guard, page, PROT_NONE) != 0) {
      munmap(base, mappedSize);
      throw std::bad_alloc();
    }
    begin = at == Guard::after ? guard - count : guard + page;
    if (count != 0)
      std::memcpy(begin, bytes, count);
  }
  explicit GuardedBytes(const std::string &bytes, Guard at = Guard::after)
      : GuardedBytes(bytes.data(), bytes.size(), at) {}
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;
  ~GuardedBytes() { munmap(base, mappedSize); }

  // A view of all the bytes, cursor at the start.
  brindle::ZString view() const { return brindle::ZString(begin, count); }
  // The guarded copy itself; writable, `size()` bytes long.
  char *data() const { return begin; }
  size_t size() const { return count; }

private:
  char *base = nullptr;
  size_t mappedSize = 0;
  char *begin = nullptr;
  size_t count;
};

#endif
