#ifndef BRINDLE_BENCH_SUPPORT_H
#define BRINDLE_BENCH_SUPPORT_H

// What the benchmark programs share: inputs generated from a fixed seed, so
// every run and every variant sees the same bytes, a temporary directory for
// the benchmarks that need real files, and require() for the checks of their
// results, which ends the run with a failure status when a result is wrong.
// heapAllocations() counts only in the programs that link
// brindle-counting-allocator.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "CountingAllocator.h"
#include "RandomText.h"
#include "Require.h"
#include "TempDir.h"

#include <fcntl.h>
#include <unistd.h>

namespace bench {

inline constexpr std::uint32_t kSeed = 20240607;

inline constexpr std::string_view kLowercase = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view kAlphanumeric =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Printable ASCII: no CR, no LF, no zero byte.
inline constexpr std::string_view kPrintable =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    "abcdefghijklmnopqrstuvwxyz{|}~";

// The shared generator and allocation count, under the names the
// benchmarks use.
using ::heapAllocations;
using ::randomText;

// The one temporary directory of this process, removed at exit.
inline const TempDir &tempDir() {
  static const TempDir dir;
  return dir;
}

// Writes `repeat` copies of `bytes` to a new file at `path` and waits until
// they reach the disk, so that no write-back runs while the file is timed.
inline void writeFile(const std::string &path, std::string_view bytes,
                      size_t repeat = 1) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), path);
  for (size_t copy = 0; copy < repeat; ++copy) {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (wrote < 0) {
        int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), path);
      }
      done += static_cast<size_t>(wrote);
    }
  }
  ::fsync(fd);
  ::close(fd);
}

} // namespace bench

#endif
