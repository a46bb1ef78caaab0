// Global allocation functions that count every allocation, for the programs
// that must show that an operation allocates nothing. The array and nothrow
// forms reach these through the standard library's defaults. Kept in a file
// of their own so that no caller inlines them.

#include "BenchSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> allocations{0};
} // namespace

size_t bench::heapAllocations() { return allocations.load(); }

void *operator new(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void *p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
