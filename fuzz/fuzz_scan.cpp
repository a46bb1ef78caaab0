// Scan target: runs a program of ZString operations over a view whose last
// byte sits right before an inaccessible page, and checks after every step
// that each view keeps data <= cursor <= data + length, stays within the bytes
// it was made over, and that every piece handed out lies inside its view.
//
// Input: two length bytes and the view's bytes, a length byte and the bytes of
// a second view (the argument of the operations that take a view), then the
// program: an operation byte followed by its arguments, repeated.

#include "FuzzInput.h"
#include "GuardedBytes.h"
#include "PlainReference.h"
#include "Require.h"
#include "ScanLevelSweep.h"
#include "ViewFields.h"
#include "scan/SplitLimits.h"
#include <brindle/Exception.h>
#include <brindle/ZString.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using brindle::ZString;
using Extent = ViewFields::Extent;

// The values run from 0 without gaps and OperationCount comes last, so a byte modulo
// OperationCount (48) is a valid operation: byte 50 gives 2, Unparsed. Adding an entry changes
// that divisor, and adding one in the middle also renumbers those after it, so stored inputs then
// run different programs.
enum Operation : uint8_t {
  Reset,
  Parsed,
  Unparsed,
  SetZString,
  Substring,
  SubstringLength,
  Str,
  StrLength,
  CStr,
  Less,
  Greater,
  Equal,
  NotEqual,
  NotEqualText,
  SplitView,
  SplitString,
  Sections,
  IncrementCursor,
  NextChar,
  CharAt,
  SetCursorInside,
  SetCursorAnywhere,
  Push,
  Pop,
  TokenInclude,
  TokenExclude,
  TokenExcludeString,
  SkipWhitespace,
  IfNextText,
  IfNextView,
  IfEqualsCount,
  Find,
  ReadBlock,
  Goeol,
  IfCRLF,
  Container,
  StartsWith,
  EqualsText,
  EqualsView,
  EqualsString,
  AsInteger,
  BoolValue,
  Stream,
  CopyConstruct,
  AssignSection,
  AssignOther,
  OtherIncrement,
  OtherFromView,
  OperationCount
};

// Runs one program over a main view and an argument view, each over its own
// guarded bytes. Either view may be re-aimed at the other's bytes.
class ScanSession {
public:
  // The session keeps references to both byte holders and aims its views at them, so both must
  // outlive it.
  ScanSession(GuardedBytes &mainBytes, GuardedBytes &otherBytes)
      : mainBytes(mainBytes), otherBytes(otherBytes), view(mainBytes.view()),
        other(otherBytes.view()) {}

  // The extent is copied before the operation runs, since most checks in run compare the view with
  // its earlier state. Both views are checked afterwards, because some operations move or re-aim
  // the argument view too.
  void step(FuzzInput &in) {
    Extent before = ViewFields::of(view);
    run(static_cast<Operation>(in.takeByte() % OperationCount), in, before);
    requireSound(view, "main view");
    requireSound(other, "argument view");
  }

private:
  GuardedBytes &mainBytes;
  GuardedBytes &otherBytes;
  ZString view;
  ZString other;
  // Starts as a default view and is fed back into the main view by SetZString.
  ZString piece;                   // the last piece handed out
  // Models the main view's cursor stack, so code that changes that stack must change this too:
  // Push appends, Pop removes the last entry, and the assignments clear it.
  std::vector<const char *> saved; // what push saved, to check pop

  // Both byte ranges count, because setZString, assignment and OtherFromView can leave either view
  // over the other's bytes.
  bool inKnownBytes(const Extent &e) const {
    return ViewFields::within(e.data, e.length, mainBytes.data(),
                              mainBytes.size()) ||
           ViewFields::within(e.data, e.length, otherBytes.data(),
                              otherBytes.size());
  }

