/*
 * Builds one log line in each object made with a level and delivers it when that object is
 * destroyed. The constructor writes time, thread id and level label into the object's own stream,
 * the caller's text follows, and the destructor hands the line to the listener and then the file,
 * where set. The pointer constructors only register those two sinks, which all threads share under
 * one mutex.
 */
#include "Log.h"

#include "File.h"

#include <cstdio>
#include <ctime>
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
  char prefix[64];
  // Nine padded digits keep the fraction right: 5 ns after second 1 reads 1.000000005.
  int written = std::snprintf(prefix, sizeof prefix, "%lld.%09ld [%ld]",
                              static_cast<long long>(now.tv_sec),
                              static_cast<long>(now.tv_nsec),
                              static_cast<long>(syscall(SYS_gettid)));
  write(prefix, written);
  std::string_view label = levelLabel(level);
  write(label.data(), static_cast<std::streamsize>(label.size()));
}

Log::~Log() {
  if (!output)
    return;
  std::string line = str();
  line += '\n';
  // Held across both sinks, so they get lines in the same order; being recursive, it lets logLine
  // itself log on this thread.
  std::lock_guard<std::recursive_mutex> lock(mtx);
  if (logListener)
    logListener->logLine(line);
  if (logFile)
    logFile->write(std::move(line));
  ++seq;
}

} // namespace brindle
