#include <brindle/ZString.h>

#include "scan/ByteScan.h"
#include "scan/Split.h"
#include <brindle/Exception.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

namespace brindle {

namespace {

// strncmp over `count` positions of `a` and `b`; a side that ends before
// `count` reads as a zero byte there, so nothing past either end is read.
int compareBounded(const char *a, size_t aLength, const char *b, size_t bLength,
                   size_t count) {
  size_t common = std::min({count, aLength, bLength});
  for (size_t i = 0; i < common; ++i) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb)
      return ca - cb;
    if (ca == 0)
      return 0; // a zero byte held by both ends the comparison
  }
  if (common == count)
    return 0;
  // One side has ended: it counts as a zero byte at this position.
  int ca = common < aLength ? static_cast<unsigned char>(a[common]) : 0;
  int cb = common < bLength ? static_cast<unsigned char>(b[common]) : 0;
  return ca - cb;
}

// Makes room for `extra` more sections at once, at least doubling the list,
// so that a split with the default limit grows the list at most once, and a
// longer one copies no section more often than the list doubles.
void reserveMore(std::vector<ZString> &list, size_t extra) {
  size_t needed = list.size() + extra;
  if (needed > list.capacity())
    list.reserve(std::max(needed, 2 * list.capacity()));
}

// Appends to `sections` the sections of [from, stop) cut at `delimiter`, at
// most `cuts` times, the cuts sought in batches.
void appendSections(std::vector<ZString> &sections, char *from, char *stop,
                    const detail::scan::Needle &delimiter, size_t cuts) {
  size_t width = delimiter.getWidth();
  detail::scan::findCuts(
      from, stop, delimiter, cuts, [&](char *const *hits, size_t found) {
        // this batch and the last section
        reserveMore(sections, found + 1);
        for (size_t i = 0; i < found; ++i) {
          sections.emplace_back(from, static_cast<size_t>(hits[i] - from));
          from = hits[i] + width;
        }
      });
  sections.emplace_back(from, static_cast<size_t>(stop - from));
}

// Drops the sections from `first` to the end of the list.
void dropFrom(std::vector<ZString> &sections, const ZString *first) {
  sections.erase(sections.begin() + (first - sections.data()), sections.end());
}

bool pointerBefore(const char *a, const char *b) {
  return std::less<const char *>()(a, b);
}

// Where a cursor goes when its view's end moves to `end`: a cursor past the
// new end moves to it.
char *clampedToEnd(char *cursor, char *end) {
  return pointerBefore(end, cursor) ? end : cursor;
}

// The bytes trimEnd() drops.
bool isTrailingSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// Where a line of goeol's that holds a CR ends: its first CR is at
// `firstCr`, and its LF, or the end of the view, at `lineEnd`. The line is
// cut at the last CR the byte-wise scan meets before the LF. A CR right after
// a met CR is passed over untested, so in the final run of CRs only those at
// even offsets from the run's start are met.
char *cutAtMetCr(char *firstCr, char *lineEnd) {
  char *lastCr = detail::scan::findLastByte(firstCr, lineEnd, '\r');
  char *runStart = lastCr;
  while (runStart > firstCr && runStart[-1] == '\r')
    --runStart;
  return runStart + ((lastCr - runStart) & ~ptrdiff_t(1));
}

} // namespace

// --- Construction, copying and destruction -----------------------------------

ZString::ZString(const char *data) : ZString(data, std::strlen(data)) {}

ZString::ZString(unsigned char *data, size_t length)
    : ZString(reinterpret_cast<char *>(data), length) {}

ZString::ZString(const unsigned char *data, size_t length)
    : ZString(reinterpret_cast<const char *>(data), length) {}

ZString::ZString(std::string &data) : ZString(data.c_str(), data.length()) {}

// Copies before it frees, which is safe for itself and its own sections.
std::vector<char *> *
ZString::assignOwned(std::vector<ZString> *sections, std::vector<char *> *stack,
                     const ZString *first, size_t count,
                     const std::vector<char *> *sourceStack) {
  bool savedCursors = sourceStack && !sourceStack->empty();
  if (count == 0 && !savedCursors) {
    // The usual case, a plain source: this view's storage is kept for reuse.
    sections->clear();
    if (stack)
      stack->clear();
    return stack;
  }
  std::vector<ZString> newList(first, first + count);
  std::unique_ptr<std::vector<char *>> newStack;
  if (savedCursors)
    newStack = std::make_unique<std::vector<char *>>(*sourceStack);
  sections->swap(newList);
  delete stack;
  return newStack.release();
}

void ZString::release(char *cdata, std::vector<char *> *stack,
                      std::vector<ZString> *sections) noexcept {
  std::free(cdata);
  delete stack;
  sections->~vector();
}

// --- Whole-view operations ---------------------------------------------------

void ZString::trimEnd() {
  while (length > 0 && isTrailingSpace(data[length - 1]))
    --length;
  cursor = clampedToEnd(cursor, end());
}

void ZString::setZString(ZString zstring) {
  data = zstring.getData();
  length = zstring.getLength();
  cursor = data;
}