  // The cursor is checked before the early return, so an empty view must keep that rule too; only
  // the test of where its data lies is skipped.
  void requireSound(const ZString &z, const char *what) const {
    Extent e = ViewFields::of(z);
    require(ViewFields::cursorInside(e), what);
    // An empty view reads nothing: the split of an empty view, for one,
    // yields a section over an empty text of its own.
    if (e.length == 0)
      return;
    require(inKnownBytes(e), what);
  }

  // A piece is the default view, or lies inside the view it came from (as it
  // was before the operation) with its cursor at its start.
  void requirePiece(const ZString &result, const Extent &from) {
    // `from` has to be the extent taken before the operation, as the operation itself may have
    // moved or shortened the view. A default view passes unchecked but is still stored in `piece`.
    Extent e = ViewFields::of(result);
    if (!ViewFields::isDefault(e)) {
      require(ViewFields::within(e.data, e.length, from.data, from.length),
              "piece outside its view");
      require(e.cursor == e.data, "piece cursor not at its start");
    }
    piece = result;
  }

  // Compares the pointers and the length, not the bytes they cover.
  void requireUnchanged(const Extent &before, const char *what) {
    Extent now = ViewFields::of(view);
    require(now.data == before.data && now.cursor == before.cursor &&
                now.length == before.length,
            what);
  }

  static const char *end(const Extent &e) { return e.data + e.length; }

  // Compares addresses as integers, since `p` may point into the other view's bytes, where
  // ordering raw pointers is unspecified. With data at 100 and length 5, 98 becomes 100, 107
  // becomes 105, and 103 and 105 stay.
  const char *clamped(const char *p, const Extent &e) const {
    uintptr_t at = ViewFields::address(p);
    uintptr_t lo = ViewFields::address(e.data);
    uintptr_t hi = lo + e.length;
    return at < lo ? e.data : at > hi ? end(e) : p;
  }

  // An address `offset` bytes from the view's start, built as an integer:
  // it may lie outside the view, where pointer arithmetic is not defined.
  static char *addressAt(const Extent &e, long long offset) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the integer is the point.
    return reinterpret_cast<char *>(ViewFields::address(e.data) +
                                    static_cast<uintptr_t>(offset));
  }

  void run(Operation op, FuzzInput &in, const Extent &before);
  void runSplit(const std::vector<ZString> &sections, size_t maxSize,
                const Extent &before);
  void runCStr();
  void runSetCursor(char *target, const Extent &before);
};

