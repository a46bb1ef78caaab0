#ifndef BRINDLE_TESTS_REFERENCE_SWEEP_H
#define BRINDLE_TESTS_REFERENCE_SWEEP_H

// What the GoogleTest sweeps of ZString against PlainReference.h share: the
// lengths and cursors worth trying, the harness that runs a member operation
// and its plain version from each of those cursors over guarded bytes, and
// the needles drawn from a text.
//
//   expectSameFromEachCursor(text, "goeol",
//       [](ZString &view) { return observed(view, view.goeol()); },
//       plain::goeol);

#include "GuardedBytes.h"
#include "LibraryOutcome.h"
#include "PlainReference.h"
#include "PrintableBytes.h"
#include "RandomText.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace plain {

inline void PrintTo(const Span &span, std::ostream *os) {
  *os << "{offset " << span.offset << ", length " << span.length << "}";
}

inline void PrintTo(const Outcome &outcome, std::ostream *os) {
  *os << "piece ";
  if (outcome.piece)
    PrintTo(*outcome.piece, os);
  else
    *os << "none";
  *os << ", cursor " << outcome.cursor << ", value " << outcome.value;
}

inline void PrintTo(const Sections &split, std::ostream *os) {
  *os << split.sections.size() << " sections";
  for (const Span &span : split.sections) {
    *os << " ";
    PrintTo(span, os);
  }
  *os << ", cursor " << split.cursor;
}

} // namespace plain

using Random = std::mt19937;

// Lengths up to `longest`, one in four short, so that both the byte-wise
// tail and the vector loops are reached.
inline size_t randomLength(Random &random, size_t longest) {
  return below(random, 4) == 0 ? below(random, 40) : below(random, longest + 1);
}

// The cursors worth trying on n bytes: every one on short texts; on longer
// ones the first and last 33, which start vectors of 16 and 32 bytes at
// every alignment near both ends, and the middle.
inline std::vector<size_t> cursorsFor(size_t n) {
  std::vector<size_t> cursors;
  for (size_t cursor = 0; cursor <= n; ++cursor)
    if (n <= 80 || cursor <= 33 || cursor + 33 >= n || cursor == n / 2)
      cursors.push_back(cursor);
  return cursors;
}

using LibraryCall = std::function<plain::Outcome(brindle::ZString &view)>;
using ReferenceCall = std::function<plain::Outcome(
    const char *bytes, size_t length, size_t cursor)>;

// Runs both on a guarded copy of `text` from every cursor of cursorsFor.
inline void expectSameFromEachCursor(const std::string &text,
                                     const std::string &what,
                                     const LibraryCall &library,
                                     const ReferenceCall &reference) {
  GuardedBytes bytes(text);
  for (size_t cursor : cursorsFor(text.size())) {
    brindle::ZString view = bytes.view();
    view.setCursor(view.getData() + cursor);
    plain::Outcome got = library(view);
    plain::Outcome want = reference(bytes.data(), bytes.size(), cursor);
    ASSERT_EQ(want, got) << what << " over \"" << printable(text)
                         << "\" from cursor " << cursor;
  }
}

// A needle taken from the text: found as it is, or changed in one byte, or
// holding a zero byte, or running past the text's end.
inline std::string needleFrom(Random &random, const std::string &text) {
  size_t start = below(random, text.size() + 1);
  size_t width = below(random, std::min<size_t>(text.size() - start, 40) + 1);
  std::string needle = text.substr(start, width);
  switch (below(random, 5)) {
  case 0:
    if (!needle.empty())
      needle[below(random, needle.size())] ^= 1;
    break;
  case 1: needle.insert(below(random, needle.size() + 1), 1, '\0'); break;
  case 2: needle = text.substr(start) + "a"; break;
  default: break;
  }
  return needle;
}

#endif
