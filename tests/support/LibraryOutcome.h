#ifndef BRINDLE_TESTS_LIBRARY_OUTCOME_H
#define BRINDLE_TESTS_LIBRARY_OUTCOME_H

// What a ZString member operation left, in the terms of PlainReference.h, so
// that the library's result compares with the plain version's as a whole:
//
//   ZString token = view.getTokenInclude("0123456789");
//   observed(view, token) == plain::getTokenInclude(bytes, n, cursor, digits)
//
// Pieces and sections are located by their offset from the view's data; a
// piece that lies elsewhere gets an offset that matches no plain result.

#include "PlainReference.h"
#include <brindle/ZString.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// How far `p` lies after `from`, computed on addresses, since a faulty piece
// may point outside the view.
inline size_t offsetFrom(const char *from, const char *p) {
  return static_cast<size_t>(reinterpret_cast<uintptr_t>(p) -
                             reinterpret_cast<uintptr_t>(from));
}

// The piece an operation returned (none for the default-constructed view),
// the view's cursor afterwards and the operation's value.
inline plain::Outcome observed(const brindle::ZString &view,
                               const brindle::ZString &piece,
                               long long value = 0) {
  plain::Outcome outcome;
  if (piece.getData() != nullptr)
    outcome.piece = plain::Span{offsetFrom(view.getData(), piece.getData()),
                                piece.getLength()};
  outcome.cursor = offsetFrom(view.getData(), view.getCursor());
  outcome.value = value;
  return outcome;
}

// What ifInteger did from the view's cursor, in the terms of
// plain::ifInteger: the sign and digits it read as the piece (none when it
// gave false), the cursor afterwards and the number. A false result that
// wrote `value` anyway shows as the value 1.
inline plain::Outcome observedIfInteger(brindle::ZString &view) {
  const std::int64_t untouched = 0x5eed;
  std::int64_t value = untouched;
  const char *start = view.getCursor();
  if (!view.ifInteger(value))
    return observed(view, brindle::ZString(), value != untouched);
  return observed(view,
                  brindle::ZString(start, offsetFrom(start, view.getCursor())),
                  value);
}

// The sections a split left in `list` and the view's cursor afterwards. The
// one section of an empty view looks at no byte of it, and is reported at
// offset 0 as the plain version reports it.
inline plain::Sections
observedSplit(const brindle::ZString &view,
              const std::vector<brindle::ZString> &list) {
  const bool emptyView = std::string_view(view).empty();
  plain::Sections split;
  for (const brindle::ZString &section : list)
    split.sections.push_back(plain::Span{
        emptyView ? 0 : offsetFrom(view.getData(), section.getData()),
        section.getLength()});
  split.cursor = offsetFrom(view.getData(), view.getCursor());
  return split;
}

#endif