// One case per operation, each a few lines: long, not complex.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void ScanSession::run(Operation op, FuzzInput &in, const Extent &before) {
  switch (op) {
  case Reset:
    view.reset();
    require(view.getCursor() == before.data, "reset");
    break;
  case Parsed: requirePiece(view.parsed(), before); break;
  case Unparsed: requirePiece(view.unparsed(), before); break;
  case SetZString: {
    // 0 picks the argument view, 1 the last piece, 2 the main view itself. The choice is copied
    // into `argument`, so the expected values do not change when the main view does.
    uint8_t source = in.takeByte() % 3;
    ZString argument = source == 0 ? other : source == 1 ? piece : view;
    size_t expected = argument.getLength();
    view.setZString(argument);
    require(view.getData() == argument.getData() &&
                view.getLength() == expected,
            "setZString");
    break;
  }
  case Substring: {
    requirePiece(view.substring(in.takeInt()), before);
    requireUnchanged(before, "substring moved the view");
    break;
  }
  case SubstringLength: {
    // Read in its own statement: the order in which two takeInt calls in one argument list run is
    // unspecified, so the same input could decode differently between compilers.
    int start = in.takeInt();
    requirePiece(view.substring(start, in.takeInt()), before);
    requireUnchanged(before, "substring moved the view");
    break;
  }
  case Str: require(view.str().size() == before.length, "str size"); break;
  case StrLength: {
    int len = in.takeInt();
    // A negative length is raised to 0 before the cast, which would otherwise turn it into a huge
    // size. For a view of 5 bytes, -3 expects 0, 3 expects 3 and 9 expects 5.
    size_t expected =
        std::min(static_cast<size_t>(std::max(len, 0)), before.length);
    require(view.str(len).size() == expected, "str(len) size");
    break;
  }
  case CStr: runCStr(); break;
  // The result is dropped; what counts is that the comparison runs over the guarded bytes and
  // leaves both views sound.
  case Less: (void)(view < other); break;
  case Greater: (void)(view > other); break;
  case Equal:
    require((view == other) == (other == view), "== not symmetric");
    require(view == view, "view unequal to itself");
    break;
  case NotEqual:
    (void)(view != other);
    require(!(view != view), "view != itself");
    break;
  case NotEqualText: {
    std::string text = in.takeText();
    (void)(view != text.c_str());
    break;
  }
  case SplitView: {
    size_t maxSize = in.takeByte();
    runSplit(view.split(other, maxSize), maxSize, before);
    break;
  }
  case SplitString: {
    size_t maxSize = in.takeByte();
    std::string delimiter = in.takeText();
    runSplit(view.split(delimiter, maxSize), maxSize, before);
    break;
  }
  case Sections: {
    // Sections stay over the bytes that were split, wherever the view points.
    std::vector<ZString> &list = view.getList();
    // The test also keeps the modulo below from dividing by zero. With no sections, the index byte
    // is not taken from the input.
    if (!list.empty()) {
      ZString &section = view[in.takeByte() % static_cast<int>(list.size())];
      requireSound(section, "section");
      piece = section;
    }
    break;
  }
  case IncrementCursor: {
    // The returned distance may differ from the one asked for; it only has to match the real move,
    // and step checks that the cursor stayed in range.
    int moved = view.incrementCursor(in.takeInt());
    require(view.getCursor() - before.cursor == moved, "incrementCursor");
    break;
  }
  case NextChar:
    view.nextChar();
    // The comparison on the right counts as 1 or 0: one byte forward, or no move when the cursor
    // was already at the end.
    require(view.getCursor() - before.cursor == (before.cursor != end(before)),
            "nextChar");
    require(view.eod() == (view.getCursor() == end(before)), "eod");
    break;
  case CharAt: {
    int index = in.takeInt();
    // The index is relative to the cursor, and the sum is made in long long so that a large index
    // cannot overflow int. With the cursor at 3 in 5 bytes, index -3 reads byte 0 and 1 reads byte
    // 4, while 2 and -4 expect a NUL.
    long long offset =
        (before.cursor - before.data) + static_cast<long long>(index);
    bool inside = offset >= 0 && static_cast<size_t>(offset) < before.length;
    char expected = inside ? before.data[offset] : '\0';
    require(view.charAt(index) == expected, "charAt");
    requireUnchanged(before, "charAt moved the cursor");
    break;
  }
  case SetCursorInside:
    // The + 1 makes the end itself a possible target and avoids a modulo by zero on an empty view:
    // for length 4, byte 9 gives offset 4, the end.
    runSetCursor(addressAt(before, static_cast<long long>(in.takeByte() %
                                                          (before.length + 1))),
                 before);
    break;
  case SetCursorAnywhere: {
    // Around both ends, and into the argument view's bytes.
    int offset = in.takeInt();
    uint8_t anchor = in.takeByte() % 3;
    char *target =
        anchor == 0 ? addressAt(before, offset)
        : anchor == 1
            ? addressAt(before, static_cast<long long>(before.length) + offset)
            : other.getCursor();
    runSetCursor(target, before);
    break;
  }
  case Push:
    view.push();
    saved.push_back(before.cursor);
    break;
  case Pop: {
    view.pop();
    // Popping an empty stack must leave the cursor alone. Otherwise the saved cursor is clamped to
    // the present extent, since the view may have been re-aimed or shortened after the push.
    const char *expected = before.cursor;
    if (!saved.empty()) {
      expected = clamped(saved.back(), before);
      saved.pop_back();
    }
    require(view.getCursor() == expected, "pop");
    break;
  }
  case TokenInclude: {
    std::string set = in.takeText();
    requirePiece(view.getTokenInclude(set.c_str()), before);
    break;
  }
  case TokenExclude: {
    std::string set = in.takeText();
    requirePiece(view.getTokenExclude(set.c_str()), before);
    break;
  }
  case TokenExcludeString:
    requirePiece(view.getTokenExclude(in.takeText()), before);
    break;
  case SkipWhitespace: {
    int skipped = view.skipWhitespace();
    require(view.getCursor() - before.cursor == skipped,
            "skipWhitespace count");
    break;
  }
  case IfNextText: {
    std::string value = in.takeText();
    bool matched = view.ifNext(value.c_str());
    // Measured with strlen, not size(), because the callee sees a C string: a text of "ab", a NUL
    // and "c" has size 4 but may move the cursor by only 2.
    size_t width = std::strlen(value.c_str());
    require(view.getCursor() - before.cursor ==
                static_cast<ptrdiff_t>(matched ? width : 0),
            "ifNext(text) move");
    break;
  }
  case IfNextView: {
    size_t width = other.getLength();
    bool matched = view.ifNext(other);
    require(view.getCursor() - before.cursor ==
                static_cast<ptrdiff_t>(matched ? width : 0),
            "ifNext(view) move");
    break;
  }
  case IfEqualsCount: {
    // Both cursors must advance by the returned count, so the argument's starting point is kept
    // here; `before` covers only the main view.
    const char *otherBefore = other.getCursor();
    int count = view.ifEqualsCount(other);
    require(view.getCursor() - before.cursor == count &&
                other.getCursor() - otherBefore == count,
            "ifEqualsCount moves");
    break;
  }
  case Find: {
    int distance = view.find(other);
    require(view.getCursor() - before.cursor == distance, "find move");
    break;
  }
  case ReadBlock: {
    // Going through unsigned turns a negative int into a large request: -1 becomes 4294967295 with
    // a 32-bit int, and the block is then expected to hold just what is left.
    size_t size = static_cast<size_t>(static_cast<unsigned>(in.takeInt()));
    // Taken before readBlock, which advances the cursor that getLength() counts from.
    size_t expected = std::min(size, view.getLength());
    ZString block = view.readBlock(size);
    require(block.getData() == before.cursor && block.getLength() == expected &&
                view.getCursor() == before.cursor + expected,
            "readBlock");
    requirePiece(block, before);
    break;
  }
  case Goeol: requirePiece(view.goeol(), before); break;
  case IfCRLF: {
    bool trimmed = view.ifCRLF();
    // The subtraction is unsigned, so a view that grew would wrap to a huge value and fail the
    // limit of 2 as well.
    size_t cut = before.length - ViewFields::of(view).length;
    require(view.getData() == before.data && cut <= 2 && trimmed == (cut > 0),
            "ifCRLF");
    break;
  }
  case Container: requirePiece(view.getContainer(), before); break;
  case StartsWith: {
    std::string value = in.takeText();
    (void)view.startsWith(value.c_str());
    requireUnchanged(before, "startsWith moved the cursor");
    break;
  }
  case EqualsText: {
    std::string value = in.takeText();
    // The cast selects the const char * overload, while data() on a non-const string gives a char
    // *; both must agree.
    bool asConst = view.equals(static_cast<const char *>(value.c_str()));
    require(asConst == view.equals(value.data()), "equals(char *)");
    break;
  }
  case EqualsView: (void)view.equals(other); break;
  case EqualsString: {
    std::string value = in.takeText();
    (void)view.equals(value);
    std::string whole = view.str();
    require(view.equals(whole), "view unequal to its own copy");
    break;
  }
  case AsInteger:
    (void)view.asInteger();
    requireUnchanged(before, "asInteger moved the cursor");
    break;
  case BoolValue: (void)view.boolValue(); break;
  case Stream: {
    std::ostringstream out;
    out << view;
    // Called by its qualified name; together with << it must write the view's whole text twice.
    brindle::operator+(out, view);
    require(out.str() == view.str() + view.str(), "stream output");
    break;
  }
  case CopyConstruct: {
    ZString copy(view);
    require(copy.getCursor() == before.cursor && copy.getList().empty(),
            "copy construction");
    requireSound(copy, "copy");
    break;
  }
  case AssignSection: {
    // The source lives inside the target's own list.
    const std::vector<ZString> &list = view.getList();
    if (!list.empty()) {
      size_t index = in.takeByte() % list.size();
      // Copied before the assignment, which may replace the list holding the source and leave the
      // reference to it unusable.
      Extent expected = ViewFields::of(list[index]);
      view = list[index];
      saved.clear(); // assignment takes the source's (empty) stack
      Extent now = ViewFields::of(view);
      require(now.data == expected.data && now.length == expected.length,
              "assignment from own section");
    }
    break;
  }
  case AssignOther:
    view = other;
    // No operation here pushes on the argument view, so the model starts again with an empty
    // stack.
    saved.clear();
    break;
  case OtherIncrement: other.incrementCursor(in.takeInt()); break;
  case OtherFromView: {
    int start = in.takeInt();
    other = view.substring(start, in.takeInt());
    break;
  }
  // Cannot be reached through step, whose modulo stays below it; it keeps the switch complete
  // without a default label.
  case OperationCount: break;
  }
}

