#ifndef BRINDLE_ZSTRING_H
#define BRINDLE_ZSTRING_H

/// @file
/// ZString: a view onto bytes that somebody else owns, with a parsing cursor.
///
/// A view takes text apart without copying it. Every piece it hands out
/// (sections, tokens, lines, containers, substrings) is another view into the
/// same bytes:
///
///   char line[] = "root:x:0:0:root:/root:/bin/bash";
///   brindle::ZString record(line);
///   auto &fields = record.split(":", 0);   // 7 sections
///   fields[0].str();                       // "root"
///   fields[6].str();                       // "/bin/bash"
///
///   brindle::ZString text("key = (a (b) c) tail");
///   text.getTokenExclude(" ");             // "key", cursor on the blank
///   text.skipWhitespace();                 // 1
///   text.ifNext("=");                      // true, cursor after '='
///   text.skipWhitespace();                 // 1
///   text.getContainer();                   // "(a (b) c)"
///   text.unparsed();                       // " tail"
///
/// Lifetime: a view never owns the bytes it looks at. Whoever provides them
/// keeps them alive and unchanged while the view and every view taken from it
/// are in use. A view owns only its zero-terminated copy (c_str()), its list of
/// sections and its stack of saved cursors.
///
/// Lengths: the field `length` counts the whole view from `data`; getLength()
/// counts only the unparsed part, from the cursor to the end. No operation
/// reads outside the view, whatever its arguments.

#include <brindle/brindle_export.h>

#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <stack>
#include <string>
#include <vector>

namespace brindle {

class BRINDLE_EXPORT ZString {
public:
  // --- Construction, copying and destruction ---------------------------------
  // None of these touches the heap or copies the viewed bytes.

  /// The empty view: null data, length 0. Returned when nothing is found.
  ZString();
  /// A view of the C string up to (not including) its terminator; not null.
  ZString(const char *data);
  /// Views of `length` bytes from `data`; the bytes need no terminator.
  ZString(char *data, size_t length)
      : data(data), cursor(data), length(length), cdata(nullptr) {}
  ZString(unsigned char *data, size_t length);
  ZString(const char *data, size_t length);
  ZString(const unsigned char *data, size_t length);
  /// A view of the string's own buffer: valid while the string lives unchanged.
  ZString(std::string &data);
  /// Copies the bytes' extent and the cursor position; the copy starts with no
  /// terminated copy, no sections and no saved cursors.
  ZString(const ZString &zstring)
      : data(zstring.data), cursor(zstring.cursor), length(zstring.length),
        cdata(nullptr) {}
  /// Copies extent, cursor, sections and saved cursors; never the terminated
  /// copy, which stays with the view that made it.
  ZString &operator=(const ZString &zstring);
  ~ZString() {
    if (cdata)
      std::free(cdata);
  }

  // --- Access ----------------------------------------------------------------

  char *getData() { return data; }
  char *getCursor() { return cursor; }
  /// Bytes from the cursor to the end (not the whole length); 0 at the end.
  size_t getLength() { return length - static_cast<size_t>(cursor - data); }

  // --- Whole-view operations -------------------------------------------------

  /// Puts the cursor back to the start; sections and saved cursors stay.
  void reset() { cursor = data; }
  /// The bytes before the cursor, as a new view.
  ZString parsed();
  /// The bytes from the cursor to the end, as a new view.
  ZString unparsed();
  /// Re-aims this view at the argument's data with the argument's getLength()
  /// bytes, cursor at the start. Terminated copy, sections and stack stay.
  void setZString(ZString zstring);
  /// From `start` bytes after `data` to the end. A start that is negative or at
  /// or past the end gives the empty view ZString().
  ZString substring(int start);
  /// At most `len` bytes from `data + start`. A negative start or len, or a
  /// start at or past the end, gives the empty view ZString().
  ZString substring(int start, int len);
  /// A copy of all `length` bytes from `data`, zero bytes included.
  std::string str();
  /// A copy of the first `len` bytes, `len` clamped into 0..length.
  std::string str(int len);
  /// A zero-terminated copy of the whole view, copied as strncpy copies: from
  /// the first zero byte on, the rest is zero. The copy belongs to the view and
  /// stays valid until the next c_str() call on this view (which frees it) or
  /// the view's destruction. Throws std::bad_alloc when memory runs out.
  char *c_str();

  // --- Comparison ------------------------------------------------------------
  // Each compares bytes as strncmp does: unsigned, and a zero byte held by
  // both sides ends the comparison as equal. Where the count runs past the
  // end of a view, that end counts as a zero byte; nothing past it is read.

  /// From both cursors, over the smaller of the two whole lengths.
  bool operator<(const ZString &valuex) const;
  /// From both starts, over the smaller of the two whole lengths.
  bool operator>(const ZString &valuex) const;
  /// From both starts, over the smaller of the two whole lengths: an empty view
  /// equals every view, and a view equals every longer view it begins.
  bool operator==(const ZString &valuex);
  /// From both starts, over this view's length; not the negation of ==.
  bool operator!=(const ZString &valuex) const;
  /// True when the lengths differ, else when the bytes differ.
  bool operator!=(const char *valuex) const;

  // --- Splitting -------------------------------------------------------------

