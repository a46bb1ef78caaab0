#include <brindle/Log.h>

#include <brindle/File.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <ctime>
#include <locale>
#include <new>
#include <pthread.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace brindle {

LogListener *Log::logListener = nullptr;
File *Log::logFile = nullptr;
int Log::seq = 0;
std::recursive_mutex Log::mtx;

namespace {

// How many times the thread that owns Log::mtx holds it. Read and written
// only by that thread, with the lock held.
int lockDepth = 0;

} // namespace

class Log::DeliveryLock {
public:
  DeliveryLock() { take(); }
  ~DeliveryLock() { release(); }
  DeliveryLock(const DeliveryLock &) = delete;
  DeliveryLock &operator=(const DeliveryLock &) = delete;

private:
  static void take() {
    mtx.lock();
    ++lockDepth;
  }
  static void release() {
    --lockDepth;
    mtx.unlock();
  }
  // The child has one thread, under a new kernel id, which the inherited lock
  // does not know as its owner. It gets a fresh lock, held as deeply as the
  // forking thread held the old one before fork() (by a listener that forked,
  // for one), so that the deliveries it is inside of release it as they end.
  static void renewInChild() {
    int depth = lockDepth - 1; // less the hold taken for fork() itself
    new (&mtx) std::recursive_mutex();
    for (int held = 0; held < depth; ++held)
      mtx.lock();
    lockDepth = depth;
  }

  // fork() happens with the lock held by the forking thread, so that no other
  // thread is inside a delivery at that moment.
  static const int forkHandlers;
};

const int Log::DeliveryLock::forkHandlers =
    pthread_atfork(&Log::DeliveryLock::take, &Log::DeliveryLock::release,
                   &Log::DeliveryLock::renewInChild);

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
// this process took, and a child finds 0 there and takes a new one.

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

