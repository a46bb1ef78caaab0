#ifndef BRINDLE_TESTS_SCOPED_LOG_SINK_H
#define BRINDLE_TESTS_SCOPED_LOG_SINK_H

// Registers a log sink for one scope: the constructor makes it Log's file or
// listener (replacing any other), the destructor leaves none of that kind
// registered, however the scope is left. A test that stops at a failed ASSERT
// therefore leaves no sink behind for the tests after it.
//
//   File sink(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
//   ScopedLogSink registration(sink);
//   brindle::Log(brindle::LOG_INFO) << "into the file";

#include <brindle/File.h>
#include <brindle/Log.h>

class ScopedLogSink {
public:
  explicit ScopedLogSink(brindle::File &file) : isFile_(true) {
    brindle::Log registration(&file);
  }
  explicit ScopedLogSink(brindle::LogListener &listener) : isFile_(false) {
    brindle::Log registration(&listener);
  }
  ~ScopedLogSink() {
    if (isFile_)
      brindle::Log removal(static_cast<brindle::File *>(nullptr));
    else
      brindle::Log removal(static_cast<brindle::LogListener *>(nullptr));
  }
  ScopedLogSink(const ScopedLogSink &) = delete;
  ScopedLogSink &operator=(const ScopedLogSink &) = delete;

private:
  bool isFile_;
};

#endif