  /// Replaces the list of sections with this view cut at the delimiter's first
  /// getLength() bytes (compared as strncmp does), from the cursor on, with at
  /// most `maxSize` cuts (0 means 255). Leaves the cursor at `data`. An empty
  /// view yields one empty section. One pass over the view.
  std::vector<ZString> &split(ZString &delimiter, size_t maxSize);
  /// The same with the bytes of a standard string as the delimiter.
  std::vector<ZString> &split(std::string delimiter, size_t maxSize);
  /// The sections of the last split; valid until the next split, an assignment
  /// to this view or its destruction.
  std::vector<ZString> &getList() { return list; }
  /// Section `index` of the last split; the index must be below the count.
  ZString &operator[](int index) { return list[static_cast<size_t>(index)]; }

  // --- Cursor movement -------------------------------------------------------

  /// Moves the cursor by a signed count, stopping at either end of the view;
  /// returns the distance actually moved (negative when moved back).
  int incrementCursor(int length);
  /// One byte forward, unless at the end.
  void nextChar() {
    if (!eod())
      ++cursor;
  }
  /// True when the cursor stands at the end of the view.
  bool eod() { return cursor >= end(); }
  /// The byte at the cursor plus `index`; '\0' when that lies outside the view.
  char charAt(int index);
  /// Sets the cursor anywhere from `data` to the end of the view, both
  /// included; throws Exception "Cursor out of range on setCursor." otherwise
  /// and leaves the cursor as it was.
  void setCursor(char *cursor);
  /// Saves the cursor on the stack of saved cursors.
  void push();
  /// Restores the last saved cursor, clamped into the view; nothing happens
  /// when no cursor is saved.
  void pop();

  // --- Tokens and scans ------------------------------------------------------
  // Pieces of length 0 start at the cursor; "nothing found" is ZString().

  /// The run of bytes from the cursor that are members of `include`; the
  /// cursor ends after it. A zero byte is never a member.
  ZString getTokenInclude(const char *include);
  /// The run of bytes from the cursor up to the first member of `exclude`,
  /// which stays under the cursor; without one, the rest of the view.
  ZString getTokenExclude(const char *exclude);
  /// The same with the string's bytes before its first zero byte as the set.
  ZString getTokenExclude(std::string exclude);
  /// Skips blanks, LFs and TABs (not CR); returns how many.
  int skipWhitespace();
  /// True, and the cursor moves past it, when the unparsed part begins with
  /// `value`; false and unchanged otherwise. Never matches past the end.
  bool ifNext(const char *value);
  /// The same with the other view's unparsed part, compared as strncmp does;
  /// the other view's cursor does not move.
  bool ifNext(ZString &value);
  /// Length of the common run from both cursors; moves both cursors past it.
  int ifEqualsCount(ZString &comparator);
  /// Distance from the cursor to the first occurrence of the comparator's
  /// unparsed part, cursor left on its first byte. Returns 0 both for a match
  /// at the cursor and for no match (cursor unchanged).
  int find(ZString comparator);
  /// The next `size` bytes (at most the unparsed part); the cursor moves past.
  ZString readBlock(size_t size) {
    size = size < getLength() ? size : getLength();
    cursor += size;
    return ZString(cursor - size, size);
  }
  /// The rest of the line without its line end (LF or CR LF); the cursor ends
  /// after the LF, or at the end. A CR not followed by LF does not end the
  /// line, but the line is cut at the last CR met before the LF.
  ZString goeol();
  /// Trims one trailing LF, then one trailing CR; true when it trimmed. The
  /// cursor is clamped to the new end.
  bool ifCRLF();
  /// The bracketed or quoted container at the cursor, delimiters included:
  /// "..." ( ) [ ] { }, nesting only by its own opening byte, quotes never
  /// nest. No opener: ZString(), cursor stays. Unclosed: ZString(), the
  /// cursor at the end.
  ZString getContainer();

  // --- Value tests and conversion --------------------------------------------

  /// True when the unparsed part begins with `value`; the cursor stays.
  bool startsWith(const char *value);
  /// True when the whole view is exactly the C string.
  bool equals(const char *value);
  bool equals(char *value);
  /// True when the other view's getLength() equals this view's whole length
  /// and the bytes from both starts agree (strncmp rule for zero bytes).
  bool equals(ZString &zstring);
  /// True when the whole view has the string's size and bytes.
  bool equals(std::string &string);
  /// The whole view read as `std::istream >> int` reads it: leading
  /// whitespace, an optional sign, decimal digits; 0 when there are none,
  /// clamped to the int bounds on overflow.
  int asInteger();
  /// False for exactly "false", "0" or the empty view; true otherwise.
  bool boolValue();

protected:
  char *data;
  char *cursor;
  size_t length;
  char *cdata;
  std::vector<ZString> list;

private:
  /// Saved cursors. A vector keeps view construction free of heap allocation.
  std::stack<char *, std::vector<char *>> stack;

  /// True when `ch` is one of the bytes of the C string `string`.
  bool isCharacter(char ch, const char *string);

  char *end() const { return data + length; }

  friend std::ostream &operator<<(std::ostream &os, const ZString &zstring);
};

// --- Stream operators --------------------------------------------------------

/// Writes every byte of the whole view, zero bytes included; the cursor plays
/// no part.
BRINDLE_EXPORT std::ostream &operator<<(std::ostream &os,
                                        const ZString &zstring);
/// Writes all characters of the string, zero bytes included.
BRINDLE_EXPORT std::ostream &operator<<(std::ostream &os,
                                        const std::string &string);
/// The same as operator<< for a view.
BRINDLE_EXPORT std::ostream &operator+(std::ostream &os,
                                       const ZString &zstring);
/// Inserts the C string with the stream's standard insertion.
BRINDLE_EXPORT std::ostream &operator+(std::ostream &os, const char *value);

} // namespace brindle

#endif
