// Passwd-format records, about 50 MiB, read whole, cut into lines and split
// into 7 fields; the uid is a digit token, converted.

#include "WorkloadSupport.h"
#include <brindle/File.h>
#include <brindle/ZString.h>

#include <array>
#include <tuple>

using brindle::File;
using brindle::ZString;
using namespace workload;

namespace {

// Writes random passwd records to a temporary file once, then reads and parses that file in each
// timed iteration, with brindle's File and ZString or with read(2) and std::string_view. Both
// parsers skip a line that does not have exactly seven fields and pass the rest to the same add(),
// so the two cannot differ in how they sum. The string_view program's summary is computed once and
// is what both benchmarks are checked against.
const size_t kPasswdSize = size_t{50} << 20;

struct PasswdSummary {
  size_t records = 0;
  size_t loginUsers = 0; // uid 1000 or more, shell /bin/bash
  long long uidSum = 0;
  size_t nameBytes = 0;
  size_t homeBytes = 0;

  bool operator==(const PasswdSummary &o) const {
    return std::tie(records, loginUsers, uidSum, nameBytes, homeBytes) ==
           std::tie(o.records, o.loginUsers, o.uidSum, o.nameBytes,
                    o.homeBytes);
  }
  // Takes one valid record. The condition adds 0 or 1: uid 1000 with bash counts as a login user,
  // uid 999 with bash does not.
  void add(size_t name, int uid, size_t home, bool bash) {
    ++records;
    uidSum += uid;
    nameBytes += name;
    homeBytes += home;
    loginUsers += uid >= 1000 && bash;
  }
};

const std::string &passwdFile() {
  static const std::string path = [] {
    std::mt19937 rng(bench::kSeed);
    const std::vector<std::string> shells = {"/bin/bash", "/bin/sh",
                                             "/usr/sbin/nologin", "/bin/zsh"};
    std::string text;
    text.reserve(kPasswdSize + 256);
    while (text.size() < kPasswdSize) {
      std::string name = word(rng, 3, 12);
      // Built once, before any timing; the temporaries cost nothing measured.
      // NOLINTBEGIN(performance-inefficient-string-concatenation)
      text += name + ":x:" + std::to_string(number(rng, 0, 65535)) + ':' +
              std::to_string(number(rng, 0, 65535)) + ':' + word(rng, 3, 10) +
              ' ' + word(rng, 3, 12) + ",,,:/home/" + name + ':' +
              pick(rng, shells) + '\n';
      // NOLINTEND(performance-inefficient-string-concatenation)
    }
    return fileOf("passwd", text);
  }();
  return path;
}

PasswdSummary passwdWithZString(const std::string &path) {
  File file(path, O_RDONLY, 0);
  file.read();
  ZString text = file.asZString();
  ZString colon(":");
  ZString line; // one view for every line keeps its list's storage
  PasswdSummary summary;
  while (!text.eod()) {
    line.setZString(text.goeol());
    // The list belongs to the reused line, so its fields have to be read before the next line is
    // set.
    std::vector<ZString> &fields = line.split(colon, 0);
    if (fields.size() != 7)
      continue;
    int uid = fields[2].getTokenInclude("0123456789").asInteger();
    // Counting from 0, field 0 is the name, 2 the uid, 5 the home directory and 6 the shell.
    summary.add(fields[0].getLength(), uid, fields[5].getLength(),
                fields[6].equals("/bin/bash"));
  }
  return summary;
}

PasswdSummary passwdWithStringView(const std::string &path) {
  // The views below point into this string, so it has to live until the loop ends.
  std::string bytes = readWholeFile(path);
  std::string_view text = bytes;
  PasswdSummary summary;
  while (!text.empty()) {
    std::string_view line = nextLine(text);
    std::array<std::string_view, 7> fields;
    size_t count = 0;
    while (count < fields.size()) {
      size_t colon = line.find(':');
      fields[count++] = line.substr(0, colon);
      if (colon == std::string_view::npos)
        break;
      // Runs only when a colon was found. With six colons the seventh field ends the loop by the
      // break and `line` still starts where that field does; with a seventh colon `line` moves on
      // past it, which the test below detects.
      line.remove_prefix(colon + 1);
    }
    // A colon after the seventh field makes an eighth: not a record.
    if (count != 7 || fields[6].data() != line.data())
      continue;
    summary.add(fields[0].size(), toInt(fields[2]), fields[5].size(),
                fields[6] == "/bin/bash");
  }
  return summary;
}

const PasswdSummary &passwdExpected() {
  static const PasswdSummary summary = passwdWithStringView(passwdFile());
  return summary;
}

void BM_Passwd_ZString(benchmark::State &state) {
  bench::describe(state,
                  "workload: passwd records, 50 MiB, read + goeol + split");
  // Evaluating the expected summary writes the file and runs the string_view program before the
  // timed loop starts. The reading of the file is inside the loop and is part of the time.
  measure(state, passwdExpected(), kPasswdSize,
          [] { return passwdWithZString(passwdFile()); });
}

void BM_Passwd_StringView(benchmark::State &state) {
  bench::goal(state, kGoalAgainstStringView);
  measure(state, passwdExpected(), kPasswdSize,
          [] { return passwdWithStringView(passwdFile()); });
}

} // namespace

BENCHMARK(BM_Passwd_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Passwd_StringView)->Unit(benchmark::kMillisecond);
