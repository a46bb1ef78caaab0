// The portable scan level: plain C++ and the C library's own searches, for
// any processor. Wider levels use its table and its byte-wise scan for what
// their vectors leave over.

#include "scan/portable/PortableScan.h"

#include "scan/ByteScan.h"

#include <cstring>
#include <string.h> // memmem

namespace brindle {
namespace detail {
namespace portable {

namespace {

unsigned rowOf(unsigned char byte) { return ((byte >> 3) & 16) | (byte & 15); }
unsigned bitOf(unsigned char byte) { return (byte >> 4) & 7; }

bool contains(const ByteTable &table, char ch) {
  auto byte = static_cast<unsigned char>(ch);
  return (table.rows[rowOf(byte)] >> bitOf(byte)) & 1;
}

char *skipMembers(char *from, char *stop, const char *set, size_t count) {
  return scanBytewise(tableOf(set, count), from, stop, false);
}

// A lone member is sought by memchr; no table is built for it.
char *findMember(char *from, char *stop, const char *set, size_t count) {
  if (count == 0 || from == stop)
    return stop;
  if (count == 1) {
    void *hit = std::memchr(from, set[0], static_cast<size_t>(stop - from));
    return hit ? static_cast<char *>(hit) : stop;
  }
  return scanBytewise(tableOf(set, count), from, stop, true);
}

} // namespace

ByteTable tableOf(const char *members, size_t count) {
  ByteTable table{};
  // The flag is set once, so that no member waits for the one before it.
  unsigned char high = 0;
  for (size_t i = 0; i < count; ++i) {
    auto byte = static_cast<unsigned char>(members[i]);
    table.rows[rowOf(byte)] |= static_cast<uint8_t>(1u << bitOf(byte));
    high |= byte;
  }
  table.hasHigh = high >= 0x80;
  return table;
}

char *scanBytewise(const ByteTable &table, char *from, const char *stop,
                   bool member) {
  char *p = from;
  while (p < stop && contains(table, *p) != member)
    ++p;
  return p;
}

char *findBytes(char *from, const char *stop, const char *needle, size_t n) {
  return static_cast<char *>(
      memmem(from, static_cast<size_t>(stop - from), needle, n));
}

// Two memchr passes, the second only over the bytes before the first's hit.
char *findEither(char *from, const char *stop, char a, char b) {
  if (from == stop)
    return nullptr;
  size_t count = static_cast<size_t>(stop - from);
  auto *hit = static_cast<char *>(std::memchr(from, a, count));
  size_t before = hit ? static_cast<size_t>(hit - from) : count;
  auto *other = static_cast<char *>(std::memchr(from, b, before));
  return other ? other : hit;
}

size_t findEveryByte(char *from, const char *stop, char byte, char **found,
                     size_t max) {
  size_t count = 0;
  for (char *p = from; p != stop && count < max; ++p) {
    p = static_cast<char *>(
        std::memchr(p, byte, static_cast<size_t>(stop - p)));
    if (!p)
      break;
    found[count++] = p;
  }
  return count;
}

} // namespace portable

const ScanKernels portableKernels = {
    ScanLevel::Portable, portable::skipMembers, portable::findMember,
    portable::findBytes, portable::findEither,  portable::findEveryByte,
};

} // namespace detail
} // namespace brindle
