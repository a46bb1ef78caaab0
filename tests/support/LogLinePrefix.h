#ifndef BRINDLE_TESTS_LOG_LINE_PREFIX_H
#define BRINDLE_TESTS_LOG_LINE_PREFIX_H

// The prefix every log line begins with, taken apart: the seconds of the
// real-time clock in decimal, ".", the nanoseconds in exactly nine digits,
// " [", the logging thread's kernel id in decimal, "]". The level's label
// follows it directly.
//
//   LogLinePrefix prefix = logLinePrefix("1797845208.378832249 [28584][INFO]  :hi\n");
//   prefix.threadId;   // "28584"
//   prefix.length;     // 27: the label starts there
//
// It needs only the standard library, so that the README's tour, which
// links nothing but the installed library, checks log lines with it too.

#include <cstddef>
#include <string_view>

struct LogLinePrefix {
  std::size_t length = 0;    // 0 when the line does not begin with a prefix
  std::string_view threadId; // the id's digits
};

inline LogLinePrefix logLinePrefix(std::string_view line) {
  std::size_t at = 0;
  auto digits = [&](std::size_t least, std::size_t most) {
    std::size_t start = at;
    while (at < line.size() && at - start < most && line[at] >= '0' &&
           line[at] <= '9')
      ++at;
    return at - start >= least;
  };
  auto literal = [&](char ch) { return at < line.size() && line[at++] == ch; };
  bool stamped = digits(1, 20) && literal('.') && digits(9, 9) &&
                 literal(' ') && literal('[');
  std::size_t idStart = at;
  if (!stamped || !digits(1, 20))
    return {};
  std::size_t idEnd = at;
  if (!literal(']'))
    return {};
  return {at, line.substr(idStart, idEnd - idStart)};
}

#endif
