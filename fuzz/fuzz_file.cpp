// File target: writes the input to an in-memory file through File::write,
// partly from a view that ends right before an inaccessible page, reads it
// back with readLine, with read, and with readLine followed by read, then
// feeds it through a pipe in chunks and reads that with readLine, once whole
// and once handing the rest of the pipe to a second reader. Every result must
// match a plain model: lines cut at LF, every CR dropped, the last line
// arriving together with eof(), and nothing after a line taken from a pipe.
//
// Input: a byte choosing how many lines to take before switching to read, a
// byte choosing the pipe's chunk size, a byte choosing where the written
// contents pass from a standard string to a view, then the contents.

#include <brindle/File.h>
#include "FuzzInput.h"
#include "GuardedBytes.h"
#include "LineModel.h"
#include "Require.h"
#include <brindle/ZString.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using brindle::File;

// A descriptor's name, for opening it afresh through File.
std::string nameOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

void requireLines(File &file, const std::vector<std::string> &lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    int length = file.readLine();
    require(static_cast<size_t>(length) == lines[i].size() &&
                file.asString() == lines[i],
            "readLine line");
    require(file.eof() == (i + 1 == lines.size()), "readLine eof");
  }
  require(file.readLine() == 0 && file.eof(), "readLine after the end");
}

void checkWholeRead(const std::string &name, const std::string &contents) {
  File file(name, O_RDONLY, 0);
  require(file.size == contents.size(), "buffer sized by stat");
  require(file.read() == static_cast<int>(contents.size()), "read count");
  require(file.asString() == contents && file.asZString().equals(contents),
          "read bytes");
  require(file.read() == 0 && file.size == 0 && !file.eof(), "read at the end");
}

// `taken` lines by readLine, then the rest of the file by one read.
void checkMixedRead(const std::string &name, const std::string &contents,
                    size_t taken) {
  File file(name, O_RDONLY, 0);
  size_t offset = 0;
  for (size_t i = 0; i < taken; ++i) {
    file.readLine();
    offset = contents.find('\n', offset) + 1;
  }
  file.setBufferSize(contents.size() - offset + 1);
  require(file.read() == static_cast<int>(contents.size() - offset) &&
              file.asString() == contents.substr(offset),
          "read after readLine");
}

// Writes the contents into a new pipe in chunks of `chunk` bytes from a
// thread of its own, then closes the write end.
class PipeWriter {
public:
  PipeWriter(const std::string &contents, size_t chunk) {
    require(pipe(ends) == 0, "pipe");
    writer = std::thread([this, &contents, chunk] {
      for (size_t at = 0; at < contents.size(); at += chunk) {
        size_t count = std::min(chunk, contents.size() - at);
        require(write(ends[1], contents.data() + at, count) ==
                    static_cast<ssize_t>(count),
                "pipe write");
      }
      close(ends[1]);
    });
  }
  ~PipeWriter() { writer.join(); }
  PipeWriter(const PipeWriter &) = delete;
  PipeWriter &operator=(const PipeWriter &) = delete;

  // The read end; the caller closes it.
  int readEnd() const { return ends[0]; }

private:
  int ends[2] = {-1, -1};
  std::thread writer;
};

void checkPipe(const std::string &contents, size_t chunk,
               const std::vector<std::string> &lines) {
  PipeWriter pipe(contents, chunk);
  File file(nameOf(pipe.readEnd()), O_RDONLY, 0);
  close(pipe.readEnd());
  requireLines(file, lines);
}

// After readLine has taken `taken` lines from a pipe, a second reader of the
// same pipe finds every byte after them.
void checkPipeHandOver(const std::string &contents, size_t chunk,
                       size_t taken) {
  PipeWriter pipe(contents, chunk);
  size_t offset = 0;
  {
    File file(nameOf(pipe.readEnd()), O_RDONLY, 0);
    for (size_t i = 0; i < taken; ++i) {
      file.readLine();
      offset = contents.find('\n', offset) + 1;
    }
  }
  std::string rest;
  char block[4096];
  for (ssize_t got; (got = read(pipe.readEnd(), block, sizeof block)) > 0;)
    rest.append(block, static_cast<size_t>(got));
  close(pipe.readEnd());
  require(rest == contents.substr(offset),
          "a second reader finds every byte after the lines");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in(data, size);
  uint8_t lineChoice = in.takeByte();
  size_t chunk = 1 + in.takeByte();
  uint8_t splitChoice = in.takeByte();
  GuardedBytes guarded(in.takeBytes(size));
  std::string contents(guarded.data(), guarded.size());
  std::vector<std::string> lines = linesUntilEof(contents);

  int memory = memfd_create("brindle-fuzz-file", MFD_CLOEXEC);
  require(memory >= 0, "memfd_create");
  std::string name = nameOf(memory);
  {
    // A standard string for the first bytes, a guarded view for the rest.
    size_t split = splitChoice % (contents.size() + 1);
    brindle::ZString nameView(name);
    File out(nameView, O_WRONLY | O_TRUNC, 0);
    out.write(contents.substr(0, split));
    brindle::ZString rest = guarded.view().substring(static_cast<int>(split));
    out.write(rest);
  }
  struct stat status {};
  require(fstat(memory, &status) == 0 &&
              static_cast<size_t>(status.st_size) == contents.size(),
          "File::write wrote the whole view");

  checkWholeRead(name, contents);
  {
    File file(name, O_RDONLY, 0);
    requireLines(file, lines);
  }
  checkMixedRead(name, contents, lineChoice % lines.size());
  close(memory);

  checkPipe(contents, chunk, lines);
  checkPipeHandOver(contents, chunk, lineChoice % lines.size());
  return 0;
}