// Checks the list a split returned: n cuts make at most n + 1 sections, so a limit of 2 allows 3,
// and a limit of 0 stands for the library's default. The main view's cursor must be back at its
// start. The last section checked stays in `piece` for later steps.
void ScanSession::runSplit(const std::vector<ZString> &sections, size_t maxSize,
                           const Extent &before) {
  size_t cuts = maxSize == 0 ? brindle::detail::kDefaultSplitCuts : maxSize;
  require(!sections.empty() && sections.size() <= cuts + 1, "section count");
  require(view.getCursor() == before.data, "split leaves cursor at data");
  if (before.length == 0)
    return; // the one empty section is not over the view's bytes
  for (const ZString &section : sections)
    requirePiece(section, before);
}

void ScanSession::runCStr() {
  Extent e = ViewFields::of(view);
  // Copies length + 1 bytes by count, so NULs inside the text and the terminator after it are all
  // compared: 4 bytes for a view of 3.
  require(std::string(view.c_str(), e.length + 1) ==
              plain::cStr(e.data, e.length),
          "c_str");
}

void ScanSession::runSetCursor(char *target, const Extent &before) {
  // A cursor covers no bytes, so the target is tested as a range of length zero; a one-byte range
  // at the end would stick out of the view.
  bool allowed = ViewFields::within(target, 0, before.data, before.length);
  try {
    view.setCursor(target);
    require(allowed && view.getCursor() == target, "setCursor accepted");
  } catch (brindle::Exception &e) {
    // The exact message is part of the check, so rewording it in the library means changing it
    // here too.
    require(!allowed && e.text == "Cursor out of range on setCursor.",
            "setCursor refused");
    requireUnchanged(before, "refused setCursor moved the cursor");
  }
}

// The bytes are declared before the session, so they are destroyed after it. Each step takes at
// least the operation byte, which is why the loop ends.
void runProgram(const uint8_t *data, size_t size) {
  FuzzInput in(data, size);
  GuardedBytes mainBytes(in.takeLongText());
  GuardedBytes otherBytes(in.takeText());
  ScanSession session(mainBytes, otherBytes);
  while (!in.empty())
    session.step(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Each call of runProgram builds its own reader, bytes and views, so no run inherits state from
  // the one before.
  atEveryScanLevel([&] { runProgram(data, size); });
  return 0;
}
