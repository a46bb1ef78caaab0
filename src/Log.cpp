#include <brindle/Log.h>

#include "log/DeliveryLock.h"
#include "log/FileSink.h"
#include "log/LinePrefix.h"
#include "log/LineStream.h"

#include <pthread.h>
#include <string>
#include <string_view>

namespace brindle {

LogListener *Log::logListener = nullptr;
File *Log::logFile = nullptr;
int Log::seq = 0;

LogListener::~LogListener() { Log::unregister(this); }

namespace {

template <typename Sink>
void clearIfRegistered(Sink *&registered, const Sink *sink) {
  if (registered == sink)
    registered = nullptr;
}

// Holds back the calling thread's cancellation for one scope: a cancellation
// requested before or during it acts at the thread's first cancellation point
// after it. A sink's write(2) is a cancellation point, and the unwind of a
// cancellation may not leave ~Log.
class CancellationHeld {
public:
  CancellationHeld() {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
  }
  ~CancellationHeld() { pthread_setcancelstate(previous, nullptr); }
  CancellationHeld(const CancellationHeld &) = delete;
  CancellationHeld &operator=(const CancellationHeld &) = delete;

private:
  int previous;
};

} // namespace

void Log::unregister(const LogListener *sink) {
  DeliveryLock lock;
  clearIfRegistered(logListener, sink);
}

void Log::unregister(const File *sink) {
  DeliveryLock lock;
  clearIfRegistered(logFile, sink);
}

// A registration makes a stream too, its base, so it is made under the same
// hold as a line's.
Log::Log(const StreamMaking & /*making*/) : output(false) {}

Log::Log(LogListener *logListener) : Log(StreamMaking()) {
  DeliveryLock lock;
  Log::logListener = logListener;
}

Log::Log(File *logFile) : Log(StreamMaking()) {
  DeliveryLock lock;
  Log::logFile = logFile;
}

// The temporary hold lasts to the end of the full-expression that delegates,
// so it spans the whole making of the stream, its virtual base first.
Log::Log(int level) : Log(level, StreamMaking()) {}

Log::Log(int level, const StreamMaking & /*making*/)
    : std::ostringstream(detail::log::blankLineStream()), output(true) {
  char prefix[detail::log::kLinePrefixRoom];
  char *end = detail::log::putLinePrefix(prefix, level);
  rdbuf()->sputn(prefix, end - prefix);
}

Log::~Log() {
  if (!output)
    return;
  std::string_view line = detail::log::finishLine(*rdbuf());
  {
    CancellationHeld cancellation;
    DeliveryLock lock;
    if (logListener)
      logListener->logLine(std::string(line));
    if (logFile)
      detail::log::writeLine(*logFile, line);
    // Wraps as unsigned arithmetic does; the conversion back is modular.
    seq = static_cast<int>(static_cast<unsigned int>(seq) + 1u);
  }
  detail::log::keepLineBuffer(*rdbuf());
}

} // namespace brindle
