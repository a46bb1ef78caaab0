#include "log/LinePrefix.h"

#include <brindle/Log.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <new>
#include <pthread.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace brindle {
namespace detail {
namespace log {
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

// --- The calling thread's kernel id ------------------------------------------
//
// A thread keeps its id for life, so each thread asks the kernel once per
// process it finds itself in. A new process is told apart by a word on a page
// the kernel clears in every child, however the child was made (fork(),
// _Fork(), a raw fork or clone system call): the word holds a number that
// this process took, and a child finds 0 there and takes a new one. A child
// made by fork() also has the word cleared by a fork handler, so that it
// needs nothing of the kernel's clearing.

// Numbers taken so far along this process's line of descent; a child takes
// one past its parent's, so no thread's remembered number can match it.
std::atomic<unsigned long> processesNumbered{0};

std::atomic<unsigned long> *mapProcessMark() {
#ifdef MADV_WIPEONFORK
  long pageSize = sysconf(_SC_PAGESIZE);
  void *page = mmap(nullptr, static_cast<size_t>(pageSize),
                    PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED)
    return nullptr;
  if (madvise(page, static_cast<size_t>(pageSize), MADV_WIPEONFORK) != 0) {
    munmap(page, static_cast<size_t>(pageSize));
    return nullptr;
  }
  return new (page) std::atomic<unsigned long>(0);
#else
  return nullptr;
#endif
}

// The word, mapped while the library's static objects are made: before any
// thread of the program can fork, so that no child finds it half made. Null
// where no page can be marked (the kernel cannot clear one in children), and
// for lines logged while other static objects are made, before it: then each
// line asks the kernel for its id.
std::atomic<unsigned long> *const processMark = mapProcessMark();

void clearProcessMarkInChild() {
  if (processMark)
    processMark->store(0, std::memory_order_relaxed);
}

const int processMarkForkHandler =
    pthread_atfork(nullptr, nullptr, &clearProcessMarkInChild);

// This process's number, or 0 where it has none: then every line asks the
// kernel for its id.
unsigned long processNumber() {
  if (!processMark)
    return 0;
  unsigned long number = processMark->load(std::memory_order_acquire);
  if (number != 0)
    return number;
  unsigned long taken = processesNumbered.fetch_add(1) + 1;
  // Two threads may find the word empty at once; the first number stays.
  return processMark->compare_exchange_strong(number, taken) ? taken : number;
}

// Writes `value` in decimal and returns the end of what it wrote.
char *putDecimal(char *out, unsigned long long value) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0)
    *out++ = digits[--count];
  return out;
}

// Text that changes seldom, kept formatted: "<seconds>." changes once a
// second, " [<thread id>]" once per thread and process.
struct CachedText {
  unsigned char length;
  char bytes[23];

  char *copyTo(char *out) const {
    std::memcpy(out, bytes, sizeof bytes);
    return out + length;
  }
};

// What each thread keeps for its prefixes. Trivial, so that reaching it
// costs no initialisation check.
struct PrefixState {
  unsigned long process; ///< the process `id` was asked in, 0 for none
  CachedText id;
  time_t second; ///< the second `seconds` shows, when its length is not 0
  CachedText seconds;
};

thread_local PrefixState prefixState;

// " [<kernel id of the calling thread>]"
const CachedText &threadIdText(PrefixState &state) {
  unsigned long process = processNumber();
  if (process == 0 || state.process != process || state.id.length == 0) {
    char *out = state.id.bytes;
    *out++ = ' ';
    *out++ = '[';
    out = putDecimal(out, static_cast<unsigned long long>(syscall(SYS_gettid)));
    *out++ = ']';
    state.id.length = static_cast<unsigned char>(out - state.id.bytes);
    state.process = process;
  }
  return state.id;
}

// "<seconds>." for the clock reading `now`.
const CachedText &secondsText(PrefixState &state, const timespec &now) {
  if (state.seconds.length == 0 || state.second != now.tv_sec) {
    char *out = state.seconds.bytes;
    unsigned long long seconds = static_cast<unsigned long long>(now.tv_sec);
    if (now.tv_sec < 0) {
      *out++ = '-';
      seconds = 0 - seconds;
    }
    out = putDecimal(out, seconds);
    *out++ = '.';
    state.seconds.length = static_cast<unsigned char>(out - state.seconds.bytes);
    state.second = now.tv_sec;
  }
  return state.seconds;
}

// Writes the nine digits of `nanoseconds` (below 10^9), zeros in front.
char *putNanoseconds(char *out, unsigned long nanoseconds) {
  static const char pairs[] = "00010203040506070809101112131415161718192021222324"
                              "25262728293031323334353637383940414243444546474849"
                              "50515253545556575859606162636465666768697071727374"
                              "75767778798081828384858687888990919293949596979899";
  out[0] = static_cast<char>('0' + nanoseconds / 100000000);
  nanoseconds %= 100000000;
  for (int at = 7; at > 0; at -= 2) {
    std::memcpy(out + at, pairs + 2 * (nanoseconds % 100), 2);
    nanoseconds /= 100;
  }
  return out + 9;
}

} // namespace

char *putLinePrefix(char *out, int level) {
  PrefixState &state = prefixState;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  out = secondsText(state, now).copyTo(out);
  out = putNanoseconds(out, static_cast<unsigned long>(now.tv_nsec));
  out = threadIdText(state).copyTo(out);
  std::string_view label = levelLabel(level);
  std::memcpy(out, label.data(), label.size());
  return out + label.size();
}

} // namespace log
} // namespace detail
} // namespace brindle
