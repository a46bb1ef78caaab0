// Views touch only pointers and lengths: making, copying, assigning,
// comparing and destroying them, and taking sub-views, never reach the heap.
// Every replaceable global operator new is replaced by one that counts
// (CountingAllocator.cpp).

#include "CountingAllocator.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <string>

using brindle::ZString;

namespace {

// Keeps results alive so that no work is optimised away.
volatile size_t sink;
void use(ZString view) { sink = sink + view.getLength(); }

} // namespace

TEST(ZStringAllocation, CountingOperatorNewIsInPlace) {
  AllocationCount count;
  // Volatile pointers keep the compiler from eliding the pairs; the memory
  // is only allocated and freed, never used.
  // cppcheck-suppress unusedAllocatedMemory
  int *volatile single = new int(1);
  // cppcheck-suppress unusedAllocatedMemory
  char *volatile array = new char[3];
  delete single;
  // cppcheck-suppress uninitdata
  delete[] array;
  EXPECT_EQ(count.sinceStart(), 2u);
}

TEST(ZStringAllocation, MakingCopyingAndDestroyingViewsAllocatesNothing) {
  char bytes[] = "11111:22222:33333";
  auto *unsignedBytes = reinterpret_cast<unsigned char *>(bytes);
  // Made before the count starts, for its own allocation is not counted.
  // cppcheck-suppress variableScope
  std::string text("a standard string, long enough for the heap");
  ZString split(bytes);
  split.split(std::string(":"), 0); // its copies carry no sections

  AllocationCount count;
  {
    ZString empty;
    ZString cString("a C string");
    ZString plain(bytes, 5);
    ZString constant(static_cast<const char *>(bytes), 5);
    ZString unsignedView(unsignedBytes, 5);
    ZString constUnsigned(static_cast<const unsigned char *>(unsignedBytes), 5);
    ZString ofString(text);
    ZString copy(split);
    ZString assigned;
    assigned = plain;
    assigned.setZString(cString);
    assigned.reset();
    bool compared = (plain == constant) && !(plain < constant) &&
                    !(plain > constant) && !(plain != constant) &&
                    !(plain != "11111");
    sink = sink + compared;
    for (ZString *view : {&empty, &cString, &plain, &constant, &unsignedView,
                          &constUnsigned, &ofString, &copy, &assigned})
      use(*view);
  }
  EXPECT_EQ(count.sinceStart(), 0u);
}

TEST(ZStringAllocation, SubViewsAllocateNothing) {
  ZString record("11111:22222:33333");
  record.incrementCursor(6);

  AllocationCount count;
  use(record.parsed());
  use(record.unparsed());
  use(record.substring(3));
  use(record.substring(3, 4));
  use(record.substring(-1));
  use(record.substring(100, 2));
  EXPECT_EQ(count.sinceStart(), 0u);
}

// A control: the counter does see the library's own allocations.
TEST(ZStringAllocation, SplitAndPushAllocate) {
  ZString record("11111:22222:33333");
  ZString delimiter(":");

  AllocationCount splitting;
  record.split(delimiter, 0);
  EXPECT_GE(splitting.sinceStart(), 1u);

  AllocationCount pushing;
  record.push();
  EXPECT_GE(pushing.sinceStart(), 1u);
}

// A fresh view's split makes room for all its sections at once, so a record
// of seven fields reaches the allocator once; a view re-aimed at the next
// record keeps that room and splits it without allocating.
TEST(ZStringAllocation, SplittingARecordAllocatesOnceAndReuseNotAtAll) {
  ZString delimiter(":");
  ZString record("root:x:0:0:root:/root:/bin/bash");
  ZString next("daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin");

  AllocationCount fresh;
  size_t sections = record.split(delimiter, 0).size();
  EXPECT_EQ(fresh.sinceStart(), 1u);
  EXPECT_EQ(sections, 7u);

  AllocationCount reused;
  record.setZString(next);
  sections = record.split(delimiter, 0).size();
  EXPECT_EQ(reused.sinceStart(), 0u);
  EXPECT_EQ(sections, 7u);
}
