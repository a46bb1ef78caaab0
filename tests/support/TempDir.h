#ifndef BRINDLE_TESTS_TEMP_DIR_H
#define BRINDLE_TESTS_TEMP_DIR_H

// A directory of its own under the system's temporary directory, removed
// with everything in it when the object is destroyed, and whole-file helpers
// for tests that work on real files.
//
//   TempDir dir;
//   std::string path = dir.write("lines.txt", "a\nb\n");
//   readFile(path);   // "a\nb\n"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

class TempDir {
public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brindle-test-XXXXXX")
            .string();
    if (!mkdtemp(pattern.data()))
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &path() const { return path_; }
  // The path of `name` inside the directory; the file need not exist.
  std::string file(std::string_view name) const {
    return (path_ / name).string();
  }
  // Creates or replaces the file `name` with exactly `bytes`; returns its path.
  std::string write(std::string_view name, std::string_view bytes) const {
    std::string written = file(name);
    std::ofstream(written, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return written;
  }

private:
  std::filesystem::path path_;
};

// Every byte of the file at `path`; empty when it cannot be read.
inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Appends `bytes` to the file at `path` through a descriptor of its own, as
// another writer would.
inline void appendFile(const std::string &path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#endif
