#ifndef BRINDLE_TESTS_PLAIN_REFERENCE_H
#define BRINDLE_TESTS_PLAIN_REFERENCE_H

// Plain, obviously correct versions of ZString's comparisons, scanning,
// searching, splitting, value tests and conversion, one byte at a time, for
// tests and fuzz targets to hold the fast library code against.
//
// Each function works on `length` bytes at `bytes` with the cursor `cursor`
// bytes from their start (cursor <= length), and reports what the member
// operation would give: the piece it returns (as an offset and a length from
// `bytes`, or none for the default-constructed view), the cursor afterwards
// and its count, distance or value.
//
//   plain::Outcome token = plain::getTokenExclude("key = 1", 7, 0, " ");
//   // token.piece == plain::Span{0, 3}, token.cursor == 3
//
// Standard library only, and the split limits the library names; nothing
// else here depends on the library under test.

#include "scan/SplitLimits.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace plain {

// A piece of the bytes: `length` bytes from `offset`.
struct Span {
  size_t offset = 0;
  size_t length = 0;
  bool operator==(const Span &other) const {
    return offset == other.offset && length == other.length;
  }
  bool operator!=(const Span &other) const { return !(*this == other); }
};

struct Outcome {
  std::optional<Span> piece; // none: the default-constructed view
  size_t cursor = 0;         // offset of the cursor afterwards
  long long value = 0;       // the count, distance or value returned, if any

  bool operator==(const Outcome &other) const {
    return piece == other.piece && cursor == other.cursor &&
           value == other.value;
  }
  bool operator!=(const Outcome &other) const { return !(*this == other); }
};

// True when `ch` equals one of the bytes of the C string `set` before its
// terminator, tried in order; a zero byte is never a member.
inline bool isCharacter(char ch, const char *set) {
  for (const char *p = set; *p != '\0'; ++p)
    if (*p == ch)
      return true;
  return false;
}

// The run of members of `include` from the cursor; the cursor ends after it.
inline Outcome getTokenInclude(const char *bytes, size_t length, size_t cursor,
                               const char *include) {
  size_t start = cursor;
  while (cursor < length && isCharacter(bytes[cursor], include))
    ++cursor;
  return {Span{start, cursor - start}, cursor, 0};
}

// The run of non-members of `exclude` from the cursor; the ending byte stays
// under the cursor.
inline Outcome getTokenExclude(const char *bytes, size_t length, size_t cursor,
                               const char *exclude) {
  size_t start = cursor;
  while (cursor < length && !isCharacter(bytes[cursor], exclude))
    ++cursor;
  return {Span{start, cursor - start}, cursor, 0};
}

// Blanks, LFs and TABs from the cursor; `value` is how many were skipped.
inline Outcome skipWhitespace(const char *bytes, size_t length, size_t cursor) {
  size_t start = cursor;
  while (cursor < length && (bytes[cursor] == ' ' || bytes[cursor] == '\n' ||
                             bytes[cursor] == '\t'))
    ++cursor;
  return {std::nullopt, cursor, static_cast<long long>(cursor - start)};
}

// strncmp over `positions` positions of the `aSize` bytes at `a` and the
// `bSize` bytes at `b`, where a position past either side's end reads as a
// zero byte.
inline int compareWithEndsAsZero(const char *a, size_t aSize, const char *b,
                                 size_t bSize, size_t positions) {
  for (size_t i = 0; i < positions; ++i) {
    unsigned char ca = i < aSize ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char cb = i < bSize ? static_cast<unsigned char>(b[i]) : 0;
    if (ca != cb)
      return ca < cb ? -1 : 1;
    if (ca == 0)
      return 0;
  }
  return 0;
}

// strncmp of `count` bytes at `a` and at `b`, both of which hold them.
inline int compareAsStrncmp(const char *a, const char *b, size_t count) {
  return compareWithEndsAsZero(a, count, b, count, count);
}

// True when the `length` bytes at `bytes` are exactly `value`, zero bytes
// and all.
inline bool sameBytes(const char *bytes, size_t length,
                      std::string_view value) {
  if (length != value.size())
    return false;
  for (size_t i = 0; i < length; ++i)
    if (bytes[i] != value[i])
      return false;
  return true;
}

// --- Comparison operators between two views ----------------------------------
//
// The left view is `length` bytes at `bytes`, the right `otherLength` bytes at
// `other`; both are compared as strncmp compares, each side's end reading as
// a zero byte.

// view < other: from both cursors, over the shorter of the whole lengths.
inline bool less(const char *bytes, size_t length, size_t cursor,
                 const char *other, size_t otherLength, size_t otherCursor) {
  return compareWithEndsAsZero(bytes + cursor, length - cursor,
                               other + otherCursor, otherLength - otherCursor,
                               std::min(length, otherLength)) < 0;
}

