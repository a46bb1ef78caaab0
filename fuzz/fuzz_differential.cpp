// Differential target: every scan, search, split, comparison and conversion
// of ZString against a plain byte-at-a-time version of the same algorithm,
// asInteger and asInteger64 against std::istringstream extraction, also under
// a global locale that groups digits, and ifInteger against std::from_chars. The bytes under test end right before an
// inaccessible page. Any difference aborts.
//
// Input: two length bytes and the view's bytes, a length byte and the bytes of
// a second view (needle, delimiter or other side of a comparison), a length
// byte and a byte set, then the program: per step an operation byte, the
// view's cursor, the second view's cursor and one argument byte.

#include "FuzzInput.h"
#include "GroupingLocale.h"
#include "GuardedBytes.h"
#include "LibraryOutcome.h"
#include "PlainReference.h"
#include "Require.h"
#include "ScanLevelSweep.h"
#include <brindle/ZString.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using brindle::ZString;

// An operation byte selects the value it leaves modulo OperationCount, so with 31 operations byte
// 38 runs number 7, Find. The order is therefore part of the input format: inserting, removing or
// moving an entry gives stored inputs another meaning. OperationCount has to stay last.
enum Operation : uint8_t {
  TokenInclude,
  TokenExclude,
  TokenExcludeString,
  SkipWhitespace,
  IfNextView,
  IfNextText,
  StartsWith,
  Find,
  SplitView,
  SplitString,
  Goeol,
  Container,
  AsInteger,
  AsIntegerGrouped,
  Less,
  Greater,
  Equal,
  NotEqual,
  NotEqualText,
  EqualsView,
  EqualsText,
  EqualsString,
  IfEqualsCount,
  IfCRLF,
  CStr,
  BoolValue,
  ContainerContents,
  AsInteger64,
  AsInteger64Grouped,
  IfInteger,
  TrimEnd,
  OperationCount
};

// Applies the program's steps to two fixed byte ranges. A step makes fresh views, so no cursor,
// section list or trimmed length carries over to the next one. Both GuardedBytes are held by
// reference and must outlive this object; the set is its own copy.
class Differential {
public:
  Differential(GuardedBytes &bytes, GuardedBytes &second, std::string set)
      : bytes(bytes), second(second), set(std::move(set)) {}

  // Takes four bytes whatever the operation, even one that ignores the second view or the
  // argument, so later steps keep their place in the input.
  void step(FuzzInput &in) {
    auto op = static_cast<Operation>(in.takeByte() % OperationCount);
    // The modulus is one more than the size, so the end is a valid position and an empty view does
    // not divide by zero. For 4 bytes, byte 9 gives 9 % 5 = 4, the end. One byte reaches offset
    // 255 at most, also in a longer view.
    size_t cursor = in.takeByte() % (bytes.size() + 1);
    size_t secondCursor = in.takeByte() % (second.size() + 1);
    uint8_t argument = in.takeByte();
    ZString view = bytes.view();
    view.incrementCursor(static_cast<int>(cursor));
    ZString other = second.view();
    other.incrementCursor(static_cast<int>(secondCursor));
    run(op, view, cursor, other, secondCursor, argument);
  }

private:
  GuardedBytes &bytes;
  GuardedBytes &second;
  std::string set;

  // The piece an operation returned, the cursor it left and its value, as
  // the plain version gives them.
  static void requireSame(const ZString &view, const ZString &piece,
                          long long value, const plain::Outcome &expected,
                          const char *what) {
    // The view comes by reference and a call's arguments are evaluated before its body runs, so
    // the cursor seen here is the one the operation left, even when the operation was called in
    // the argument list.
    require(observed(view, piece, value) == expected, what);
  }

  static void requireSameSplit(const ZString &view,
                               const std::vector<ZString> &sections,
                               const plain::Sections &expected) {
    require(observedSplit(view, sections) == expected, "split");
  }