ZString ZString::substring(int start) const {
  if (start < 0 || static_cast<size_t>(start) >= length)
    return ZString();
  return ZString(data + start, length - static_cast<size_t>(start));
}

ZString ZString::substring(int start, int len) const {
  if (start < 0 || len < 0 || static_cast<size_t>(start) >= length)
    return ZString();
  size_t available = length - static_cast<size_t>(start);
  return ZString(data + start, std::min(static_cast<size_t>(len), available));
}

std::string ZString::str() const {
  return length ? std::string(data, length) : "";
}

std::string ZString::str(int len) const {
  size_t count = std::min(static_cast<size_t>(std::max(len, 0)), length);
  return count ? std::string(data, count) : "";
}

char *ZString::c_str() {
  std::free(cdata);
  cdata = static_cast<char *>(std::malloc(length + 1));
  if (!cdata)
    throw std::bad_alloc();
  // As strncpy: from the first zero byte on, the copy is all zero.
  size_t copied = length ? strnlen(data, length) : 0;
  if (copied)
    std::memcpy(cdata, data, copied);
  std::memset(cdata + copied, 0, length + 1 - copied);
  return cdata;
}

// --- Comparison --------------------------------------------------------------

bool ZString::operator<(const ZString &valuex) const {
  size_t count = std::min(length, valuex.length);
  size_t mine = length - static_cast<size_t>(cursor - data);
  size_t theirs =
      valuex.length - static_cast<size_t>(valuex.cursor - valuex.data);
  return compareBounded(cursor, mine, valuex.cursor, theirs, count) < 0;
}

bool ZString::operator>(const ZString &valuex) const {
  size_t count = std::min(length, valuex.length);
  return compareBounded(data, length, valuex.data, valuex.length, count) > 0;
}

bool ZString::operator==(const ZString &valuex) const {
  size_t count = std::min(length, valuex.length);
  return compareBounded(data, length, valuex.data, valuex.length, count) == 0;
}

bool ZString::operator!=(const ZString &valuex) const {
  return compareBounded(data, length, valuex.data, valuex.length, length) != 0;
}

// --- Splitting ---------------------------------------------------------------

// Inline in split(), so that the short split pays for one call, not two.
__attribute__((always_inline)) inline char *
ZString::splitOverOldSections(std::vector<ZString> &sections, char *from,
                              char *stop, char byte, size_t &cuts) {
  // A section that owns nothing is all in these three fields.
  auto aim = [](ZString &section, char *start, const char *sectionEnd) {
    section.data = start;
    section.cursor = start;
    section.length = static_cast<size_t>(sectionEnd - start);
  };
  ZString *const first = sections.data();
  ZString *const oldEnd = first + sections.size();
  ZString *const lastCut = first + std::min(sections.size(), cuts);
  ZString *next = first;
  char *rest = from;
  detail::scan::forEachByte(from, stop, byte, [&](char *hit) {
    if (next == lastCut || next->ownsStorage())
      return false;
    aim(*next++, rest, hit);
    rest = hit + 1;
    return true;
  });
  cuts -= static_cast<size_t>(next - first);
  bool lastFits = next != oldEnd && !next->ownsStorage();
  if (lastFits)
    aim(*next++, rest, stop);
  if (next != oldEnd)
    dropFrom(sections, next);
  return lastFits ? nullptr : rest;
}

std::vector<ZString> &ZString::split(const ZString &delimiter, size_t maxSize) {
  // Read the delimiter first: it may be one of the sections replaced below.
  size_t width = delimiter.getLength();
  const char *needle = delimiter.getData();
  if (length == 0) {
    list.clear();
    list.emplace_back("");
    return list;
  }
  size_t cuts = maxSize == 0 ? detail::kDefaultSplitCuts : maxSize;
  char *stop = end();
  // Bytes before the cursor belong to no section.
  char *rest = cursor;
  if (width == 1 &&
      static_cast<size_t>(stop - rest) <= detail::kShortSplitBytes) {
    rest = splitOverOldSections(list, rest, stop, *needle, cuts);
  } else {
    list.clear();
  }
  if (rest)
    appendSections(list, rest, stop, detail::scan::Needle(needle, width), cuts);
  cursor = data;
  return list;
}

std::vector<ZString> &ZString::split(std::string delimiter, size_t maxSize) {
  return split(ZString(delimiter.c_str(), delimiter.size()), maxSize);
}

std::vector<ZString> &ZString::split(const char *delimiter, size_t maxSize) {
  return split(ZString(delimiter), maxSize);
}

// --- Cursor movement ---------------------------------------------------------

int ZString::incrementCursor(int length) {
  ptrdiff_t step = length;
  step = std::min(step, end() - cursor);
  step = std::max(step, data - cursor);
  cursor += step;
  return static_cast<int>(step);
}

void ZString::setCursor(char *cursor) {
  if (pointerBefore(cursor, data) || pointerBefore(end(), cursor))
    throw Exception("Cursor out of range on setCursor.");
  this->cursor = cursor;
}

