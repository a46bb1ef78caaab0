// Reading files: File::readLine over a 64 MiB file of lines against
// std::getline on a std::ifstream, and opening plus File::read of a 256 MiB
// file against what a caller writes by hand: open, fstat, a new buffer of the
// file's size and read(2) until it is full; and against the same read(2) loop
// into a buffer that was written before the run, so that its pages are mapped
// already and only the copy is paid for. The files are written once, into a
// temporary directory removed at exit, and are read from the page cache.

#include "BenchGoal.h"
#include "BenchSupport.h"
#include <brindle/File.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using brindle::File;

namespace {

const size_t kLinesFileSize = 64 << 20;
const size_t kWholeFileSize = 256 << 20;
const size_t kMaxLineLength = 160; // LF not counted

struct TestFile {
  std::string path;
  size_t size = 0;
  size_t lines = 0;
};

// Lines of 0 to kMaxLineLength printable bytes, each ended by an LF.
const TestFile &linesFile() {
  static const TestFile file = [] {
    std::mt19937 rng(bench::kSeed);
    std::uniform_int_distribution<size_t> length(0, kMaxLineLength);
    TestFile made{bench::tempDir().file("lines.txt"), 0, 0};
    std::string text;
    text.reserve(kLinesFileSize + kMaxLineLength + 1);
    while (text.size() < kLinesFileSize) {
      text += bench::randomText(rng, length(rng), bench::kPrintable);
      text += '\n';
      ++made.lines;
    }
    bench::writeFile(made.path, text);
    made.size = text.size();
    return made;
  }();
  return file;
}

// 1 MiB of random bytes written over and over.
const TestFile &wholeFile() {
  static const TestFile file = [] {
    const size_t block = 1 << 20;
    std::mt19937 rng(bench::kSeed);
    TestFile made{bench::tempDir().file("whole.bin"), kWholeFileSize, 0};
    bench::writeFile(made.path,
                     bench::randomText(rng, block, bench::kPrintable),
                     kWholeFileSize / block);
    return made;
  }();
  return file;
}

void finish(benchmark::State &state, const TestFile &file, size_t got,
            size_t expected) {
  require(got == expected, "read the whole amount");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size));
}

void BM_ReadLine_File(benchmark::State &state) {
  bench::describe(state, "File::readLine, 64 MiB");
  const TestFile &input = linesFile();
  size_t lines = 0;
  for (auto _ : state) {
    File file(input.path, O_RDONLY, 0);
    lines = 0;
    while (true) {
      int length = file.readLine();
      if (length == 0 && file.eof())
        break;
      benchmark::DoNotOptimize(file.buffer);
      ++lines;
    }
  }
  finish(state, input, lines, input.lines);
}

void BM_ReadLine_Getline(benchmark::State &state) {
  bench::goal(state, 1.0);
  const TestFile &input = linesFile();
  size_t lines = 0;
  for (auto _ : state) {
    std::ifstream stream(input.path);
    std::string line;
    lines = 0;
    while (std::getline(stream, line)) {
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  }
  finish(state, input, lines, input.lines);
}

void BM_ReadWhole_File(benchmark::State &state) {
  bench::describe(state, "open + File::read, 256 MiB");
  const TestFile &input = wholeFile();
  size_t got = 0;
  for (auto _ : state) {
    File file(input.path, O_RDONLY, 0);
    got = static_cast<size_t>(file.read());
    benchmark::DoNotOptimize(file.buffer);
  }
  finish(state, input, got, input.size);
}

// open, fstat, read(2) until the file's size is read, into `buffer`, or into
// a new buffer of that size when `buffer` is null; close.
size_t readByHand(const std::string &path, char *buffer) {
  int fd = ::open(path.c_str(), O_RDONLY);
  struct stat status {};
  ::fstat(fd, &status);
  auto size = static_cast<size_t>(status.st_size);
  std::unique_ptr<char[]> fresh(buffer ? nullptr : new char[size]);
  char *into = buffer ? buffer : fresh.get();
  size_t filled = 0;
  while (filled < size) {
    ssize_t got = ::read(fd, into + filled, size - filled);
    if (got <= 0)
      break;
    filled += static_cast<size_t>(got);
  }
  ::close(fd);
  benchmark::DoNotOptimize(into);
  return filled;
}

void BM_ReadWhole_FstatRead(benchmark::State &state) {
  bench::goal(state, 1.1);
  const TestFile &input = wholeFile();
  size_t got = 0;
  for (auto _ : state)
    got = readByHand(input.path, nullptr);
  finish(state, input, got, input.size);
}

// What reading costs without a page fault: the buffer is written once before
// the run, so the kernel has mapped every page of it.
void BM_ReadWhole_MappedRead(benchmark::State &state) {
  bench::goal(state, 1.5);
  const TestFile &input = wholeFile();
  std::unique_ptr<char[]> buffer(new char[input.size]);
  std::memset(buffer.get(), 0, input.size);
  size_t got = 0;
  for (auto _ : state)
    got = readByHand(input.path, buffer.get());
  finish(state, input, got, input.size);
}

} // namespace

BENCHMARK(BM_ReadLine_File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLine_Getline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWhole_File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWhole_FstatRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWhole_MappedRead)->Unit(benchmark::kMillisecond);
