#ifndef BRINDLE_FUZZ_FUZZINPUT_H
#define BRINDLE_FUZZ_FUZZINPUT_H

// FuzzInput: the fuzzer's bytes read front to back as a small program.
//
//   FuzzInput in(data, size);
//   std::string text = in.takeText();   // a length byte, then that many bytes
//   while (!in.empty())
//     switch (in.takeByte() % kOperations) { ... in.takeInt() ... }
//
// Every take succeeds: past the end of the input it yields zero bytes, so a
// program cut short still runs to its end.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

class FuzzInput {
public:
  FuzzInput(const uint8_t *data, size_t size) : next(data), left(size) {}

  bool empty() const { return left == 0; }

  uint8_t takeByte() {
    if (left == 0)
      return 0;
    --left;
    return *next++;
  }

  // A small signed count, -128..127, or one of the int bounds: arguments
  // near a view's size and arguments far outside it are both common.
  int takeInt() {
    auto byte = static_cast<int8_t>(takeByte());
    if (byte == INT8_MIN)
      return takeByte() % 2 ? INT_MAX : INT_MIN;
    return byte;
  }

  // Up to `count` bytes, fewer when the input ends first.
  std::string takeBytes(size_t count) {
    size_t taken = count < left ? count : left;
    std::string bytes(reinterpret_cast<const char *>(next), taken);
    next += taken;
    left -= taken;
    return bytes;
  }

  // A length byte, then that many bytes.
  std::string takeText() { return takeBytes(takeByte()); }

  // Two length bytes (little-endian), then that many bytes.
  std::string takeLongText() {
    size_t count = takeByte();
    count |= static_cast<size_t>(takeByte()) << 8;
    return takeBytes(count);
  }

private:
  const uint8_t *next;
  size_t left;
};

#endif
