#ifndef BRINDLE_TESTS_README_TOURCHECK_H
#define BRINDLE_TESTS_README_TOURCHECK_H

// The checks that tour.py writes into the program made from the README's
// examples, and the runner that runs one example block. A failed check names
// the README line whose comment promised the result. It includes as little
// as it can, so that each block must include what it uses itself.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace tour {

/// A file that is in the working directory whenever a block runs.
struct File {
  const char *name;
  const char *text;
};

/// One example block: its code and the README lines of its checks.
struct Block {
  const char *name;
  int line;            ///< README line where the block starts
  void (*run)();       ///< the block's code
  const char *without; ///< a file it also runs without, or ""
  const int *sites;    ///< README lines of its checks
  std::size_t siteCount;
};

/// Records that the check on README `line` ran, and what it found wrong, if
/// anything (an empty `what` is a pass).
void record(int line, const std::string &what);

/// The value as the failure message shows it.
std::string shown(std::string_view text);
std::string shown(const char *text);
std::string shown(char ch);
std::string shown(bool value);
std::string shown(long long value);

/// Text, which compares with a string literal exactly, as a std::string_view.
template <typename Actual, std::size_t N>
void expectValue(const Actual &actual, const char (&expected)[N],
                 const char *expression, int line) {
  static_assert(std::is_convertible_v<const Actual &, std::string_view>,
                "a string in the comment needs text on the left");
  std::string_view got = actual;
  std::string_view want(expected, N - 1);
  record(line, got == want ? std::string()
                           : std::string(expression) + " gives " + shown(got) +
                                 "; the comment says " + shown(want));
}

/// True when two values of the same kind are equal; integers of different
/// signedness compare as numbers.
template <typename Actual, typename Expected>
bool sameValue(const Actual &actual, const Expected &expected) {
  if constexpr (std::is_signed_v<Actual> == std::is_signed_v<Expected>)
    return actual == expected;
  else
    return static_cast<long double>(actual) ==
           static_cast<long double>(expected);
}

/// A character, a truth value or an integer as the failure message shows it.
template <typename Value> std::string shownValue(const Value &value) {
  if constexpr (std::is_same_v<Value, bool> || std::is_same_v<Value, char>)
    return shown(value);
  else
    return shown(static_cast<long long>(value));
}

/// A character, a truth value or an integer, which compares as its kind.
template <typename Actual, typename Expected>
void expectValue(const Actual &actual, const Expected &expected,
                 const char *expression, int line) {
  static_assert(std::is_same_v<Actual, bool> == std::is_same_v<Expected, bool>,
                "true or false compares only with a truth value");
  static_assert(std::is_same_v<Actual, char> == std::is_same_v<Expected, char>,
                "a character compares only with a character");
  static_assert(std::is_integral_v<Actual> && std::is_integral_v<Expected>,
                "the comment's value and the expression differ in kind");
  record(line, sameValue(actual, expected)
                   ? std::string()
                   : std::string(expression) + " gives " + shownValue(actual) +
                         "; the comment says " + shownValue(expected));
}

/// A log line like `example`: the same after the time stamp and thread id
/// that each begins with.
void expectLike(std::string_view actual, std::string_view example,
                const char *expression, int line);

/// Catches what std::cout and std::cerr are given while it lives.
class Printed {
public:
  Printed();
  ~Printed();
  Printed(const Printed &) = delete;
  Printed &operator=(const Printed &) = delete;
  /// Checks that the text caught is `expected`, with at most one newline
  /// after it.
  void expect(const char *expected, int line);

private:
  struct Streams;
  Streams *streams;
};

/// The program's main: runs the block named by the one argument in a fresh
/// working directory holding `files`, once more without its `without` file if
/// it names one, and reports each failed or unreached check by its line in
/// `document`. 0 when all pass.
int runBlock(int argc, char **argv, const char *document, const File *files,
             std::size_t fileCount, const Block *blocks,
             std::size_t blockCount);

/// The same, with the tables' sizes taken from their types.
template <std::size_t F, std::size_t B>
int runBlock(int argc, char **argv, const char *document,
             const File (&files)[F], const Block (&blocks)[B]) {
  return runBlock(argc, argv, document, files, F, blocks, B);
}

} // namespace tour

#endif