// view > other: from both starts, over the shorter length.
inline bool greater(const char *bytes, size_t length, const char *other,
                    size_t otherLength) {
  return compareWithEndsAsZero(bytes, length, other, otherLength,
                               std::min(length, otherLength)) > 0;
}

// view == other: from both starts, over the shorter length, so that a view
// equals every view it begins.
inline bool equal(const char *bytes, size_t length, const char *other,
                  size_t otherLength) {
  return compareWithEndsAsZero(bytes, length, other, otherLength,
                               std::min(length, otherLength)) == 0;
}

// view != other: from both starts, over the left view's length.
inline bool notEqual(const char *bytes, size_t length, const char *other,
                     size_t otherLength) {
  return compareWithEndsAsZero(bytes, length, other, otherLength, length) != 0;
}

// ifNext with another view: the `needleLength` bytes at `needle` against the
// bytes from the cursor, after the length test; the cursor moves past a match.
inline Outcome ifNext(const char *bytes, size_t length, size_t cursor,
                      const char *needle, size_t needleLength) {
  if (length - cursor < needleLength ||
      compareAsStrncmp(bytes + cursor, needle, needleLength) != 0)
    return {std::nullopt, cursor, 0};
  return {std::nullopt, cursor + needleLength, 1};
}

// startsWith: ifNext's test of the C string `text`, without the move.
inline bool startsWith(const char *bytes, size_t length, size_t cursor,
                       const char *text) {
  size_t width = 0;
  while (text[width] != '\0')
    ++width;
  return ifNext(bytes, length, cursor, text, width).value != 0;
}

// ifEqualsCount: the run the bytes from the cursor share with the
// `otherLength` bytes at `other`, zero bytes included; `value` is its length,
// which both cursors move past.
inline Outcome ifEqualsCount(const char *bytes, size_t length, size_t cursor,
                             const char *other, size_t otherLength) {
  size_t common = 0;
  while (cursor + common < length && common < otherLength &&
         bytes[cursor + common] == other[common])
    ++common;
  return {std::nullopt, cursor + common, static_cast<long long>(common)};
}

// find: ifNext at the entry cursor and at each later position up to and
// including the end; `value` is the distance to the first match, the cursor
// left on it. No match: 0, the cursor where it was.
inline Outcome find(const char *bytes, size_t length, size_t cursor,
                    const char *needle, size_t needleLength) {
  size_t entry = cursor;
  long long count = 0;
  while (true) {
    if (ifNext(bytes, length, cursor, needle, needleLength).value)
      return {std::nullopt, entry + static_cast<size_t>(count), count};
    ++cursor;
    ++count;
    if (cursor > length)
      return {std::nullopt, entry, 0};
  }
}

struct Sections {
  // For an empty view the one section is empty and reported at offset 0,
  // though it looks at no byte of the view.
  std::vector<Span> sections;
  size_t cursor = 0;

  bool operator==(const Sections &other) const {
    return sections == other.sections && cursor == other.cursor;
  }
  bool operator!=(const Sections &other) const { return !(*this == other); }
};

// split at the `delimiterLength` bytes at `delimiter` with at most `maxSize`
// cuts (0 means kDefaultSplitCuts, 255), scanning from the cursor; the cursor
// ends at the start.
inline Sections split(const char *bytes, size_t length, size_t cursor,
                      const char *delimiter, size_t delimiterLength,
                      size_t maxSize) {
  Sections result;
  if (length == 0) {
    result.sections.push_back(Span{0, 0});
    result.cursor = cursor;
    return result;
  }
  size_t limit = maxSize == 0 ? brindle::detail::kDefaultSplitCuts : maxSize;
  size_t d = delimiterLength;
  size_t p = cursor;
  while (p + d <= length) {
    if (limit > 0 && compareAsStrncmp(bytes + p, delimiter, d) == 0) {
      result.sections.push_back(Span{cursor, p - cursor});
      cursor = p + d;
      p = cursor;
      --limit;
    } else {
      ++p;
    }
  }
  result.sections.push_back(Span{cursor, length - cursor});
  result.cursor = 0;
  return result;
}

// goeol: the rest of the line without its line end, the cursor after the LF
// or at the end; the line is cut at the last CR its scan met.
inline Outcome goeol(const char *bytes, size_t length, size_t cursor) {
  size_t start = cursor;
  size_t lineEnd = length;
  bool crMet = false;
  while (cursor < length) {
    if (bytes[cursor] == '\r') {
      lineEnd = cursor;
      crMet = true;
      ++cursor;
      if (cursor == length)
        break;
    }
    if (bytes[cursor] == '\n') {
      if (!crMet)
        lineEnd = cursor;
      ++cursor;
      break;
    }
    ++cursor;
  }
  return {Span{start, lineEnd - start}, cursor, 0};
}

