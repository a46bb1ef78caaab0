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
/// next setBufferSize, read or readLine. A File is used by one thread at a
/// time and is never copied.
///
/// Through one File, every read, readLine and write behaves as if readLine
/// took one byte per read(2). The descriptor's offset, which other holders of
/// the open file (a child made by fork(), a dup) share, is not always exact:
/// on a regular file readLine may read ahead, up to 64 KiB, and the offset
/// then stands past the bytes delivered until syncOffset(), write() or the
/// destructor puts it back just after them. Before another holder reads or
/// writes at the shared offset, call syncOffset(); this File reads on from
/// wherever the offset then stands. Bytes appended to the file later are seen;
/// bytes changed in place after they were read ahead are not.
/// On a pipe or FIFO readLine takes from the pipe exactly the line, LF
/// included, so a reader that takes over the pipe after the call finds every
/// byte after the line. A reader that reads the pipe during the call may take
/// some of the line's bytes first: the two then divide the bytes between them
/// as two byte-at-a-time readers could, and bytes that read(2) returned past
/// the LF are kept for the next readLine or read, which returns them without
/// waiting for more. Other descriptors (terminals, sockets, devices) are read
/// one byte per read(2), so their offset is always exact.

#include <brindle/ZString.h>
#include <brindle/brindle_export.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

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
  /// Puts a regular file's offset back just after the last byte delivered,
  /// for another holder of the open file to read or write on from there.
  /// Bytes taken from a pipe cannot go back and stay for the next readLine or
  /// read.
  void syncOffset();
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
  /// True once readLine has met the end of the file, as a blocking read(2)
  /// reports it (no writer left and nothing buffered), or a read error.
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
  class LineReader;
  /// How readLine takes bytes from the descriptor; made by the first readLine.
  std::unique_ptr<LineReader> lineReader;

  void open(std::string fileName, int mode, int authority);
  /// Reallocates the buffer to `bytes` bytes, leaving `size` as it is.
  void reserve(size_t bytes);
  /// Appends the bytes to the line in the buffer, every CR dropped.
  void appendToLine(std::string_view bytes);
  void writeBytes(const char *bytes, size_t count);
};

} // namespace brindle

#endif
