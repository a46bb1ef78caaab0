// Differential target: every scan, search, split, comparison and conversion
// of ZString against a plain byte-at-a-time version of the same algorithm,
// and asInteger against std::istringstream extraction, also under a global
// locale that groups digits. The bytes under test end right before an
// inaccessible page. Any difference aborts.
//
// Input: two length bytes and the view's bytes, a length byte and the bytes of
// a second view (needle, delimiter or other side of a comparison), a length
// byte and a byte set, then the program: per step an operation byte, the
// view's cursor, the second view's cursor and one argument byte.

#include "FuzzInput.h"
#include "GroupingLocale.h"
#include "GuardedBytes.h"
#include "PlainReference.h"
#include "Require.h"
#include "ScanLevelSweep.h"
#include <brindle/ZString.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using brindle::ZString;

// --- Plain versions of what PlainReference.h does not cover ------------------

// strncmp over `count` positions where each side's end counts as a zero byte.
int comparePadded(const char *a, size_t aLength, const char *b, size_t bLength,
                  size_t count) {
  std::string left(a, std::min(aLength, count));
  std::string right(b, std::min(bLength, count));
  left.resize(count, '\0');
  right.resize(count, '\0');
  return plain::compareAsStrncmp(left.data(), right.data(), count);
}

// The bytes of the view as c_str() must give them: as strncpy copies them.
std::string plainCStr(const char *bytes, size_t length) {
  std::string copy(length + 1, '\0');
  for (size_t i = 0; i < length && bytes[i] != '\0'; ++i)
    copy[i] = bytes[i];
  return copy;
}

bool sameBytes(const char *a, const char *b, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (a[i] != b[i])
      return false;
  return true;
}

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
  OperationCount
};

class Differential {
public:
  Differential(GuardedBytes &bytes, GuardedBytes &second, std::string set)
      : bytes(bytes), second(second), set(std::move(set)) {}

