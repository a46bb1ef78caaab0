// A line walk with key comparisons, as a reader of "Key:\tvalue" status
// blocks writes it: lines, a key up to ':', the key compared with literals
// in each of the ways a user would, the value's bytes looked at. The chain
// of keys is as long as a real reader's, which puts the loop over the
// inliner's budget: that is where a comparison left to the budget turns
// into an out-of-line copy that measures its literal on every call.

#include <brindle/ZString.h>

#include <cstddef>

using brindle::ZString;

namespace codegen {

struct LineCounts {
  size_t blocks = 0;
  size_t malformed = 0;
  size_t identity = 0;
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
    size_t bytes = value.getLength();
    if (key.equals("Name") || key.equals("Umask") || key.equals("State") ||
        key.equals("Tgid") || key.equals("Ngid") || key.equals("Pid") ||
        key.equals("PPid") || key.equals("TracerPid") || key.equals("Uid") ||
        key.equals("Gid") || key.equals("FDSize") || key.equals("Groups"))
      counts.identity += bytes;
    else if (key.equals("VmPeak") || key.equals("VmSize") ||
             key.equals("VmLck") || key.equals("VmPin") ||
             key.equals("VmHWM") || key.equals("VmRSS") ||
             key.equals("RssAnon") || key.equals("RssFile") ||
             key.equals("VmData") || key.equals("VmStk") ||
             key.equals("VmExe") || key.equals("VmLib") ||
             key.equals("VmPTE") || key == "VmSwap")
      counts.memory += bytes;
    else if (!(key != "Threads"))
      counts.threads += bytes;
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
