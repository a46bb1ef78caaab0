#ifndef BRINDLE_FILE_H
#define BRINDLE_FILE_H

/// @file
/// File: one POSIX file descriptor and one owned, growable buffer.
///
///   brindle::File file("/etc/hostname", O_RDONLY, 0);  // buffer sized by stat
///   file.read();                     // whole file into the buffer
///   brindle::ZString text = file.asZString();
///
///   brindle::File lines("app.conf", O_RDONLY, 0);
///   while (true) {
///     int length = lines.readLine(); // one line, LF and every CR dropped
///     if (length == 0 && lines.eof())
///       break;
///     use(lines.asZString());
///   }
///
/// The constructors throw Exception "Error opening file <name>." when open(2)
/// fails, leaving nothing allocated. The buffer is managed with realloc, so it
/// may move whenever it is resized: views from asZString() are valid until the
/// next setBufferSize, read or readLine. A File is used by one thread at a time
/// and is never copied.
///
/// Every read, readLine and write behaves as if readLine took one byte per
/// read(2). On a regular file readLine in fact reads ahead in 64 KiB blocks:
/// read() delivers those bytes first, and write() and the destructor put the
/// descriptor's offset back just after the last byte delivered. Bytes appended
/// to the file later are seen; bytes changed in place after they were read
/// ahead are not. On a pipe or FIFO readLine looks at the bytes waiting in it
/// without taking them (tee(2) into a private pipe) and then takes exactly the
/// line, LF included, so another reader of the pipe still finds every byte
/// after it. Other descriptors (terminals, sockets, devices) are read one byte
/// per read(2).

#include <brindle/ZString.h>
#include <brindle/brindle_export.h>

#include <cstddef>
#include <string>
#include <vector>

namespace brindle {

/// One POSIX file descriptor and one owned buffer that grows as needed; see
/// the file overview for examples.
class BRINDLE_EXPORT File {
public:
  /// @name Opening and closing
  /// @{

  /// Opens `fileName` with the open(2) flags `mode` and permission bits
  /// `authority`; the buffer starts at the size stat(2) reports (0 if none).
  File(std::string fileName, int mode, int authority);
  /// The same, the name being the view's whole text.
  File(const ZString &fileName, int mode, int authority);
  /// The same with a C string as the name.
  File(const char *fileName, int mode, int authority);
  /// Closes the descriptor and releases the buffer. A File registered as
  /// Log's file sink is unregistered first.
  ~File();

  /// Not copyable: each File holds the only handle to its descriptor.
  File(const File &) = delete;
  /// Not assignable, for the same reason.
  File &operator=(const File &) = delete;
  /// @}

  /// @name Reading
  /// @{

  /// Resizes the buffer to `size` bytes, keeping the first min(old, new); 0
  /// releases it. Throws std::bad_alloc, changing nothing, when memory runs
  /// out.
  void setBufferSize(size_t size);
  /// Reads at most `size` bytes from the current position into the buffer,
  /// which then shrinks to what was read; returns that count, or -1 on error
  /// (buffer unchanged). At most one read(2): a short read is not continued.
  int read();
  /// Reads the next line into the buffer without its LF and with every CR
  /// removed, and returns its length. A line of any length is read whole.
  /// Empty lines and the end of the file both return 0; eof() tells them
  /// apart. A read error other than EINTR ends the line and sets eof(). Once
  /// eof() is true each call still consumes one byte, if there is one, and
  /// returns 0.
  int readLine();
  /// @}

  /// @name Writing
  /// @{

  /// One write(2) of all the bytes; the result is not examined.
  void write(std::string data);
  /// One write(2) of the C string's bytes before its terminator; the result is
  /// not examined.
  void write(const char *data);
  /// One write(2) of the view's unparsed part (getLength() bytes from the
  /// cursor); the result is not examined.
  void write(const ZString &data);
  /// @}

  /// @name The buffer and the end of the file
  /// @{

  /// A copy of the `size` bytes at `buffer`.
  std::string asString() const;
  /// The member view re-aimed at the `size` bytes at `buffer`; every call
  /// returns the same object.
  ZString &asZString();
  /// True once readLine has met the end of the file (or a read error).
  bool eof() const;
  /// @}

  /// @name Fields
  /// @{

  char *buffer;         ///< the buffer, or null; moves when resized
  size_t size;          ///< bytes at `buffer` that the operations use
  std::string fileName; ///< the name the file was opened under, as passed
  /// @}

private:
  int fd;
  ZString zstring;
  bool mEof;
  size_t capacity; ///< bytes allocated at buffer, never fewer than size
  /// Bytes read ahead are readAhead[aheadBegin, aheadEnd). The block is sized
  /// on the first readLine: 64 KiB for a regular file, where the bytes were
  /// taken from the descriptor but not yet delivered, and for a pipe, where
  /// they were only looked at and are still in it; 1 byte for anything else.
  std::vector<char> readAhead;
  size_t aheadBegin;
  size_t aheadEnd;
  /// The private pipe that tee(2) copies a pipe's waiting bytes into; both
  /// ends are -1 until readLine first meets a pipe.
  struct PeekPipe {
    int readEnd = -1;
    int writeEnd = -1;
    PeekPipe() = default;
    PeekPipe(const PeekPipe &) = delete;
    PeekPipe &operator=(const PeekPipe &) = delete;
    ~PeekPipe();
  } peekPipe;
  /// True while readLine peeks at a pipe rather than reading from it.
  bool peeking = false;

  void open(std::string fileName, int mode, int authority);
  /// Makes sure at least one byte waits in the read-ahead, looking at no more
  /// than `peekSize` bytes of a pipe; false at the end of the file or on a
  /// read error.
  bool fillReadAhead(size_t peekSize);
  /// Looks at up to `count` bytes waiting in the pipe without taking them.
  /// Falls back to byte reads for good when the pipe cannot be peeked at.
  bool peekAhead(size_t count);
  /// Gives up peeking: from now on the descriptor is read one byte at a time.
  bool fallBackToByteReads();
  /// Delivers the first `count` bytes of the read-ahead: from a pipe it takes
  /// exactly them, into the read-ahead's own bytes. Returns how many it
  /// delivered, fewer only when the pipe held less than was looked at.
  size_t takeAhead(size_t count);
  /// Moves the descriptor's offset back over the bytes not yet delivered and
  /// forgets them, so that the offset is the position the caller has reached.
  void returnReadAhead();
  /// Appends [from, to) to the line in the buffer, every CR dropped.
  void appendToLine(const char *from, const char *to);
  void writeBytes(const char *bytes, size_t count);
};

} // namespace brindle

#endif