  void step(FuzzInput &in) {
    auto op = static_cast<Operation>(in.takeByte() % OperationCount);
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

  const char *base() const { return bytes.data(); }
  size_t length() const { return bytes.size(); }

  void requireOutcome(const ZString &view, ZString piece,
                      const plain::Outcome &expected, const char *what) {
    if (expected.piece)
      require(piece.getData() == base() + expected.piece->offset &&
                  piece.getLength() == expected.piece->length,
              what);
    else
      require(piece.getData() == nullptr && piece.getLength() == 0, what);
    require(view.getCursor() == base() + expected.cursor, what);
  }

  void requireCursor(const ZString &view, const plain::Outcome &expected,
                     long long value, const char *what) {
    require(view.getCursor() == base() + expected.cursor &&
                value == expected.value,
            what);
  }

  void requireSplit(const ZString &view, std::vector<ZString> &sections,
                    const plain::Sections &expected) {
    require(sections.size() == expected.sections.size(), "split count");
    require(view.getCursor() == base() + expected.cursor, "split cursor");
    for (size_t i = 0; i < sections.size(); ++i) {
      require(sections[i].getLength() == expected.sections[i].length,
              "split section length");
      if (length() != 0)
        require(sections[i].getData() == base() + expected.sections[i].offset,
                "split section start");
    }
  }

  void run(Operation op, ZString &view, size_t cursor, ZString &other,
           size_t secondCursor, uint8_t argument);
};

void Differential::run(Operation op, ZString &view, size_t cursor,
                       ZString &other, size_t secondCursor, uint8_t argument) {
  const char *b = base();
  size_t n = length();
  const char *o = second.data();
  size_t on = second.size();
  const char *needle = o + secondCursor;
  size_t needleLength = on - secondCursor;
  switch (op) {
  case TokenInclude:
    requireOutcome(view, view.getTokenInclude(set.c_str()),
                   plain::getTokenInclude(b, n, cursor, set.c_str()),
                   "getTokenInclude");
    break;
  case TokenExclude:
    requireOutcome(view, view.getTokenExclude(set.c_str()),
                   plain::getTokenExclude(b, n, cursor, set.c_str()),
                   "getTokenExclude");
    break;
  case TokenExcludeString:
    requireOutcome(view, view.getTokenExclude(set),
                   plain::getTokenExclude(b, n, cursor, set.c_str()),
                   "getTokenExclude(string)");
    break;
  case SkipWhitespace: {
    int skipped = view.skipWhitespace();
    requireCursor(view, plain::skipWhitespace(b, n, cursor), skipped,
                  "skipWhitespace");
    break;
  }
  case IfNextView: {
    bool matched = view.ifNext(other);
    requireCursor(view, plain::ifNext(b, n, cursor, needle, needleLength),
                  matched, "ifNext(view)");
    require(other.getCursor() == needle, "ifNext moved the other cursor");
    break;
  }
  case IfNextText: {
    bool matched = view.ifNext(set.c_str());
    requireCursor(
        view,
        plain::ifNext(b, n, cursor, set.c_str(), std::strlen(set.c_str())),
        matched, "ifNext(text)");
    break;
  }
  case StartsWith: {
    bool starts = view.startsWith(set.c_str());
    plain::Outcome expected =
        plain::ifNext(b, n, cursor, set.c_str(), std::strlen(set.c_str()));
    require(starts == (expected.value != 0) && view.getCursor() == b + cursor,
            "startsWith");
    break;
  }
  case Find: {
    int distance = view.find(other);
    requireCursor(view, plain::find(b, n, cursor, needle, needleLength),
                  distance, "find");
    break;
  }
  case SplitView:
    // The delimiter's getLength() bytes are taken from its start, not its
    // cursor.
    requireSplit(view, view.split(other, argument),
                 plain::split(b, n, cursor, o, needleLength, argument));
    break;
  case SplitString: {
    std::string delimiter(needle, needleLength);
    requireSplit(view, view.split(delimiter, argument),
                 plain::split(b, n, cursor, needle, needleLength, argument));
    break;
  }
  case Goeol:
    requireOutcome(view, view.goeol(), plain::goeol(b, n, cursor), "goeol");
    break;
  case Container:
    requireOutcome(view, view.getContainer(), plain::getContainer(b, n, cursor),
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
    require((view < other) ==
                (comparePadded(b + cursor, n - cursor, needle, needleLength,
                               std::min(n, on)) < 0),
            "operator<");
    break;
  case Greater:
    require((view > other) == (comparePadded(b, n, o, on, std::min(n, on)) > 0),
            "operator>");
    break;
  case Equal:
    require((view == other) ==
                (comparePadded(b, n, o, on, std::min(n, on)) == 0),
            "operator==");
    break;
  case NotEqual:
    require((view != other) == (comparePadded(b, n, o, on, n) != 0),
            "operator!=");
    break;
  case NotEqualText: {
    size_t width = std::strlen(set.c_str());
    bool expected = width != n || !sameBytes(b, set.c_str(), n);
    require((view != set.c_str()) == expected, "operator!=(text)");
    break;
  }
  case EqualsView: {
    bool expected = needleLength == n && plain::compareAsStrncmp(b, o, n) == 0;
    require(view.equals(other) == expected, "equals(view)");
    break;
  }
  case EqualsText: {
    size_t width = std::strlen(set.c_str());
    bool expected = width == n && sameBytes(b, set.c_str(), n);
    require(view.equals(set.c_str()) == expected, "equals(text)");
    break;
  }
  case EqualsString: {
    bool expected = set == std::string(b, n);
    require(view.equals(set) == expected, "equals(string)");
    break;
  }
  case IfEqualsCount: {
    size_t common = 0;
    while (cursor + common < n && common < needleLength &&
           b[cursor + common] == needle[common])
      ++common;
    int count = view.ifEqualsCount(other);
    require(count == static_cast<int>(common) &&
                view.getCursor() == b + cursor + common &&
                other.getCursor() == needle + common,
            "ifEqualsCount");
    break;
  }
  case IfCRLF: {
    size_t kept = n;
    if (kept > 0 && b[kept - 1] == '\n')
      --kept;
    if (kept > 0 && b[kept - 1] == '\r')
      --kept;
    bool trimmed = view.ifCRLF();
    view.reset();
    require(trimmed == (kept != n) && view.getLength() == kept, "ifCRLF");
    break;
  }
  case CStr: {
    std::string expected = plainCStr(b, n);
    require(sameBytes(view.c_str(), expected.data(), n + 1), "c_str");
    break;
  }
  case BoolValue: {
    std::string whole(b, n);
    bool expected = !(whole == "false" || whole == "0" || whole.empty());
    require(view.boolValue() == expected, "boolValue");
    break;
  }
  case OperationCount: break;
  }
}

void runProgram(const uint8_t *data, size_t size) {
  FuzzInput in(data, size);
  GuardedBytes bytes(in.takeLongText());
  GuardedBytes second(in.takeText());
  Differential differential(bytes, second, in.takeText());
  while (!in.empty())
    differential.step(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  atEveryScanLevel([&] { runProgram(data, size); });
  return 0;
}
