/*
 * Runs one README example block, named on the command line, and reports what its checks found.
 * runBlock picks the block and has runOnce execute it in a temporary directory; the block's code
 * calls the expect functions, which pass their verdicts to record. Runs and faults gather in one
 * static Results, whose document name must be set before the first fault, since it begins each
 * message. Afterwards runBlock looks for checks that never ran, prints the faults and turns them
 * into the exit status.
 */
#include "TourCheck.h"
// The one parser of a log line's prefix, which needs only the standard
// library: the tour links nothing of the tests but this header.
#include "../support/LogLinePrefix.h"

#include <brindle/Exception.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tour {
namespace {

/// The document the checks stand in, how often each line's check ran, and
/// the faults found.
struct Results {
  std::string document;
  std::map<int, int> runs;
  std::vector<std::string> faults;
};

Results &results() {
  static Results all;
  return all;
}

/// Adds a fault, once: a block run twice may meet the same one twice.
void fault(int line, const std::string &what) {
  // The whole message is what duplicates are judged by, so a block that throws the same error in
  // both runs gives two faults: the second message also says " without" and the file's name.
  std::string message =
      results().document + ":" + std::to_string(line) + ": " + what;
  std::vector<std::string> &faults = results().faults;
  if (std::find(faults.begin(), faults.end(), message) == faults.end())
    faults.push_back(message);
}

/// Makes a fresh directory holding `files`, less the one named `missing`,
/// and makes it the working directory; removes it when done.
class WorkingDirectory {
public:
  WorkingDirectory(const File *files, std::size_t count,
                   const std::string &missing)
      : before(std::filesystem::current_path()) {
    // mkdtemp overwrites the six X's in place, so the path has to be a writable string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "readme-tour-XXXXXX")
            .string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(2);
    }
    place = pattern;
    // Must come before the loop below, which creates the files by their relative names.
    std::filesystem::current_path(place);
    for (std::size_t i = 0; i < count; ++i)
      if (missing != files[i].name)
        std::ofstream(files[i].name, std::ios::binary) << files[i].text;
  }
  // Leaves the directory before deleting it. The error_code overloads report failure without
  // throwing, which in a destructor would end the program.
  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(before, ignored);
    std::filesystem::remove_all(place, ignored);
  }
  WorkingDirectory(const WorkingDirectory &) = delete;
  WorkingDirectory &operator=(const WorkingDirectory &) = delete;

private:
  std::filesystem::path before;
  std::filesystem::path place;
};

/// Runs the block's code once, turning anything it throws into a fault.
void runOnce(const Block &block, const File *files, std::size_t fileCount,
             const std::string &missing) {
  WorkingDirectory directory(files, fileCount, missing);
  std::string how = missing.empty() ? "" : " without " + missing;
  try {
    block.run();
  } catch (const brindle::Exception &e) {
    fault(block.line,
          "the block" + how + " threw brindle::Exception \"" + e.text + "\"");
  } catch (const std::exception &e) {
    fault(block.line, "the block" + how + " threw " + e.what());
  }
}

} // namespace

void record(int line, const std::string &what) {
  // Counted before the verdict is looked at, so a failed check still counts as reached.
  ++results().runs[line];
  if (!what.empty())
    fault(line, what);
}

std::string shown(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '\n') {
      out += "\\n";
    } else if (ch == '"' || ch == '\\') {
      out += '\\';
      // The cast keeps bytes from 0x80 up, negative where char is signed, out of this branch, so
      // UTF-8 text passes unchanged. A tab becomes \x09.
      out += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x",
                    static_cast<unsigned char>(ch));
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string shown(char ch) {
  // Borrows the string escapes, then swaps the outer quotes: a newline gives "\n" in double
  // quotes, four characters, of which the middle two are kept.
  std::string quoted = shown(std::string_view(&ch, 1));
  return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

std::string shown(const char *text) { return shown(std::string_view(text)); }

std::string shown(bool value) { return value ? "true" : "false"; }

std::string shown(long long value) { return std::to_string(value); }

void expectLike(std::string_view actual, std::string_view example,
                const char *expression, int line) {
  std::size_t exampleStamp = logLinePrefix(example).length;
  if (exampleStamp == 0) {
    record(line, "a like string is a log line: time stamp, thread id, then "
                 "the rest; the comment's " +
                     shown(example) + " is none");
    return;
  }
  // Measured apart from the example's prefix, as thread ids can differ in length. Zero means the
  // actual text has no prefix, which fails the check.
  std::size_t stamp = logLinePrefix(actual).length;
  bool same =
      stamp != 0 && actual.substr(stamp) == example.substr(exampleStamp);
  record(line, same ? std::string()
                    : std::string(expression) + " gives " + shown(actual) +
                          ", unlike the comment's " + shown(example));
}

/// The text caught, and the streams' own buffers to put back.
struct Printed::Streams {
  // Has to be declared before the two pointers: their initializers install its buffer and keep the
  // one each stream had. Sharing one buffer keeps output to both streams in the order written.
  std::ostringstream caught;
  std::streambuf *out = std::cout.rdbuf(caught.rdbuf());
  std::streambuf *err = std::cerr.rdbuf(caught.rdbuf());
};

Printed::Printed() : streams(new Streams) {}

Printed::~Printed() {
  // The streams must let go of the caught buffer before it is deleted.
  std::cout.rdbuf(streams->out);
  std::cerr.rdbuf(streams->err);
  delete streams;
}

void Printed::expect(const char *expected, int line) {
  // Nothing is cleared here, so a second call sees the earlier text too.
  std::string text = streams->caught.str();
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  record(line, text == expected ? std::string()
                                : "the statement prints " + shown(text) +
                                      "; the comment says " + shown(expected));
}

int runBlock(int argc, char **argv, const char *document, const File *files,
             std::size_t fileCount, const Block *blocks,
             std::size_t blockCount) {
  results().document = document;
  const Block *block = nullptr;
  for (std::size_t i = 0; i < blockCount && argc == 2; ++i)
    if (std::string(argv[1]) == blocks[i].name)
      block = &blocks[i];
  if (!block) {
    std::cerr << "usage: " << argv[0] << " BLOCK, one of:";
    for (std::size_t i = 0; i < blockCount; ++i)
      std::cerr << ' ' << blocks[i].name;
    std::cerr << '\n';
    return 2;
  }

  runOnce(*block, files, fileCount, "");
  if (*block->without)
    runOnce(*block, files, fileCount, block->without);

  // Both runs add to the same counts, so a check reached in either one passes. A block that throws
  // early also gets a fault for each check it didn't get to.
  for (std::size_t i = 0; i < block->siteCount; ++i)
    if (results().runs[block->sites[i]] == 0)
      fault(block->sites[i], "this check was never reached");
  for (const std::string &what : results().faults)
    std::cerr << what << '\n';
  std::cout << "block " << block->name << ": " << block->siteCount
            << " checks, " << results().faults.size() << " faults\n";
  return results().faults.empty() ? 0 : 1;
}

} // namespace tour
