// A program outside brindle that uses views as ordinary C++ does: through
// const references, as std::string_view, and in comparisons with every string
// type in both orders. Built with -Wall -Wextra -Wpedantic -Wshadow -Werror by
// g++ and clang++ in C++17 and C++20, so a header that warns, an operation
// that is not const or a comparison that is ambiguous fails the build; each
// comparison is checked against the meaning the README's "Surprises" states.
// Exit status 0 when every check holds.

#include <brindle/Exception.h>
#include <brindle/File.h>
#include <brindle/Log.h>
#include <brindle/ZString.h>

#include "ConsumerChecks.h"

#include <charconv>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using consumer::check;

size_t length(std::string_view text) { return text.size(); }

int number(std::string_view digits) {
  int value = -1;
  auto result =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return result.ec == std::errc() ? value : -1;
}

// Every operation that changes nothing, on a view the callee may not change:
// a record "name:uid" split once, with its cursor after the colon.
void readConstView(const brindle::ZString &record) {
  check(record.getData() != nullptr &&
            record.getCursor() == record.getData() + 6,
        "getData and getCursor");
  check(record.getLength() == 4 && !record.eod(), "getLength and eod");
  check(record.charAt(0) == '1' && record.charAt(-1) == ':', "charAt");
  check(record.parsed().str() == "alice:" && record.unparsed().str() == "1000",
        "parsed and unparsed");
  check(record.substring(6).str() == "1000" &&
            record.substring(0, 5).str() == "alice",
        "both substrings");
  check(record.str() == "alice:1000" && record.str(5) == "alice", "both strs");
  check(record.startsWith("10") && !record.startsWith("alice"), "startsWith");
  char writable[] = "alice:1000";
  check(record.equals("alice:1000") && record.equals(writable) &&
            record.equals(brindle::ZString("alice:1000")) &&
            record.equals(std::string("alice:1000")),
        "the four equals");
  check(record.getList().size() == 2 && record[0].equals("alice"),
        "const getList and operator[]");
  check(record[1].asInteger() == 1000 && record[1].boolValue() &&
            !brindle::ZString("0").boolValue(),
        "asInteger and boolValue");
  check(record == record[0] && record[0] == record, "== between const views");
  check(number(record.unparsed()) == 1000, "std::from_chars on a view");
  check(length(record) == 10, "a view passed as std::string_view");
}

// The README's table, row by row, for "abc" against "abcdef".
void compareEveryWay() {
  const brindle::ZString v("abc");
  const brindle::ZString w("abcdef");
  const char *c = "abcdef";
  std::string s = "abcdef";
  const std::string_view sv = "abcdef";

  check(v == w && w == v, "views: == over the shorter length");
  check(!(v != w) && (w != v), "views: != over the left length");
  check(v == c && c == v && v == s && s == v,
        "C string and std::string: == over the shorter length");
  check(v != c && !(c != v), "C string: v != c exact, c != v not ==");
  check(!(v != s) && !(s != v), "std::string: != over the view's length");
  check(!(v < w) && !(v > w) && !(v < c) && !(v > s),
        "< and > within a prefix");
  check(v != sv && sv != v && !(v == sv) && !(sv == v),
        "std::string_view: the whole view exactly");
  check(v < sv && sv > v && v <= sv && sv >= v, "std::string_view: ordering");

  std::map<std::string_view, int> keys;
  ++keys[v];
  ++keys[w];
  check(keys.size() == 2, "std::string_view keys keep prefixes apart");
}

} // namespace

int main() {
  char bytes[] = "alice:1000";
  brindle::ZString record(bytes);
  record.split(":", 0);
  record.incrementCursor(6);
  readConstView(record);
  compareEveryWay();

  brindle::ZString fromView(std::string_view(bytes).substr(6));
  check(fromView.str() == "1000" && fromView.getData() == bytes + 6,
        "explicit construction from std::string_view");
  check(brindle::LOG_INFO == 1, "log levels");

  return consumer::verdict("interop consumer");
}
