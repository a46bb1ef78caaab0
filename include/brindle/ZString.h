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
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle {

/// A view onto bytes that somebody else owns, with a parsing cursor; see the
/// file overview for an example and the lifetime rule.
class BRINDLE_EXPORT ZString {
public:
  /// @name Construction, copying and destruction
  /// None of these touches the heap or copies the viewed bytes.
  /// @{

  /// The empty view: null data, length 0. Returned when nothing is found.
  ZString();
  /// A view of the C string up to (not including) its terminator; not null.
  ZString(const char *data);
  /// A view of `length` bytes from `data`; the bytes need no terminator.
  // NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
  ZString(char *data, size_t length);
  /// A view of `length` unsigned bytes from `data`; no terminator needed.
  ZString(unsigned char *data, size_t length);
  /// A view of `length` read-only bytes from `data`; no terminator needed.
  // NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
  ZString(const char *data, size_t length);
  /// A view of `length` read-only unsigned bytes; no terminator needed.
  ZString(const unsigned char *data, size_t length);
  /// A view of the string's own buffer, valid while the string lives unchanged.
  /// A temporary string would leave the view dangling, so none is taken.
  ZString(std::string &data);
  /// Refused: the temporary string would die before the view.
  ZString(std::string &&data) = delete;
  /// A view of the same bytes as `text`. Explicit, so that a comparison with a
  /// std::string_view never turns it into a view.
  explicit ZString(std::string_view text);
  /// Copies the bytes' extent and the cursor position; the copy starts with no
  /// terminated copy, no sections and no saved cursors.
  ZString(const ZString &zstring);
  /// Copies extent, cursor, sections and saved cursors; never the terminated
  /// copy, which stays with the view that made it.
  ZString &operator=(const ZString &zstring);
  /// Releases the terminated copy, if any; the viewed bytes are not touched.
  ~ZString();
  /// @}

  /// @name Access
  /// @{

  /// The first byte of the whole view; null for the empty view.
  char *getData() const;
  /// The parse position, from getData() up to the end of the view.
  char *getCursor() const;
  /// Bytes from the cursor to the end (not the whole length); 0 at the end.
  size_t getLength() const;
  /// The whole view as a std::string_view, as str() and operator<< see it:
  /// from getData(), wherever the cursor stands. Costs nothing.
  operator std::string_view() const noexcept;
  /// @}

  /// @name Whole-view operations
  /// @{

  /// Puts the cursor back to the start; sections and saved cursors stay.
  void reset();
  /// The bytes before the cursor, as a new view.
  ZString parsed() const;
  /// The bytes from the cursor to the end, as a new view.
  ZString unparsed() const;
  /// Re-aims this view at the argument's data with the argument's getLength()
  /// bytes, cursor at the start. Terminated copy, sections and stack stay.
  void setZString(ZString zstring);
  /// The bytes from `start` bytes after getData() to the end. A start that is
  /// negative or at or past the end gives the empty view ZString().
  ZString substring(int start) const;
  /// At most `len` bytes from getData() plus `start`. A negative start or len,
  /// or a start at or past the end, gives the empty view ZString().
  ZString substring(int start, int len) const;
  /// A copy of all `length` bytes from getData(), zero bytes included.
  std::string str() const;
  /// A copy of the first `len` bytes, `len` clamped into 0..length.
  std::string str(int len) const;
  /// A zero-terminated copy of the whole view, zero from its first zero byte
  /// on (as strncpy copies), valid until the next c_str() on this view or the
  /// view's end. Throws std::bad_alloc when memory runs out.
  char *c_str();
  /// Drops the blanks, TABs, CRs and LFs at the end of the whole view, so that
  /// getLength() and every whole-view call see the shorter view; a cursor in
  /// the dropped bytes moves to the new end. Sections, saved cursors and the
  /// terminated copy stay as they were: a saved cursor past the new end comes
  /// back from pop() at the new end.
  void trimEnd();
  /// @}

  /// @name Comparison
  /// Each compares bytes as strncmp does: unsigned, and a zero byte held by
  /// both sides ends the comparison as equal. Where the count runs past the end
  /// of a view, that end counts as a zero byte; nothing past it is read. A C
  /// string or std::string on the right is compared as a view of its bytes;
  /// the free operators after the class take it on the left. For an exact
  /// comparison use equals(), or compare with a std::string_view.
  /// @{

  /// True when this side is the smaller: from both cursors, over the smaller
  /// of the two whole lengths.
  bool operator<(const ZString &valuex) const;
  /// True when this side is the greater: from both starts, over the smaller of
  /// the two whole lengths.
  bool operator>(const ZString &valuex) const;
  /// True when there is no difference from both starts over the smaller of the
  /// two whole lengths: an empty view equals every view, and a view equals
  /// every longer view it begins.
  bool operator==(const ZString &valuex) const;
  /// True when there is a difference from both starts over this view's
  /// length; not the negation of ==.
  bool operator!=(const ZString &valuex) const;
  /// The same as == with a view of the C string: equal over the shorter of
  /// the two lengths, so a prefix test either way.
  bool operator==(const char *valuex) const;
  /// True when the lengths differ, else when the bytes differ.
  bool operator!=(const char *valuex) const;
  /// @}

  /// @name Splitting
  /// @{

  /// Replaces the list of sections with this view, from the cursor, cut at
  /// the delimiter's unparsed bytes, at most `maxSize` times (0 means 255);
  /// the cursor goes to getData(). An empty view yields one empty section.
  std::vector<ZString> &split(const ZString &delimiter, size_t maxSize);
  /// The same with the bytes of a standard string as the delimiter.
  std::vector<ZString> &split(std::string delimiter, size_t maxSize);
  /// The same with the bytes of a C string as the delimiter.
  std::vector<ZString> &split(const char *delimiter, size_t maxSize);
  /// The sections of the last split; valid until the next split, an assignment
  /// to this view or its destruction.
  std::vector<ZString> &getList();
  /// The sections of the last split, read-only.
  const std::vector<ZString> &getList() const;
  /// Section `index` of the last split; the index must be below the count.
  ZString &operator[](int index);
  /// Section `index` of the last split, read-only; the index must be below
  /// the count.
  const ZString &operator[](int index) const;
  /// @}

  /// @name Cursor movement
  /// @{

  /// Moves the cursor by a signed count, stopping at either end of the view;
  /// returns the distance actually moved (negative when moved back).
  int incrementCursor(int length);
  /// Moves the cursor one byte forward, unless it is at the end.
  void nextChar();
  /// True when the cursor stands at the end of the view.
  bool eod() const;
  /// The byte at the cursor plus `index`; '\0' when that lies outside the view.
  char charAt(int index) const;
  /// Sets the cursor anywhere from getData() to the end of the view, both
  /// included. Otherwise throws Exception "Cursor out of range on setCursor."
  /// and leaves the cursor as it was.
  void setCursor(char *cursor);
  /// Saves the cursor on the stack of saved cursors.
  void push();
  /// Restores the last saved cursor, clamped into the view. Nothing happens
  /// when no cursor is saved.
  void pop();
  /// @}

  /// @name Tokens and scans
  /// Pieces of length 0 start at the cursor; "nothing found" is ZString().
  /// @{

  /// The run of bytes from the cursor that are members of `include`; the
  /// cursor ends after it. A zero byte is never a member.
  ZString getTokenInclude(const char *include);
  /// The run of bytes from the cursor up to the first member of `exclude`,
  /// which stays under the cursor; without one, the rest of the view.
  ZString getTokenExclude(const char *exclude);
  /// The same with the string's bytes before its first zero byte as the set.
  ZString getTokenExclude(std::string exclude);
  /// Skips blanks, LFs and TABs (not CR) and returns how many it skipped.
  int skipWhitespace();
  /// True, and the cursor moves past it, when the unparsed part begins with
  /// `value`; false and unchanged otherwise. Never matches past the end.
  bool ifNext(const char *value);
  /// The same with the other view's unparsed part, compared as strncmp does;
  /// the other view's cursor does not move.
  bool ifNext(const ZString &value);
  /// Reads an optional '-' or '+' and decimal digits at the cursor, with no
  /// whitespace skipped and no locale. True when there are digits and their
  /// number fits: `value` gets it and the cursor moves past the digits. False
  /// otherwise, with the cursor and `value` untouched. A caller tells the two
  /// failures apart by the byte under the cursor, or the one after a sign
  /// there: a digit means the number did not fit, anything else no number.
  bool ifInteger(std::int64_t &value);
  /// The length of the common run from both cursors; moves both cursors past
  /// it.
  int ifEqualsCount(ZString &comparator);
  /// The distance from the cursor to the first occurrence of the comparator's
  /// unparsed part, the cursor left on its first byte. Returns 0 both for a
  /// match at the cursor and for no match (cursor unchanged).
  int find(ZString comparator);
  /// The next `size` bytes (at most the unparsed part); the cursor moves past.
  ZString readBlock(size_t size);
  /// The rest of the line without its line end (LF or CR LF); the cursor ends
  /// after the LF, or at the end. A CR not followed by LF does not end the
  /// line, but the line is cut at the last CR met before the LF.
  ZString goeol();
  /// Trims one trailing LF, then one trailing CR; true when it trimmed. The
  /// cursor is clamped to the new end.
  bool ifCRLF();
  /// The bracketed or quoted container at the cursor, delimiters included:
  /// "..." ( ) [ ] { }, nesting only by its own opening byte; quotes never
  /// nest. No opener: ZString(), cursor stays. Unclosed: ZString(), cursor at
  /// the end.
  ZString getContainer();
  /// The bytes between the two delimiters of the container that getContainer()
  /// takes at the cursor, which moves as getContainer() moves it. ZString()
  /// where getContainer() gives ZString(), the cursor left where it leaves it.
  ZString getContainerContents();
  /// @}

  /// @name Value tests and conversion
  /// None of these changes the view or its argument.
  /// @{

  /// True when the unparsed part begins with `value`; the cursor stays.
  bool startsWith(const char *value) const;
  /// True when the whole view is exactly the C string. The lengths are
  /// compared first, so most unequal pairs cost one comparison.
  bool equals(const char *value) const;
  /// True when the whole view is exactly the C string (writable form).
  bool equals(char *value) const;
  /// True when the other view's getLength() equals this view's whole length
  /// and the bytes from both starts agree (strncmp rule for zero bytes).
  bool equals(const ZString &zstring) const;
  /// True when the whole view has the string's size and bytes.
  bool equals(const std::string &string) const;
  /// The whole view read as `std::istream >> int` reads it: leading
  /// whitespace, an optional sign, decimal digits. 0 when there are none,
  /// clamped to the int bounds on overflow.
  int asInteger() const;
  /// The whole view read as asInteger() reads it, under the same global
  /// locale, but clamped to the int64_t bounds.
  std::int64_t asInteger64() const;
  /// False for exactly "false", "0" or the empty view; true otherwise.
  bool boolValue() const;
  /// @}

protected:
  char *data;    ///< first byte of the view; not owned
  char *cursor;  ///< the parse position
  size_t length; ///< bytes in the whole view, from `data`
  char *cdata;   ///< the terminated copy made by c_str(); owned
  // In a union so that its destructor runs only when the list holds
  // storage (see release()); name, type, place and access are those of a
  // plain field.
  union {
    std::vector<ZString> list; ///< sections of the last split
  };

private:
  // Saved cursors, last on top; allocated by the first push(), so that
  // making, copying and destroying a view touch no heap and stay small.
  std::vector<char *> *stack = nullptr;

  // True when the view holds storage of its own that its end must free.
  bool ownsStorage() const;
  // Frees a terminated copy, saved cursors and the sections moved out of a
  // list; out of line, since most views own none of them. It is given the
  // pieces, not the view, so that a view's own address never leaves the
  // caller's function and its fields can stay in registers there.
  static void release(char *cdata, std::vector<char *> *stack,
                      std::vector<ZString> *sections) noexcept;
  // Assignment's work when either view has sections or saved cursors: makes
  // `sections` (this view's list, moved aside) copies of the source's
  // sections [first, first + count), and returns this view's new stack of
  // saved cursors made from `stack` and the source's. Given the pieces, as
  // release() is. When it throws, nothing has changed.
  static std::vector<char *> *
  assignOwned(std::vector<ZString> *sections, std::vector<char *> *stack,
              const ZString *first, size_t count,
              const std::vector<char *> *sourceStack);

  // The first sections of a split of [from, stop) at `byte`, at most `cuts`
  // cuts, written in one pass over the leading sections of `sections` that
  // own no storage; the old sections after the last one written go. Returns
  // null when that was the whole split. Otherwise the list ran out of such
  // sections: it holds those written, `cuts` is lowered by the cuts made,
  // and the bytes left to cut begin at the pointer returned.
  static char *splitOverOldSections(std::vector<ZString> &sections, char *from,
                                    char *stop, char byte, size_t &cuts);

  // Storage apart from the view, for its list while out-of-line code works
  // on it there.
  struct ListRoom {
    alignas(
        std::vector<ZString>) unsigned char bytes[sizeof(std::vector<ZString>)];
  };
  // Moves the list into `room` and returns it there. The list is left with
  // no storage, so that nothing is lost when it is not destroyed.
  std::vector<ZString> *moveListTo(ListRoom &room);
  // The list moved aside for the time of an out-of-line call, and moved back
  // when the call ends, by a return or by an exception.
  class ListAside;

  // True when `ch` is one of the bytes of the C string `string`.
  bool isCharacter(char ch, const char *string);

  char *end() const;
  // The first byte from the cursor that equals `byte`, or the end.
  char *findByteOrEnd(char byte) const;
  // The bytes from the cursor up to `stop`, as a new view; the cursor moves
  // to `stop`.
  ZString takeUpTo(char *stop);

  // The bytes skipWhitespace() skips, as a C string for the scans.
  static constexpr char kWhitespace[] = " \n\t";
  static bool isWhitespace(char ch);
  // The eight bytes at `p` as a word with the top bit of each byte set when
  // the byte is not in kWhitespace, and every other bit clear.
  static uint64_t otherThanWhitespace(const char *p);
  // The offset of the first byte in memory whose top bit `flags` sets; at
  // least one is set.
  static size_t firstFlagged(uint64_t flags);
  // The first byte of [from, stop) that is not in kWhitespace, or stop: a
  // word of eight bytes at a time, two at most, then skipWhitespaceRun().
  static char *skipWhitespaceFrom(char *from, char *stop);

  // Scans behind the inline token, line and container calls. Each reads
  // only the bytes of [from, stop). Out of line, where the scan level chosen
  // at start-up does the work; the calls that use them stay inline, so that
  // a piece's view is made where it is used.

  // The first byte of [from, stop) that is not a member of `set`, the C
  // string of `count` bytes, or stop.
  static char *skipMembers(char *from, char *stop, const char *set,
                           size_t count);
  // The first byte of [from, stop) that is a member of `set`, the C string
  // of `count` bytes, or stop.
  static char *findMember(char *from, char *stop, const char *set,
                          size_t count);
  // The first byte of [from, stop) that is not in kWhitespace, or stop.
  static char *skipWhitespaceRun(char *from, char *stop);

  // Where a piece found from the cursor ends, and where the cursor goes.
  struct PieceEnd {
    char *end;  // one past the piece's last byte; null when none is found
    char *next; // the cursor's new place
  };
  // The first LF or CR of [from, stop), or null: where goeol()'s line
  // ends when it is an LF, as it is in most lines.
  static char *lineEndOrCr(char *from, char *stop);
  // The rest of goeol()'s line once lineEndOrCr() has found a CR at `first`
  // that is not the CR of a CR LF, or nothing (`first` null).
  static PieceEnd lineAfterCr(char *first, char *stop);
  // The container at `from`, as getContainer() takes it.
  static PieceEnd containerAt(char *from, char *stop);

  // True when the `count` bytes at `a` and at `b` are the same; either may
  // be null when `count` is 0.
  static bool bytesEqual(const char *a, const char *b, size_t count);
  // The same, one byte at a time in the caller's code, for a count known
  // only at run time but below a literal's length, where a call to memcmp
  // would cost more than the bytes.
  static bool fewBytesEqual(const char *a, const char *b, size_t count);
  // True when the `available` bytes at `at` begin with the `width` bytes of
  // `value`.
  static bool prefixOf(const char *at, size_t available, const char *value,
                       size_t width);

  friend std::ostream &operator<<(std::ostream &os, const ZString &zstring);
};

/// @name Comparison with a C string or std::string on either side
/// The text is compared as a view of its bytes, by the rules of the view
/// operators; with the text on the left, != is the negation of ==. A
/// std::string_view on either side instead compares the whole view exactly,
/// as std::string_view compares, through the view's conversion.
/// @{

/// The same as `zstring == value`: equal over the shorter of the two lengths.
inline bool operator==(const char *value, const ZString &zstring);
/// The negation of `value == zstring`.
inline bool operator!=(const char *value, const ZString &zstring);
/// Equal over the shorter of the two lengths, as between two views.
BRINDLE_EXPORT bool operator==(const ZString &zstring,
                               const std::string &string);
/// A difference within the view's length, as between two views.
BRINDLE_EXPORT bool operator!=(const ZString &zstring,
                               const std::string &string);
/// The same as `zstring == string`.
BRINDLE_EXPORT bool operator==(const std::string &string,
                               const ZString &zstring);
/// The negation of `string == zstring`.
BRINDLE_EXPORT bool operator!=(const std::string &string,
                               const ZString &zstring);
/// @}

/// @name Stream operators
/// @{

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
/// @}

// ============================================================================
// Implementation details follow. A user need read no further: what the
// declarations above promise is all there is to rely on.
// ============================================================================
// The reference stops here too: nothing below is documented for users.
/// @cond implementation_details

// The small operations are defined here, inline, so that the usual call costs
// a few instructions in the caller's own loop; the work that needs a scan or
// a loop is out of line in the library.

// Inline whatever the caller's inlining budget, for the calls whose fast path
// must not depend on it: a user's loop is often over that budget, and an
// out-of-line copy of a comparison measures its literal on every call.
#if defined(__GNUC__) || defined(__clang__)
#define BRINDLE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define BRINDLE_ALWAYS_INLINE inline
#endif

// --- Construction, copying and destruction -----------------------------------

// The definitions' parameters are named apart from the fields, so that none
// shadows a field (-Wshadow in users' builds).
BRINDLE_ALWAYS_INLINE ZString::ZString(char *bytes, size_t count)
    : data(bytes), cursor(bytes), length(count), cdata(nullptr), list() {}

// Inline as well, so that a view made from read-only bytes stays in registers.
BRINDLE_ALWAYS_INLINE ZString::ZString(const char *bytes, size_t count)
    : ZString(const_cast<char *>(bytes), count) {}

BRINDLE_ALWAYS_INLINE ZString::ZString()
    : ZString(static_cast<char *>(nullptr), 0) {}

inline ZString::ZString(std::string_view text)
    : ZString(text.data(), text.size()) {}

BRINDLE_ALWAYS_INLINE ZString::ZString(const ZString &zstring)
    : data(zstring.data), cursor(zstring.cursor), length(zstring.length),
      cdata(nullptr), list() {}

BRINDLE_ALWAYS_INLINE std::vector<ZString> *
// cppcheck-suppress constParameter ; the list is made in the room's bytes
ZString::moveListTo(ListRoom &room) {
  return ::new (room.bytes) std::vector<ZString>(std::move(list));
}

// The room is apart from the object that names the view: the room's address
// is handed out, and the view's must not go with it.
class ZString::ListAside {
public:
  BRINDLE_ALWAYS_INLINE ListAside(ZString &view, ListRoom &room)
      : sections(view.moveListTo(room)), view(view) {}
  BRINDLE_ALWAYS_INLINE ~ListAside() {
    ::new (&view.list) std::vector<ZString>(std::move(*sections));
  }
  ListAside(const ListAside &) = delete;
  ListAside &operator=(const ListAside &) = delete;

  std::vector<ZString> *const sections;

private:
  ZString &view;
};

// Between two plain views, the usual case, it copies three fields inline.
BRINDLE_ALWAYS_INLINE ZString &ZString::operator=(const ZString &zstring) {
  // Read first: the source may be this view, or live inside its list.
  char *newData = zstring.data;
  char *newCursor = zstring.cursor;
  size_t newLength = zstring.length;
  if (!zstring.list.empty() || zstring.stack || !list.empty() || stack) {
    const ZString *first = zstring.list.data();
    size_t count = zstring.list.size();
    std::vector<char *> *sourceStack = zstring.stack;
    ListRoom room;
    ListAside aside(*this, room);
    stack = assignOwned(aside.sections, stack, first, count, sourceStack);
  }
  data = newData;
  cursor = newCursor;
  length = newLength;
  return *this;
}

BRINDLE_ALWAYS_INLINE bool ZString::ownsStorage() const {
  // A list that holds storage has a data pointer.
  return cdata || stack || list.data() != nullptr;
}

// A list without storage is left undestroyed: its destructor would free
// nothing. One with storage is moved into `sections`, a list apart from the
// view, and destroyed there.
BRINDLE_ALWAYS_INLINE ZString::~ZString() {
  if (ownsStorage()) {
    ListRoom room;
    release(cdata, stack, moveListTo(room));
  }
}

// --- Access and whole-view operations -----------------------------------------

inline char *ZString::getData() const { return data; }

inline char *ZString::getCursor() const { return cursor; }

BRINDLE_ALWAYS_INLINE size_t ZString::getLength() const {
  return length - static_cast<size_t>(cursor - data);
}

inline ZString::operator std::string_view() const noexcept {
  return std::string_view(data, length);
}

inline void ZString::reset() { cursor = data; }

BRINDLE_ALWAYS_INLINE ZString ZString::parsed() const {
  return ZString(data, static_cast<size_t>(cursor - data));
}

BRINDLE_ALWAYS_INLINE ZString ZString::unparsed() const {
  return ZString(cursor, getLength());
}

// --- Comparison -----------------------------------------------------------------

// Inline, so that a literal's length is known when compiling.
BRINDLE_ALWAYS_INLINE bool ZString::operator==(const char *valuex) const {
  size_t width = std::strlen(valuex);
  // Over the literal's length, known when compiling, unless the view is
  // shorter: then it equals when it is a prefix of the literal.
  if (length >= width)
    return bytesEqual(data, valuex, width);
  return fewBytesEqual(data, valuex, length);
}

BRINDLE_ALWAYS_INLINE bool ZString::operator!=(const char *valuex) const {
  size_t width = std::strlen(valuex);
  return width != length || !bytesEqual(data, valuex, width);
}

BRINDLE_ALWAYS_INLINE bool operator==(const char *value,
                                      const ZString &zstring) {
  return zstring == value;
}

BRINDLE_ALWAYS_INLINE bool operator!=(const char *value,
                                      const ZString &zstring) {
  return !(zstring == value);
}

// --- Splitting --------------------------------------------------------------------

inline std::vector<ZString> &ZString::getList() { return list; }

inline const std::vector<ZString> &ZString::getList() const { return list; }

inline ZString &ZString::operator[](int index) {
  return list[static_cast<size_t>(index)];
}

inline const ZString &ZString::operator[](int index) const {
  return list[static_cast<size_t>(index)];
}

// --- Cursor movement --------------------------------------------------------------

inline void ZString::nextChar() {
  if (!eod())
    ++cursor;
}

BRINDLE_ALWAYS_INLINE bool ZString::eod() const { return cursor >= end(); }

BRINDLE_ALWAYS_INLINE char ZString::charAt(int index) const {
  // One unsigned test covers both sides: before data wraps to a huge offset.
  auto offset = static_cast<size_t>(cursor - data) +
                static_cast<size_t>(ptrdiff_t{index});
  return offset < length ? data[offset] : '\0';
}

// --- Tokens and scans ---------------------------------------------------------------

BRINDLE_ALWAYS_INLINE char *ZString::end() const { return data + length; }

inline char *ZString::findByteOrEnd(char byte) const {
  size_t available = getLength();
  void *hit = available ? std::memchr(cursor, byte, available) : nullptr;
  return hit ? static_cast<char *>(hit) : end();
}

inline ZString ZString::takeUpTo(char *stop) {
  char *start = cursor;
  cursor = stop;
  return ZString(start, static_cast<size_t>(stop - start));
}

inline bool ZString::isWhitespace(char ch) {
  static_assert(sizeof kWhitespace == 4, "a test for each member");
  return ch == kWhitespace[0] || ch == kWhitespace[1] || ch == kWhitespace[2];
}

inline ZString ZString::getTokenInclude(const char *include) {
  // Measured here, where a literal's length is known when compiling.
  return takeUpTo(skipMembers(cursor, end(), include, std::strlen(include)));
}

inline ZString ZString::getTokenExclude(const char *exclude) {
  // A set of one byte, as most are, is sought as std::string_view::find
  // seeks a char; for a literal the test folds when compiling.
  if (exclude[0] != '\0' && exclude[1] == '\0')
    return takeUpTo(findByteOrEnd(exclude[0]));
  return takeUpTo(findMember(cursor, end(), exclude, std::strlen(exclude)));
}

// Every byte is tested in its own byte of the word, and no sum or
// difference carries out of a byte, so the answer does not depend on the
// byte order.
inline uint64_t ZString::otherThanWhitespace(const char *p) {
  static_assert(kWhitespace[0] == ' ' && kWhitespace[1] == '\n' &&
                    kWhitespace[2] == '\t',
                "the word's tests are those of blank, LF and TAB");
  const uint64_t each = 0x0101010101010101ULL;
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  // The top bit of each byte of a result answers for its byte; `low` drops
  // the top bits, so that every byte of it is below 0x80.
  const uint64_t low = word & (0x7F * each);
  const uint64_t belowTab = 0x88 * each - low;
  const uint64_t pastLf = low + 0x75 * each;
  const uint64_t notBlank = (low ^ (' ' * each)) + 0x7F * each;
  return (word | ((belowTab | pastLf) & notBlank)) & (0x80 * each);
}

// The first byte in memory is the lowest of a word on a little-endian
// machine and the highest on a big-endian one.
inline size_t ZString::firstFlagged(uint64_t flags) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return static_cast<size_t>(__builtin_clzll(flags)) / 8;
#else
  return static_cast<size_t>(__builtin_ctzll(flags)) / 8;
#endif
}

