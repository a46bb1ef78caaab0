// Every replaceable global operator new, replaced by one that counts, and
// every operator delete to match. Kept in a file of their own so that no
// caller inlines them and pairs the malloc() below with the free() of its
// own delete.

#include "CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> allocations{0};

void *allocate(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  void *p = std::malloc(size ? size : 1);
  if (!p)
    throw std::bad_alloc();
  return p;
}

void *allocate(size_t size, std::align_val_t alignment) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  void *p = nullptr;
  size_t bytes = static_cast<size_t>(alignment);
  if (bytes < sizeof(void *))
    bytes = sizeof(void *);
  if (posix_memalign(&p, bytes, size ? size : 1) != 0)
    throw std::bad_alloc();
  return p;
}

template <typename... Alignment>
void *allocateOrNull(size_t size, Alignment... alignment) noexcept {
  try {
    return allocate(size, alignment...);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

} // namespace

size_t heapAllocations() { return allocations.load(std::memory_order_relaxed); }

void *operator new(size_t size) { return allocate(size); }
void *operator new[](size_t size) { return allocate(size); }
void *operator new(size_t size, const std::nothrow_t & /*tag*/) noexcept {
  return allocateOrNull(size);
}
void *operator new[](size_t size, const std::nothrow_t & /*tag*/) noexcept {
  return allocateOrNull(size);
}
void *operator new(size_t size, std::align_val_t alignment) {
  return allocate(size, alignment);
}
void *operator new[](size_t size, std::align_val_t alignment) {
  return allocate(size, alignment);
}
void *operator new(size_t size, std::align_val_t alignment,
                   const std::nothrow_t & /*tag*/) noexcept {
  return allocateOrNull(size, alignment);
}
void *operator new[](size_t size, std::align_val_t alignment,
                     const std::nothrow_t & /*tag*/) noexcept {
  return allocateOrNull(size, alignment);
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t /*size*/) noexcept { std::free(p); }
void operator delete[](void *p, size_t /*size*/) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t & /*tag*/) noexcept {
  std::free(p);
}
void operator delete[](void *p, const std::nothrow_t & /*tag*/) noexcept {
  std::free(p);
}
void operator delete(void *p, std::align_val_t /*alignment*/) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::align_val_t /*alignment*/) noexcept {
  std::free(p);
}
void operator delete(void *p, size_t /*size*/,
                     std::align_val_t /*alignment*/) noexcept {
  std::free(p);
}
void operator delete[](void *p, size_t /*size*/,
                       std::align_val_t /*alignment*/) noexcept {
  std::free(p);
}
void operator delete(void *p, std::align_val_t /*alignment*/,
                     const std::nothrow_t & /*tag*/) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::align_val_t /*alignment*/,
                       const std::nothrow_t & /*tag*/) noexcept {
  std::free(p);
}