void ZString::push() {
  if (!stack)
    stack = new std::vector<char *>;
  stack->push_back(cursor);
}

void ZString::pop() {
  if (!stack || stack->empty())
    return;
  char *saved = stack->back();
  stack->pop_back();
  // A saved cursor may lie outside a view re-aimed or trimmed since.
  if (pointerBefore(saved, data))
    saved = data;
  cursor = clampedToEnd(saved, end());
}

// --- Tokens and scans --------------------------------------------------------

char *ZString::skipMembers(char *from, char *stop, const char *set,
                           size_t count) {
  return detail::scan::skipMembers(from, stop, set, count);
}

char *ZString::findMember(char *from, char *stop, const char *set,
                          size_t count) {
  return detail::scan::findMember(from, stop, set, count);
}

char *ZString::skipWhitespaceRun(char *from, char *stop) {
  return detail::scan::skipMembers(from, stop, kWhitespace,
                                   sizeof kWhitespace - 1);
}

ZString ZString::getTokenExclude(std::string exclude) {
  return getTokenExclude(exclude.c_str());
}

bool ZString::ifNext(const ZString &value) {
  size_t width = value.getLength();
  if (getLength() < width ||
      compareBounded(cursor, width, value.cursor, width, width) != 0)
    return false;
  cursor += width;
  return true;
}

int ZString::ifEqualsCount(ZString &comparator) {
  size_t common = std::min(getLength(), comparator.getLength());
  auto mismatch = std::mismatch(cursor, cursor + common, comparator.cursor);
  int count = static_cast<int>(mismatch.first - cursor);
  cursor = mismatch.first;
  comparator.cursor = mismatch.second;
  return count;
}

int ZString::find(ZString comparator) {
  char *hit = detail::scan::Needle(comparator.cursor, comparator.getLength())
                  .findIn(cursor, end());
  if (!hit)
    return 0;
  int distance = static_cast<int>(hit - cursor);
  cursor = hit;
  return distance;
}

char *ZString::lineEndOrCr(char *from, char *stop) {
  // Every LF is tested, so the first one ends the line; a CR before it only
  // moves the line's end.
  return detail::scan::findLineBreak(from, stop);
}

ZString::PieceEnd ZString::lineAfterCr(char *first, char *stop) {
  if (!first)
    return {stop, stop};
  char *lf = detail::scan::findByte(first, stop, '\n');
  return {cutAtMetCr(first, lf ? lf : stop), lf ? lf + 1 : stop};
}

bool ZString::ifCRLF() {
  size_t before = length;
  if (length > 0 && data[length - 1] == '\n')
    --length;
  if (length > 0 && data[length - 1] == '\r')
    --length;
  cursor = clampedToEnd(cursor, end());
  return length != before;
}

ZString::PieceEnd ZString::containerAt(char *from, char *stop) {
  if (from == stop)
    return {nullptr, from};
  char opener = *from;
  char closer;
  switch (opener) {
  case '"': closer = '"'; break;
  case '(': closer = ')'; break;
  case '[': closer = ']'; break;
  case '{': closer = '}'; break;
  default: return {nullptr, from};
  }
  size_t level = 0;
  // Only the opening and closing bytes matter. The closing test comes first,
  // so a quote never nests.
  for (char *p = from + 1;;) {
    char *hit = detail::scan::findEither(p, stop, closer, opener);
    if (!hit)
      return {nullptr, stop};
    p = hit + 1;
    if (*hit != closer)
      ++level;
    else if (level-- == 0)
      return {p, p};
  }
}

bool ZString::isCharacter(char ch, const char *string) {
  return ch != '\0' && std::strchr(string, ch) != nullptr;
}

// --- Value tests and conversion ----------------------------------------------

bool ZString::equals(const ZString &zstring) const {
  return zstring.getLength() == length &&
         compareBounded(data, length, zstring.data, length, length) == 0;
}

bool ZString::boolValue() const {
  return !(equals("false") || equals("0") || equals(""));
}

// --- Comparison with a C string or std::string on either side ---------------

bool operator==(const ZString &zstring, const std::string &string) {
  return zstring == ZString(string.data(), string.size());
}

bool operator!=(const ZString &zstring, const std::string &string) {
  return zstring != ZString(string.data(), string.size());
}

bool operator==(const std::string &string, const ZString &zstring) {
  return zstring == string;
}

bool operator!=(const std::string &string, const ZString &zstring) {
  return !(string == zstring);
}

// --- Stream operators --------------------------------------------------------

std::ostream &operator<<(std::ostream &os, const ZString &zstring) {
  if (zstring.length)
    os.write(zstring.data, static_cast<std::streamsize>(zstring.length));
  return os;
}

std::ostream &operator<<(std::ostream &os, const std::string &string) {
  return os.write(string.data(), static_cast<std::streamsize>(string.size()));
}

std::ostream &operator+(std::ostream &os, const ZString &zstring) {
  return os << zstring;
}

std::ostream &operator+(std::ostream &os, const char *value) {
  return std::operator<<(os, value);
}

} // namespace brindle