inline char *ZString::skipWhitespaceFrom(char *from, char *stop) {
  const ptrdiff_t word = sizeof(uint64_t);
  if (stop - from < word) {
    while (from != stop && isWhitespace(*from))
      ++from;
    return from;
  }
  uint64_t other = otherThanWhitespace(from);
  if (!other && stop - from >= 2 * word) {
    from += word;
    other = otherThanWhitespace(from);
  }
  return other ? from + firstFlagged(other)
               : skipWhitespaceRun(from + word, stop);
}

inline int ZString::skipWhitespace() {
  // A local cursor: the bytes read may alias the view's own fields.
  char *p = cursor;
  char *stop = end();
  // Most runs are none or one byte long and are tested here, a byte at a
  // time; a longer one by words of eight bytes, with a call only for what
  // follows two of them.
  if (p != stop && isWhitespace(*p)) {
    ++p;
    if (p != stop && isWhitespace(*p))
      p = skipWhitespaceFrom(p + 1, stop);
  }
  int skipped = static_cast<int>(p - cursor);
  cursor = p;
  return skipped;
}

BRINDLE_ALWAYS_INLINE bool ZString::ifNext(const char *value) {
  size_t width = std::strlen(value);
  if (!prefixOf(cursor, getLength(), value, width))
    return false;
  cursor += width;
  return true;
}

