#ifndef BRINDLE_TESTS_LINE_MODEL_H
#define BRINDLE_TESTS_LINE_MODEL_H

// What File must deliver however it reads: its line algorithm taken one byte
// per read(2), over a regular file held in memory, with whole reads, writes
// at the offset and appends by another writer. A line ends at LF, every CR
// is dropped, and the last line arrives together with eof.
//
//   ByteByByteFile model("ab\r\ncd");
//   model.readLine();               // 2, buffer "ab", eof false
//   model.readLine();               // 2, buffer "cd", eof true
//   linesUntilEof("ab\r\ncd");      // {"ab", "cd"}

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class ByteByByteFile {
public:
  explicit ByteByByteFile(std::string content) : content(std::move(content)) {}

  int readLine() {
    buffer.clear();
    char byte = 0;
    if (!readByte(byte))
      eof = true;
    while (!eof && byte != '\n') {
      if (byte != '\r')
        buffer += byte;
      if (!readByte(byte))
        eof = true;
    }
    return static_cast<int>(buffer.size());
  }
  int read(size_t request) {
    buffer = content.substr(position, request);
    position += buffer.size();
    return static_cast<int>(buffer.size());
  }
  void write(const std::string &bytes) {
    content.replace(position, bytes.size(), bytes);
    position += bytes.size();
  }
  void append(const std::string &bytes) { content += bytes; }

  std::string content;
  std::string buffer;
  bool eof = false;

private:
  size_t position = 0;

  bool readByte(char &byte) {
    if (position >= content.size())
      return false;
    byte = content[position++];
    return true;
  }
};

// The lines readLine delivers from `content`, call by call, up to and
// including the one that arrives with eof.
inline std::vector<std::string> linesUntilEof(std::string content) {
  ByteByByteFile model(std::move(content));
  std::vector<std::string> lines;
  while (!model.eof) {
    model.readLine();
    lines.push_back(model.buffer);
  }
  return lines;
}

#endif
