// Blocks of /proc/<pid>/status-style "Key:\tvalue" lines, about 50 MiB in
// memory, one block per process and a blank line after each: the keys are
// compared with literals and the memory sizes and thread counts summed.

#include "WorkloadSupport.h"
#include <brindle/ZString.h>

#include <tuple>

using brindle::ZString;
using namespace workload;

namespace {

// Builds random process status blocks in memory until the size is reached and parses them with two
// programs, one on ZString and one on std::string_view. Each program cuts a line, takes the key up
// to the first ':' and skips the blanks after it, then picks what to add by comparing the key with
// five literals. An empty line ends a block and counts one process. The measuring helpers take the
// expected summary from the string_view program, so a change to the counting rules of one parser
// has to be made in the other as well.
const size_t kStatusSize = size_t{50} << 20;

struct StatusSummary {
  size_t processes = 0;
  size_t lines = 0;
  // Stays 0 on the generated text, where each line that is not empty has a colon.
  size_t malformed = 0; // lines without a ':'
  long long rssKiB = 0;
  long long sizeKiB = 0;
  long long threads = 0;
  size_t running = 0;
  size_t nameBytes = 0;

  // Compares all eight counters; a new one belongs in both ties, or a difference in it would not
  // fail the run.
  bool operator==(const StatusSummary &o) const {
    return std::tie(processes, lines, malformed, rssKiB, sizeKiB, threads,
                    running, nameBytes) ==
           std::tie(o.processes, o.lines, o.malformed, o.rssKiB, o.sizeKiB,
                    o.threads, o.running, o.nameBytes);
  }
};

// Right-aligns the number in eight columns: 1234 becomes four blanks, then "1234 kB". The min()
// keeps the unsigned subtraction from wrapping should a number have more than eight digits.
std::string kib(std::mt19937 &rng, size_t high) {
  std::string digits = std::to_string(number(rng, 0, high));
  return std::string(8 - std::min<size_t>(digits.size(), 8), ' ') + digits +
         " kB";
}

std::string hex(std::mt19937 &rng) {
  return bench::randomText(rng, 16, "0123456789abcdef");
}

// One process's block, with the keys and the value shapes the kernel writes.
std::string statusBlock(std::mt19937 &rng) {
  // One state in five starts with 'R', the letter the parsers count as running.
  const std::vector<std::string> states = {"S (sleeping)", "S (sleeping)",
                                           "R (running)", "I (idle)",
                                           "D (disk sleep)"};
  std::string pid = std::to_string(number(rng, 1, 4194304));
  std::string uid = std::to_string(number(rng, 0, 65535));
  // Built once, before any timing; the temporaries cost nothing measured.
  // NOLINTBEGIN(performance-inefficient-string-concatenation)
  std::string block =
      "Name:\t" + word(rng, 2, 15) + "\nUmask:\t0022\nState:\t" +
      pick(rng, states) + "\nTgid:\t" + pid + "\nNgid:\t0\nPid:\t" + pid +
      "\nPPid:\t" + std::to_string(number(rng, 1, 9999)) +
      "\nTracerPid:\t0\nUid:\t" + uid + '\t' + uid + '\t' + uid + '\t' + uid +
      "\nGid:\t" + uid + '\t' + uid + '\t' + uid + '\t' + uid +
      "\nFDSize:\t64\nGroups:\t4 24 27 30 46 100\n";
  // The pid is drawn once per block and repeated under each of these keys.
  block += "NStgid:\t" + pid + "\nNSpid:\t" + pid + "\nNSpgid:\t" + pid +
           "\nNSsid:\t" + pid + '\n';
  for (const char *key : {"VmPeak", "VmSize", "VmLck", "VmPin", "VmHWM",
                          "VmRSS", "RssAnon", "RssFile", "RssShmem", "VmData",
                          "VmStk", "VmExe", "VmLib", "VmPTE", "VmSwap"})
    block += std::string(key) + ":\t" + kib(rng, 9999999) + '\n';
  block += "HugetlbPages:\t       0 kB\nCoreDumping:\t0\nTHP_enabled:\t1\n"
           "Threads:\t" +
           std::to_string(number(rng, 1, 64)) + "\nSigQ:\t0/127431\n";
  // These keys take a mask of 16 hex digits. The parsers cut and compare them like the others but
  // add nothing for them: of the 57 keyed lines in a block, five feed a sum.
  for (const char *key : {"SigPnd", "ShdPnd", "SigBlk", "SigIgn", "SigCgt",
                          "CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"})
    block += std::string(key) + ":\t" + hex(rng) + '\n';
  block += "NoNewPrivs:\t0\nSeccomp:\t0\nSeccomp_filters:\t0\n"
           "Speculation_Store_Bypass:\tthread vulnerable\n"
           "SpeculationIndirectBranch:\tconditional enabled\n"
           "Cpus_allowed:\tffff\nCpus_allowed_list:\t0-15\n"
           "Mems_allowed:\t00000001\nMems_allowed_list:\t0\n"
           "voluntary_ctxt_switches:\t" +
           std::to_string(number(rng, 0, 999999)) +
           "\nnonvoluntary_ctxt_switches:\t" +
           std::to_string(number(rng, 0, 9999)) + "\n\n";
  // NOLINTEND(performance-inefficient-string-concatenation)
  return block;
}

const std::string &statusText() {
  static const std::string text = [] {
    std::mt19937 rng(bench::kSeed);
    std::string made;
    made.reserve(kStatusSize + 4096);
    // Appends whole blocks only, so the text ends with a blank line and the last process is
    // counted too.
    while (made.size() < kStatusSize)
      made += statusBlock(rng);
    return made;
  }();
  return text;
}

StatusSummary statusWithZString(std::string &input) {
  ZString text(input);
  StatusSummary summary;
  while (!text.eod()) {
    ZString line = text.goeol();
    // Tested before the line is counted, so `lines` leaves out the blank separators. A block
    // without a blank line after it would not count as a process.
    if (line.getLength() == 0) {
      ++summary.processes; // the blank line after a block
      continue;
    }
    ++summary.lines;
    // Without a ':' the token takes the whole line, and the check for the colon then fails.
    ZString key = line.getTokenExclude(":");
    if (!line.ifNext(":")) {
      ++summary.malformed;
      continue;
    }
    // Moves over the TAB and the padding, so that the number, the state letter or the name is at
    // the cursor. From "VmRSS:\t    1234 kB" numberAt() then takes 1234, and the unit is left
    // unread.
    line.skipWhitespace();
    if (key.equals("VmRSS"))
      summary.rssKiB += numberAt(line);
    else if (key.equals("VmSize"))
      summary.sizeKiB += numberAt(line);
    else if (key.equals("Threads"))
      summary.threads += numberAt(line);
    else if (key.equals("State"))
      summary.running += line.startsWith("R");
    else if (key.equals("Name"))
      summary.nameBytes += line.getLength();
  }
  return summary;
}

StatusSummary statusWithStringView(std::string_view text) {
  StatusSummary summary;
  while (!text.empty()) {
    std::string_view line = nextLine(text);
    if (line.empty()) {
      ++summary.processes;
      continue;
    }
    ++summary.lines;
    std::string_view key = tokenUntil(line, ':');
    if (!skipPrefix(line, ":")) {
      ++summary.malformed;
      continue;
    }
    // Needed before toInt(): std::from_chars does not skip leading blanks, so a padded size would
    // give 0. It stops at the blank before "kB".
    skipBlanks(line);
    if (key == "VmRSS")
      summary.rssKiB += toInt(line);
    else if (key == "VmSize")
      summary.sizeKiB += toInt(line);
    else if (key == "Threads")
      summary.threads += toInt(line);
    else if (key == "State")
      summary.running += !line.empty() && line[0] == 'R';
    else if (key == "Name")
      summary.nameBytes += line.size();
  }
  return summary;
}

void BM_StatusBlocks_ZString(benchmark::State &state) {
  // The text is generated on the first call, while the arguments are evaluated, so before the
  // timed loop.
  measureOursInMemory(state, "workload: /proc status blocks, 50 MiB",
                      statusText(), statusWithStringView, statusWithZString);
}

void BM_StatusBlocks_StringView(benchmark::State &state) {
  measureTwinInMemory(state, statusText(), statusWithStringView);
}

} // namespace

BENCHMARK(BM_StatusBlocks_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusBlocks_StringView)->Unit(benchmark::kMillisecond);