inline ZString ZString::readBlock(size_t size) {
  size = size < getLength() ? size : getLength();
  cursor += size;
  return ZString(cursor - size, size);
}

inline ZString ZString::goeol() {
  char *start = cursor;
  char *stop = end();
  char *first = lineEndOrCr(start, stop);
  PieceEnd line;
  if (first && *first == '\n')
    line = {first, first + 1};
  else if (first && stop - first > 1 && first[1] == '\n')
    line = {first, first + 2}; // the usual CR, that of a CR LF
  else
    line = lineAfterCr(first, stop);
  cursor = line.next;
  return ZString(start, static_cast<size_t>(line.end - start));
}

inline ZString ZString::getContainer() {
  char *start = cursor;
  PieceEnd container = containerAt(cursor, end());
  cursor = container.next;
  if (!container.end)
    return ZString();
  return ZString(start, static_cast<size_t>(container.end - start));
}

inline ZString ZString::getContainerContents() {
  ZString container = getContainer();
  if (!container.data)
    return ZString();
  // A container holds at least its two delimiters.
  return ZString(container.data + 1, container.length - 2);
}

// --- Value tests and conversion -------------------------------------------------

BRINDLE_ALWAYS_INLINE bool ZString::bytesEqual(const char *a, const char *b,
                                               size_t count) {
  return count == 0 || std::memcmp(a, b, count) == 0;
}

BRINDLE_ALWAYS_INLINE bool ZString::fewBytesEqual(const char *a, const char *b,
                                                  size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (a[i] != b[i])
      return false;
  return true;
}

// The callers measure `value` inline, so that a literal's length is known
// when compiling.
BRINDLE_ALWAYS_INLINE bool ZString::prefixOf(const char *at, size_t available,
                                             const char *value, size_t width) {
  return available >= width && bytesEqual(at, value, width);
}

BRINDLE_ALWAYS_INLINE bool ZString::startsWith(const char *value) const {
  return prefixOf(cursor, getLength(), value, std::strlen(value));
}

BRINDLE_ALWAYS_INLINE bool ZString::equals(const char *value) const {
  size_t width = std::strlen(value);
  return width == length && bytesEqual(data, value, width);
}

BRINDLE_ALWAYS_INLINE bool ZString::equals(char *value) const {
  return equals(static_cast<const char *>(value));
}

inline bool ZString::equals(const std::string &string) const {
  return string.size() == length && bytesEqual(data, string.data(), length);
}

/// @endcond
} // namespace brindle

#endif