// This process's number, or 0 where no page can be marked (the kernel cannot
// clear one in children): then every line asks the kernel for its id.
unsigned long processNumber() {
  static std::atomic<unsigned long> *const mark = mapProcessMark();
  if (!mark)
    return 0;
  unsigned long number = mark->load(std::memory_order_acquire);
  if (number != 0)
    return number;
  unsigned long taken = processesNumbered.fetch_add(1) + 1;
  // Two threads may find the word empty at once; the first number stays.
  return mark->compare_exchange_strong(number, taken) ? taken : number;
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

// What each thread keeps for its lines. Trivial, so that reaching it costs
// no initialisation check.
struct ThreadState {
  unsigned long process; ///< the process `id` was asked in, 0 for none
  CachedText id;
  time_t second; ///< the second `seconds` shows, when its length is not 0
  CachedText seconds;
  std::ostringstream *blank;
  alignas(std::ostringstream) unsigned char blankStorage[sizeof(
      std::ostringstream)];
  bool keepsBuffers; ///< finished lines hand their buffer on to the next
  bool ended;        ///< the thread is ending: no buffer is kept any more
};

thread_local ThreadState threadState;

// " [<kernel id of the calling thread>]"
const CachedText &threadIdText(ThreadState &state) {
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
const CachedText &secondsText(ThreadState &state, const timespec &now) {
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

// --- A line's stream ---------------------------------------------------------
//
// A line's stream is moved from a blank stream that its thread keeps, which
// costs less than making one anew: a new stream caches its locale's facets
// twice, a moved one once. The blank stream is never written to, so every
// move yields the stream a default construction would; it is made again when
// the global locale changes. Lines logged while the thread's or the
// program's objects are destroyed still find it: it is made again whenever
// it is missing.
//
// A finished line hands its string buffer back to the blank stream, emptied,
// so that the next line on the thread writes into memory already allocated
// instead of allocating and freeing its own. The buffer kept is freed when
// the thread ends; from then on no buffer is kept.
std::ostringstream &blankStream(ThreadState &state) {
  // The buffer's locale is the stream's, unless a line handed back a buffer
  // its caller had given a locale of its own.
  if (!state.blank || state.blank->rdbuf()->getloc() != std::locale()) {
    if (state.blank)
      state.blank->~basic_ostringstream();
    state.blank = new (state.blankStorage) std::ostringstream();
  }
  return *state.blank;
}

// The time stamp, thread id and label, formatted apart from the line's own
// stream, whose formatting the caller's text inherits, and independent of the
// global locale. Returns the end of what it wrote; 80 bytes always suffice.
char *putPrefix(char *out, int level, ThreadState &state) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  out = secondsText(state, now).copyTo(out);
  out = putNanoseconds(out, static_cast<unsigned long>(now.tv_nsec));
  out = threadIdText(state).copyTo(out);
  std::string_view label = levelLabel(level);
  std::memcpy(out, label.data(), label.size());
  return out + label.size();
}

// Frees the blank stream, and the buffer it keeps, when its thread ends.
struct KeptBufferRelease {
  KeptBufferRelease() { threadState.keepsBuffers = true; }
  ~KeptBufferRelease() {
    threadState.ended = true;
    if (threadState.blank) {
      threadState.blank->~basic_ostringstream();
      threadState.blank = nullptr;
    }
  }
};

void releaseKeptBufferAtThreadEnd() {
  static thread_local KeptBufferRelease release;
  (void)release;
}

// The largest buffer a thread keeps for its next line; a longer line's
// buffer is freed with it.
const std::ptrdiff_t kKeptBufferLimit = 4096;

// Reaches the buffer pointers of a line's string buffer.
struct LineBuffer : std::stringbuf {
  // Puts a newline after the whole text, wherever the put position stood
  // (the caller may have moved it with seekp or replaced the text with str),
  // and returns the finished line, which lives as long as the buffer.
  static std::string_view finish(std::stringbuf &text) {
    if (!atEnd(text))
      text.pubseekoff(0, std::ios_base::end, std::ios_base::out);
    text.sputc('\n');
    const char *begin = (text.*&LineBuffer::pbase)();
    const char *end = (text.*&LineBuffer::pptr)();
    return {begin, static_cast<size_t>(end - begin)};
  }

  // Whether the put position stands after the whole text. libstdc++ keeps
  // the end of the get area at the end of the text, as far as it was known
  // before the put position last moved past it; elsewhere, the answer is no.
  static bool atEnd(const std::stringbuf &text) {
#ifdef __GLIBCXX__
    return (text.*&LineBuffer::pptr)() >= (text.*&LineBuffer::egptr)();
#else
    (void)text;
    return false;
#endif
  }

  // Bytes the buffer holds room for (the whole string's capacity while the
  // buffer writes into its own string).
  static std::ptrdiff_t room(const std::stringbuf &text) {
    return (text.*&LineBuffer::epptr)() - (text.*&LineBuffer::pbase)();
  }
};

// Hands the finished line's buffer to the thread's blank stream, emptied; the
// blank stream's own buffer is freed. The blank stream is then as a new one,
// but for the room its buffer has. A locale that the line's caller gave the
// buffer comes with it, and has blankStream make the blank stream anew.
void keepBuffer(ThreadState &state, std::stringbuf &line) {
  if (state.ended || !state.blank || LineBuffer::room(line) > kKeptBufferLimit)
    return;
  if (!state.keepsBuffers)
    releaseKeptBufferAtThreadEnd();
  std::stringbuf &kept = *state.blank->rdbuf();
  kept = std::move(line);
  kept.str(std::string());
}

} // namespace

LogListener::~LogListener() { Log::unregister(this); }

namespace {

template <typename Sink>
void clearIfRegistered(Sink *&registered, const Sink *sink) {
  if (registered == sink)
    registered = nullptr;
}

} // namespace

void Log::unregister(const LogListener *sink) {
  DeliveryLock lock;
  clearIfRegistered(logListener, sink);
}

void Log::unregister(const File *sink) {
  DeliveryLock lock;
  clearIfRegistered(logFile, sink);
}

Log::Log(LogListener *logListener) : output(false) {
  DeliveryLock lock;
  Log::logListener = logListener;
}

Log::Log(File *logFile) : output(false) {
  DeliveryLock lock;
  Log::logFile = logFile;
}

Log::Log(int level)
    : std::ostringstream(std::move(blankStream(threadState))), output(true) {
  char prefix[80];
  char *end = putPrefix(prefix, level, threadState);
  rdbuf()->sputn(prefix, end - prefix);
}

Log::~Log() {
  if (!output)
    return;
  std::string_view line = LineBuffer::finish(*rdbuf());
  {
    DeliveryLock lock;
    if (logListener)
      logListener->logLine(std::string(line));
    if (logFile) {
      ZString bytes(line.data(), line.size());
      logFile->write(bytes);
    }
    // Wraps as unsigned arithmetic does; the conversion back is modular.
    seq = static_cast<int>(static_cast<unsigned int>(seq) + 1u);
  }
  keepBuffer(threadState, *rdbuf());
}

} // namespace brindle
