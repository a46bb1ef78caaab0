#ifndef BRINDLE_TESTS_CAPTURING_LISTENER_H
#define BRINDLE_TESTS_CAPTURING_LISTENER_H

// A log listener that keeps every line it receives, registered for its own
// lifetime: constructing one makes it Log's listener (replacing any other),
// destroying it leaves no listener registered.
//
//   CapturingListener listener;
//   brindle::Log(brindle::LOG_INFO) << "hi";
//   afterPrefix(listener.lines[0]);   // "[INFO]  :hi\n"

#include "LogLinePrefix.h"
#include "ScopedLogSink.h"

#include <brindle/Log.h>

#include <cstddef>
#include <string>
#include <vector>

class CapturingListener : public brindle::LogListener {
public:
  CapturingListener() = default;
  CapturingListener(const CapturingListener &) = delete;
  CapturingListener &operator=(const CapturingListener &) = delete;

  // Called under Log's lock, so the lines need no lock of their own.
  void logLine(const std::string &line) override { lines.push_back(line); }

  std::vector<std::string> lines;

private:
  ScopedLogSink registration_{*this};
};

// A log listener that keeps only the count of lines and the last line, so
// that threads may log into it for long without its memory growing;
// registered for its own lifetime as CapturingListener is.
class LastLineListener : public brindle::LogListener {
public:
  LastLineListener() = default;
  LastLineListener(const LastLineListener &) = delete;
  LastLineListener &operator=(const LastLineListener &) = delete;

  void logLine(const std::string &line) override {
    last = line;
    ++count;
  }

  std::string last;
  long count = 0;

private:
  ScopedLogSink registration_{*this};
};

// The part of a log line after its prefix (LogLinePrefix.h): the label, the
// caller's text and the newline. Empty when the line does not begin with a
// prefix.
inline std::string afterPrefix(const std::string &line) {
  std::size_t prefix = logLinePrefix(line).length;
  return prefix ? line.substr(prefix) : std::string();
}

#endif
