#ifndef BRINDLE_FILE_LINE_READER_H
#define BRINDLE_FILE_LINE_READER_H

// The bytes that File::readLine takes from its descriptor, in as few system
// calls as the kind of descriptor allows, while every caller sees what
// readers taking one byte per read(2) would see:
//
// - A regular file is read ahead in blocks. The bytes not yet delivered are
//   given back (the offset is moved back over them) before a write and when
//   the File closes, and File::read takes them first.
// - A pipe or FIFO may have other readers, so nothing after a line may be
//   taken from it. Its waiting bytes are looked at without taking them
//   (tee(2) into a private pipe), and then exactly the bytes through the first
//   LF seen are asked for. What read(2) returns is what counts: another
//   reader may have taken some of the bytes seen in between, so the line ends
//   at the first LF of the bytes actually read, and bytes read past it stay
//   here for the next call. When nothing can be seen, one byte is read, which
//   waits as read(2) does and alone tells the end of the file.
// - Anything else (a terminal, a socket, a device) is read a byte at a time.
//
//   File::LineReader reader(fd);
//   std::string_view piece = reader.take(SIZE_MAX); // "ab\n", or "ab" when
//                                                   // the LF is still to come

#include <brindle/File.h>

#include <cstddef>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace brindle {

class BRINDLE_NO_EXPORT File::LineReader {
public:
  /// Reads from `fd`, which stays the File's: it is never closed here.
  explicit LineReader(int fd);
  ~LineReader();
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  /// The next bytes of the descriptor up to and including the next LF, at
  /// most `limit` of them; fewer when the LF has not come yet. Empty at the end
  /// of the file and on a read error other than EINTR. Valid until the next
  /// call.
  std::string_view take(size_t limit);
  /// As read(2) of `count` bytes into `into`, the bytes already taken and not
  /// delivered first: a regular file is then read on for the rest, any other
  /// descriptor only when nothing was held, so that the call never waits
  /// while it has bytes to return. -1 only when nothing was delivered.
  ssize_t read(char *into, size_t count);
  /// Moves a regular file's offset back over the bytes not delivered and
  /// forgets them, so that the offset is where the caller has read to. Bytes
  /// taken from a pipe cannot go back and stay for the next call.
  void giveBack();

private:
  enum class Source { Unknown, RegularFile, Pipe, OneByteAtATime };

  /// Takes new bytes into `taken`, at most `limit`; false when none came.
  bool refill(size_t limit);
  /// How many bytes through the first LF among at most `count` waiting in the
  /// pipe, seen and not taken; 0 when none could be seen.
  size_t seeWaitingLine(size_t count);
  /// Makes the private pipe that tee(2) copies into; false when it cannot.
  bool openPeekPipe();
  /// From now on the descriptor is read a byte at a time.
  void stopPeeking();

  int fd;
  Source source = Source::Unknown;
  /// Bytes taken from the descriptor and not yet delivered are
  /// taken[begin, end).
  std::vector<char> taken;
  size_t begin = 0;
  size_t end = 0;
  /// The most bytes of a pipe to look at next: small for a new line, doubled
  /// while no LF turns up, so that a short line costs a short copy.
  size_t peekSize;
  int peekReadEnd = -1;
  int peekWriteEnd = -1;
};

} // namespace brindle

#endif
