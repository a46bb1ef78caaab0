// A nested-block walk in one pass, as a reader of a `name { key value; }`
// configuration writes it: words, quoted strings taken whole, comments to
// the end of the line, the depth followed by the braces, and the view of
// the current block's name kept in a copy and reassigned.

#include <brindle/ZString.h>

#include <cstddef>

using brindle::ZString;

namespace codegen {

struct BlockCounts {
  size_t blocks = 0;
  size_t deepest = 0;
  size_t keys = 0;
  size_t strings = 0;
  size_t comments = 0;
  size_t servers = 0;
  size_t nameBytes = 0;
};

BlockCounts nestedBlocks(ZString &config) {
  BlockCounts counts;
  size_t depth = 0;
  ZString lastWord;
  ZString blockName;
  while (!config.eod()) {
    config.skipWhitespace();
    char next = config.charAt(0);
    if (next == '#') {
      config.goeol();
      ++counts.comments;
    } else if (config.ifNext("{")) {
      ++counts.blocks;
      if (++depth > counts.deepest)
        counts.deepest = depth;
      blockName = lastWord;
      if (blockName == "server")
        ++counts.servers;
      counts.nameBytes += blockName.getLength();
    } else if (config.ifNext("}")) {
      if (depth > 0)
        --depth;
    } else if (config.ifNext(";")) {
      ++counts.keys;
    } else if (next == '"') {
      ZString quoted = config.getContainer();
      ++counts.strings;
      if (quoted.getLength() == 0)
        break;
    } else {
      ZString word = config.getTokenExclude(" \t\n;{}\"#");
      if (word.getLength() == 0)
        config.nextChar();
      else
        lastWord = ZString(word);
    }
  }
  return counts;
}

} // namespace codegen
