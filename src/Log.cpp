#include <brindle/Log.h>

#include <brindle/File.h>

#include <cstring>
#include <ctime>
#include <pthread.h>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

namespace brindle {

LogListener *Log::logListener = nullptr;
File *Log::logFile = nullptr;
int Log::seq = 0;
std::recursive_mutex Log::mtx;

namespace {

std::string_view levelLabel(int level) {
  switch (level) {
  case LOG_NONE: return "[NONE]  :";
  case LOG_INFO: return "[INFO]  :";
  case LOG_WARN: return "[WARN]  :";
  case LOG_EXCEPT: return "[EXCEPT]: ";
  case LOG_DEBUG_1: return "[DEBUG1]: ";
  case LOG_DEBUG_2: return "[DEBUG2]:  ";
  case LOG_DEBUG_3: return "[DEBUG3]:   ";
  case LOG_DEBUG_4: return "[DEBUG4]:    ";
  default: return "[?]     ?";
  }
}

// The calling thread's kernel id. A thread's id never changes, so the system
// call is made once per thread; after fork the one thread left in the child
// has a new id and asks again.
thread_local long cachedThreadId = 0;

long threadId() {
  static const int forgetInChild =
      pthread_atfork(nullptr, nullptr, [] { cachedThreadId = 0; });
  (void)forgetInChild;
  if (cachedThreadId == 0)
    cachedThreadId = syscall(SYS_gettid);
  return cachedThreadId;
}

// Writes `value` in decimal, at least `width` digits with zeros in front
// (width at most 20), and returns the end of what it wrote.
char *putDecimal(char *out, unsigned long long value, int width = 1) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count < width)
    digits[count++] = '0';
  while (count > 0)
    *out++ = digits[--count];
  return out;
}

} // namespace

Log::Log(LogListener *logListener) : output(false) {
  std::lock_guard<std::recursive_mutex> lock(mtx);
  Log::logListener = logListener;
}

Log::Log(File *logFile) : output(false) {
  std::lock_guard<std::recursive_mutex> lock(mtx);
  Log::logFile = logFile;
}

Log::Log(int level) : output(true) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Formatted apart from the line's own stream, whose formatting the caller's
  // text inherits, and independent of the global locale.
  char prefix[80];
  char *end = prefix;
  unsigned long long seconds = static_cast<unsigned long long>(now.tv_sec);
  if (now.tv_sec < 0) {
    *end++ = '-';
    seconds = 0 - seconds;
  }
  end = putDecimal(end, seconds);
  *end++ = '.';
  end = putDecimal(end, static_cast<unsigned long long>(now.tv_nsec), 9);
  *end++ = ' ';
  *end++ = '[';
  end = putDecimal(end, static_cast<unsigned long long>(threadId()));
  *end++ = ']';
  std::string_view label = levelLabel(level);
  std::memcpy(end, label.data(), label.size());
  end += label.size();
  write(prefix, end - prefix);
}

Log::~Log() {
  if (!output)
    return;
  // The newline goes into the stream's own buffer, whatever the stream's
  // state, so that str() makes the line's one and only copy.
  rdbuf()->sputc('\n');
  std::string line = str();
  std::lock_guard<std::recursive_mutex> lock(mtx);
  if (logListener)
    logListener->logLine(line);
  if (logFile)
    logFile->write(std::move(line));
  ++seq;
}

} // namespace brindle
