#ifndef BRINDLE_TESTS_COUNTING_ALLOCATOR_H
#define BRINDLE_TESTS_COUNTING_ALLOCATOR_H

// Counts every allocation made through a global operator new, for the
// programs that must show that an operation allocates nothing. Only a
// program that links the target brindle-counting-allocator (whose
// CountingAllocator.cpp replaces every form of operator new and delete) may
// call these.
//
//   AllocationCount count;
//   ZString copy(view);
//   count.sinceStart();   // 0

#include <cstddef>

// Allocations made through any form of operator new since the program began.
size_t heapAllocations();

// Allocations made between construction and the call.
class AllocationCount {
public:
  size_t sinceStart() const { return heapAllocations() - start; }

private:
  size_t start = heapAllocations();
};

#endif