  void run(Operation op, ZString &view, size_t cursor, ZString &other,
           size_t secondCursor, uint8_t argument);
};

void Differential::run(Operation op, ZString &view, size_t cursor,
                       ZString &other, size_t secondCursor, uint8_t argument) {
  // The plain versions work from these pointers and the starting offsets, none of which change
  // when an operation moves a view's cursor.
  const char *b = bytes.data();
  size_t n = bytes.size();
  const char *o = second.data();
  size_t on = second.size();
  const char *needle = o + secondCursor;
  size_t needleLength = on - secondCursor;
  // As a C string the set ends at its first zero byte, while the std::string keeps the bytes after
  // it.
  const char *text = set.c_str();
  switch (op) {
  case TokenInclude:
    requireSame(view, view.getTokenInclude(text), 0,
                plain::getTokenInclude(b, n, cursor, text), "getTokenInclude");
    break;
  case TokenExclude:
    requireSame(view, view.getTokenExclude(text), 0,
                plain::getTokenExclude(b, n, cursor, text), "getTokenExclude");
    break;
  case TokenExcludeString:
    requireSame(view, view.getTokenExclude(set), 0,
                plain::getTokenExclude(b, n, cursor, text),
                "getTokenExclude(string)");
    break;
  case SkipWhitespace: {
    int skipped = view.skipWhitespace();
    requireSame(view, ZString(), skipped, plain::skipWhitespace(b, n, cursor),
                "skipWhitespace");
    break;
  }
  case IfNextView: {
    bool matched = view.ifNext(other);
    requireSame(view, ZString(), matched,
                plain::ifNext(b, n, cursor, needle, needleLength),
                "ifNext(view)");
    // The needle is read from the other view's cursor, which must still stand where the step put
    // it.
    require(other.getCursor() == needle, "ifNext moved the other cursor");
    break;
  }
  case IfNextText: {
    bool matched = view.ifNext(text);
    requireSame(view, ZString(), matched,
                plain::ifNext(b, n, cursor, text, std::strlen(text)),
                "ifNext(text)");
    break;
  }
  case StartsWith: {
    bool starts = view.startsWith(text);
    require(starts == plain::startsWith(b, n, cursor, text) &&
                view.getCursor() == b + cursor,
            "startsWith");
    break;
  }
  case Find: {
    // A distance of 0 means a match at the cursor or no match; the cursor stays put in both cases.
    int distance = view.find(other);
    requireSame(view, ZString(), distance,
                plain::find(b, n, cursor, needle, needleLength), "find");
    break;
  }
  case SplitView:
    // The delimiter's getLength() bytes are taken from its start, not its
    // cursor.
    requireSameSplit(view, view.split(other, argument),
                     plain::split(b, n, cursor, o, needleLength, argument));
    break;
  // Here the delimiter starts at the second cursor. With second bytes "ab," and cursor 2, this
  // case cuts at "," but SplitView cuts at "a".
  case SplitString: {
    std::string delimiter(needle, needleLength);
    requireSameSplit(
        view, view.split(delimiter, argument),
        plain::split(b, n, cursor, needle, needleLength, argument));
    break;
  }
  case Goeol:
    requireSame(view, view.goeol(), 0, plain::goeol(b, n, cursor), "goeol");
    break;
  case Container:
    requireSame(view, view.getContainer(), 0, plain::getContainer(b, n, cursor),
                "getContainer");
    break;
  case AsInteger:
    require(view.asInteger() == plain::asInteger(b, n), "asInteger");
    break;
  case AsIntegerGrouped: {
    // The stream then reads "1,000" as 1000, so the library must take the
    // stream's way, not its own classic-locale parse.
    ScopedGlobalLocale grouping(groupingLocale());
    require(view.asInteger() == plain::asInteger(b, n),
            "asInteger in a grouping locale");
    break;
  }
  case Less:
    require((view < other) == plain::less(b, n, cursor, o, on, secondCursor),
            "operator<");
    break;
  case Greater:
    require((view > other) == plain::greater(b, n, o, on), "operator>");
    break;
  case Equal:
    require((view == other) == plain::equal(b, n, o, on), "operator==");
    break;
  case NotEqual:
    require((view != other) == plain::notEqual(b, n, o, on), "operator!=");
    break;
  case NotEqualText:
    // Against a C string != is exact, while == accepts a prefix: view "ab" and text "abc" satisfy
    // both, so neither result can be derived from the other.
    require((view != text) == !plain::sameBytes(b, n, text),
            "operator!=(text)");
    break;
  case EqualsView:
    // The length comes from the other view's unparsed part, the bytes from its start: "abc" with
    // cursor 1 equals a view of "ab", not of "bc".
    require(view.equals(other) == plain::equals(b, n, o, needleLength),
            "equals(view)");
    break;
  case EqualsText:
    require(view.equals(text) == plain::sameBytes(b, n, text), "equals(text)");
    break;
  case EqualsString:
    require(view.equals(set) == plain::sameBytes(b, n, set), "equals(string)");
    break;
  case IfEqualsCount: {
    plain::Outcome expected =
        plain::ifEqualsCount(b, n, cursor, needle, needleLength);
    int count = view.ifEqualsCount(other);
    requireSame(view, ZString(), count, expected, "ifEqualsCount");
    // Both cursors move past the common run: "abcd" against "abx" gives 2 and advances each by 2.
    require(other.getCursor() == needle + expected.value,
            "ifEqualsCount moved the other cursor wrongly");
    break;
  }
  case IfCRLF: {
    bool trimmed = view.ifCRLF();
    // The trimmed length shows in a piece spanning the whole view. A copy is rewound because the
    // view's own cursor is compared too.
    ZString whole(view);
    whole.reset();
    requireSame(view, whole, trimmed, plain::ifCRLF(b, n, cursor), "ifCRLF");
    break;
  }
  case CStr:
    // The extra byte checks the terminator. A view of 'a', zero, 'b' must give 'a' and three
    // zeros.
    require(std::string(view.c_str(), n + 1) == plain::cStr(b, n), "c_str");
    break;
  case BoolValue:
    require(view.boolValue() == plain::boolValue(b, n), "boolValue");
    break;
  case ContainerContents:
    requireSame(view, view.getContainerContents(), 0,
                plain::getContainerContents(b, n, cursor),
                "getContainerContents");
    break;
  case AsInteger64:
    require(view.asInteger64() == plain::asInteger64(b, n), "asInteger64");
    break;
  case AsInteger64Grouped: {
    ScopedGlobalLocale grouping(groupingLocale());
    require(view.asInteger64() == plain::asInteger64(b, n),
            "asInteger64 in a grouping locale");
    break;
  }
  case IfInteger:
    require(observedIfInteger(view) == plain::ifInteger(b, n, cursor),
            "ifInteger");
    break;
  case TrimEnd: {
    view.trimEnd();
    ZString whole(view);
    whole.reset();
    requireSame(view, whole, 0, plain::trimEnd(b, n, cursor), "trimEnd");
    break;
  }
  // Unreachable after the modulus in step(). With no default label, a compiler's switch warning
  // can point out an operation that lacks a case.
  case OperationCount: break;
  }
}

// Each take is a separate statement because their order defines the input layout.
void runProgram(const uint8_t *data, size_t size) {
  FuzzInput in(data, size);
  GuardedBytes bytes(in.takeLongText());
  GuardedBytes second(in.takeText());
  Differential differential(bytes, second, in.takeText());
  // Ends because a step on a nonempty input consumes at least its operation byte; missing bytes
  // read as zero.
  while (!in.empty())
    differential.step(in);
}

} // namespace

// Each scan level replays the same bytes from the front, since runProgram makes its own reader and
// buffers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  atEveryScanLevel([&] { runProgram(data, size); });
  return 0;
}
