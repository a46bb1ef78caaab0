// A line walk with key comparisons, as a reader of "Key:\tvalue" status
// blocks writes it: lines, a key up to ':', the key compared with literals
// in each of the ways a user would, the value's bytes looked at.

#include <brindle/ZString.h>

#include <cstddef>

using brindle::ZString;

namespace codegen {

struct LineCounts {
  size_t blocks = 0;
  size_t malformed = 0;
  size_t memory = 0;
  size_t threads = 0;
  size_t signals = 0;
  size_t others = 0;
  size_t firstBytes = 0;
  size_t parsedBytes = 0;
};

LineCounts lineWalk(ZString &text) {
  LineCounts counts;
  while (!text.eod()) {
    ZString line = text.goeol();
    if (line.getLength() == 0) {
      ++counts.blocks;
      continue;
    }
    ZString key = line.getTokenExclude(":");
    if (!line.ifNext(":")) {
      ++counts.malformed;
      continue;
    }
    line.skipWhitespace();
    ZString value = line.unparsed();
    if (key.equals("VmRSS") || key == "VmSize")
      counts.memory += value.getLength();
    else if (!(key != "Threads"))
      counts.threads += value.getLength();
    else if (key.startsWith("Sig") || key.startsWith("ShdPnd"))
      ++counts.signals;
    else
      ++counts.others;
    counts.firstBytes += static_cast<unsigned char>(value.charAt(0));
    counts.parsedBytes += line.parsed().getLength();
  }
  return counts;
}

} // namespace codegen