// ifCRLF: one LF, then one CR, trimmed off the view's end. `piece` is what
// is left of the whole view, the cursor is clamped into it, and `value` is 1
// when a byte went.
inline Outcome ifCRLF(const char *bytes, size_t length, size_t cursor) {
  size_t kept = length;
  if (kept > 0 && bytes[kept - 1] == '\n')
    --kept;
  if (kept > 0 && bytes[kept - 1] == '\r')
    --kept;
  return {Span{0, kept}, std::min(cursor, kept), kept != length ? 1 : 0};
}

// getContainer: the quoted or bracketed container at the cursor, delimiters
// included; none, with the cursor unmoved, without an opener, and none, with
// the cursor at the end, without the closer.
inline Outcome getContainer(const char *bytes, size_t length, size_t cursor) {
  if (cursor >= length)
    return {std::nullopt, cursor, 0};
  char opener = bytes[cursor];
  char closer;
  switch (opener) {
  case '"': closer = '"'; break;
  case '(': closer = ')'; break;
  case '[': closer = ']'; break;
  case '{': closer = '}'; break;
  default: return {std::nullopt, cursor, 0};
  }
  size_t start = cursor;
  int level = 0;
  ++cursor;
  while (cursor < length) {
    if (bytes[cursor] == closer) {
      if (level == 0) {
        ++cursor;
        return {Span{start, cursor - start}, cursor, 0};
      }
      --level;
    } else if (bytes[cursor] == opener) {
      ++level;
    }
    ++cursor;
  }
  return {std::nullopt, cursor, 0};
}

// getContainerContents: getContainer's piece without its two delimiters, the
// cursor where getContainer leaves it.
inline Outcome getContainerContents(const char *bytes, size_t length,
                                    size_t cursor) {
  Outcome container = getContainer(bytes, length, cursor);
  if (container.piece)
    container.piece =
        Span{container.piece->offset + 1, container.piece->length - 2};
  return container;
}

// trimEnd: blanks, TABs, CRs and LFs trimmed off the view's end. `piece` is
// what is left of the whole view, and the cursor is clamped into it.
inline Outcome trimEnd(const char *bytes, size_t length, size_t cursor) {
  size_t kept = length;
  while (kept > 0 && (bytes[kept - 1] == ' ' || bytes[kept - 1] == '\t' ||
                      bytes[kept - 1] == '\r' || bytes[kept - 1] == '\n'))
    --kept;
  return {Span{0, kept}, std::min(cursor, kept), 0};
}

// ifInteger: an optional sign and decimal digits at the cursor, read by
// std::from_chars, which takes no '+' of its own. `piece` is the sign and
// digits and `value` their number; none, the cursor unmoved, without digits
// or when the number does not fit an int64_t.
inline Outcome ifInteger(const char *bytes, size_t length, size_t cursor) {
  const char *from = bytes + cursor;
  const char *stop = bytes + length;
  if (from != stop && *from == '+' && (from + 1 == stop || from[1] != '-'))
    ++from;
  std::int64_t value = 0;
  std::from_chars_result read = std::from_chars(from, stop, value);
  if (read.ec != std::errc())
    return {std::nullopt, cursor, 0};
  size_t end = static_cast<size_t>(read.ptr - bytes);
  return {Span{cursor, end - cursor}, end, value};
}

// --- Whole-view value tests and conversion ----------------------------------

// c_str: the whole view as strncpy copies it, and the terminator: `length`
// + 1 bytes, all zero from the first zero byte on.
inline std::string cStr(const char *bytes, size_t length) {
  std::string copy(length + 1, '\0');
  for (size_t i = 0; i < length && bytes[i] != '\0'; ++i)
    copy[i] = bytes[i];
  return copy;
}

// equals with another view: the whole view against the other's unparsed
// length, then strncmp of that many bytes from both starts.
inline bool equals(const char *bytes, size_t length, const char *other,
                   size_t otherUnparsedLength) {
  return otherUnparsedLength == length &&
         compareAsStrncmp(bytes, other, length) == 0;
}

// boolValue: false only for "false", "0" and the empty view.
inline bool boolValue(const char *bytes, size_t length) {
  return !(sameBytes(bytes, length, "") || sameBytes(bytes, length, "false") ||
           sameBytes(bytes, length, "0"));
}

// The whole view read by `std::istringstream >> Int` in the current global
// locale; 0 when the extraction leaves it so.
template <class Int> Int extracted(const char *bytes, size_t length) {
  std::istringstream stream(length ? std::string(bytes, length)
                                   : std::string());
  Int value = 0;
  stream >> value;
  return value;
}

// asInteger: the extraction into an int.
inline int asInteger(const char *bytes, size_t length) {
  return extracted<int>(bytes, length);
}

inline int asInteger(std::string_view bytes) {
  return asInteger(bytes.data(), bytes.size());
}

// asInteger64: the extraction into an int64_t.
inline std::int64_t asInteger64(const char *bytes, size_t length) {
  return extracted<std::int64_t>(bytes, length);
}

inline std::int64_t asInteger64(std::string_view bytes) {
  return asInteger64(bytes.data(), bytes.size());
}

} // namespace plain

#endif
