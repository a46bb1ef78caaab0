#include "log/LineStream.h"

#include <cstddef>
#include <locale>
#include <new>
#include <string>

namespace brindle {
namespace detail {
namespace log {
namespace {

// A line's stream is moved from a blank stream that its thread keeps, which
// costs less than making one anew: a new stream caches its locale's facets
// twice, a moved one once. The blank stream is never written to, so every
// move yields the stream a default construction would; it is made again when
// either of its locales, the stream's own or its buffer's, is no longer the
// global locale. Lines logged while the thread's or the program's objects
// are destroyed still find it: it is made again whenever it is missing.
//
// A finished line hands its string buffer back to the blank stream, emptied,
// so that the next line on the thread writes into memory already allocated
// instead of allocating and freeing its own. The buffer kept is freed when
// the thread ends; from then on no buffer is kept.

// What each thread keeps for its lines. Trivial, so that reaching it costs
// no initialisation check.
struct StreamState {
  std::ostringstream *blank;
  // cppcheck-suppress unusedStructMember ; the blank stream is made in it
  alignas(std::ostringstream) unsigned char blankStorage[sizeof(
      std::ostringstream)];
  bool keepsBuffers; ///< finished lines hand their buffer on to the next
  bool ended;        ///< the thread is ending: no buffer is kept any more
};

thread_local StreamState streamState;

// Whether the blank stream formats, and its buffer holds, the global locale.
bool followsGlobalLocale(const std::ostringstream &blank) {
  std::locale global;
  return blank.getloc() == global && blank.rdbuf()->getloc() == global;
}

// Frees the blank stream, and the buffer it keeps, when its thread ends.
struct KeptBufferRelease {
  KeptBufferRelease() { streamState.keepsBuffers = true; }
  ~KeptBufferRelease() {
    streamState.ended = true;
    if (streamState.blank) {
      streamState.blank->~basic_ostringstream();
      streamState.blank = nullptr;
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

// Reads the put area of a line's string buffer, whose pointers std::stringbuf
// keeps protected: a derived class may name them on any std::stringbuf.
struct StringbufPutArea : std::stringbuf {
  static std::string_view finish(std::stringbuf &text) {
    if (!atEnd(text))
      text.pubseekoff(0, std::ios_base::end, std::ios_base::out);
    text.sputc('\n');
    const char *begin = (text.*&StringbufPutArea::pbase)();
    const char *end = (text.*&StringbufPutArea::pptr)();
    return {begin, static_cast<size_t>(end - begin)};
  }

  // Whether the put position stands after the whole text. libstdc++ keeps
  // the end of the get area at the end of the text, as far as it was known
  // before the put position last moved past it; elsewhere, the answer is no.
  static bool atEnd(const std::stringbuf &text) {
#ifdef __GLIBCXX__
    return (text.*&StringbufPutArea::pptr)() >=
           (text.*&StringbufPutArea::egptr)();
#else
    (void)text;
    return false;
#endif
  }

  // Bytes the buffer holds room for (the whole string's capacity while the
  // buffer writes into its own string).
  static std::ptrdiff_t room(const std::stringbuf &text) {
    return (text.*&StringbufPutArea::epptr)() -
           (text.*&StringbufPutArea::pbase)();
  }
};

} // namespace

std::ostringstream &&blankLineStream() {
  StreamState &state = streamState;
  if (!state.blank || !followsGlobalLocale(*state.blank)) {
    if (state.blank)
      state.blank->~basic_ostringstream();
    state.blank = new (state.blankStorage) std::ostringstream();
  }
  return std::move(*state.blank);
}

std::string_view finishLine(std::stringbuf &line) {
  return StringbufPutArea::finish(line);
}

// The blank stream's own buffer is freed. The blank stream is then as a new
// one, but for the room its buffer has. A locale that the line's caller gave
// the buffer comes with it, and has blankLineStream make the blank stream
// anew.
void keepLineBuffer(std::stringbuf &line) {
  StreamState &state = streamState;
  if (state.ended || !state.blank ||
      StringbufPutArea::room(line) > kKeptBufferLimit)
    return;
  if (!state.keepsBuffers)
    releaseKeptBufferAtThreadEnd();
  std::stringbuf &kept = *state.blank->rdbuf();
  kept = std::move(line);
  kept.str(std::string());
}

} // namespace log
} // namespace detail
} // namespace brindle
