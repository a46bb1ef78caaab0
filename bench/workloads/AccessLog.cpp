// Combined access-log lines, about 100 MiB, taken apart into host, ident,
// user, the [time] and the "request" as containers, the status and the byte
// count: lines from File::read + goeol (against the string_view program and
// absl::StrSplit + absl::SimpleAtoi), and from readLine (against std::getline
// on an ifstream). AccessLogPipe reads 32 MiB of it line by line from a FIFO
// that a writer thread fills, timed in wall-clock time, as the writer works
// beside the reader.

#include "FifoFeed.h"
#include "WorkloadSupport.h"
#include <brindle/File.h>
#include <brindle/ZString.h>

#include <absl/strings/ascii.h>
#include <absl/strings/match.h>
#include <absl/strings/numbers.h>
#include <absl/strings/str_split.h>
#include <absl/strings/string_view.h>

#include <array>
#include <fstream>
#include <tuple>

using brindle::File;
using brindle::ZString;
using namespace workload;

namespace {

// Sizes in bytes: 100 << 20 is 104857600. The generated text ends with the first whole line that
// reaches its size, so it can run over by part of a line, while the benchmarks hand measure()
// these round figures.
const size_t kAccessLogSize = size_t{100} << 20;
const size_t kPipeLogSize = size_t{32} << 20;

// Holds only counts and lengths, no views into the text, so a summary stays valid after the buffer
// its lines came from is gone or overwritten.
struct LogSummary {
  size_t lines = 0;
  std::array<size_t, 6> statusClasses{}; // by status / 100
  long long bytesSent = 0;
  size_t hostBytes = 0;
  size_t namedUsers = 0;
  size_t timeBytes = 0;
  size_t requestBytes = 0;
  size_t getRequests = 0;

  // Ties all eight fields on both sides. A new field has to be added to both lists, or readers
  // that disagree on it would still compare equal.
  bool operator==(const LogSummary &o) const {
    return std::tie(lines, statusClasses, bytesSent, hostBytes, namedUsers,
                    timeBytes, requestBytes, getRequests) ==
           std::tie(o.lines, o.statusClasses, o.bytesSent, o.hostBytes,
                    o.namedUsers, o.timeBytes, o.requestBytes, o.getRequests);
  }
  // Each reader passes one line's findings through here, so the rules for counting are shared. The
  // bool arguments add 0 or 1.
  void add(size_t host, bool namedUser, size_t time, size_t request, bool get,
           long long status, long long bytes) {
    ++lines;
    hostBytes += host;
    namedUsers += namedUser;
    timeBytes += time;
    requestBytes += request;
    getRequests += get;
    // 404 / 100 gives slot 4, and a status that was read as 0 goes to slot 0. The remainder keeps
    // odd values inside the array: 700 gives 7 % 6, slot 1.
    ++statusClasses[static_cast<size_t>(status / 100) % statusClasses.size()];
    bytesSent += bytes;
  }
};

// The generator is seeded afresh on each call, so the text depends on the size alone and the
// pipe's log starts with the same lines as the file's.
std::string accessLogText(size_t size) {
  std::mt19937 rng(bench::kSeed);
  const std::vector<std::string> months = {"Jan", "Feb", "Mar", "Apr",
                                           "May", "Jun", "Jul", "Aug",
                                           "Sep", "Oct", "Nov", "Dec"};
  // Repeated entries act as weights: GET fills three of the six places here, and 200 three of the
  // seven among the statuses.
  const std::vector<std::string> methods = {"GET",  "GET",  "GET",
                                            "POST", "HEAD", "PUT"};
  const std::vector<std::string> statuses = {"200", "200", "200", "304",
                                             "404", "301", "500"};
  std::string text;
  // The last line starts below `size` and ends at or past it; the extra room keeps that line from
  // forcing a reallocation.
  text.reserve(size + 512);
  while (text.size() < size) {
    std::string host = number(rng, 0, 1)
                           ? std::to_string(number(rng, 1, 254)) + '.' +
                                 std::to_string(number(rng, 0, 255)) + '.' +
                                 std::to_string(number(rng, 0, 255)) + '.' +
                                 std::to_string(number(rng, 1, 254))
                           : word(rng, 3, 10) + ".example.net";
    // Only a draw of 0 out of 0 to 3 gives a name; the other three give "-", which the readers
    // count as no user.
    std::string user = number(rng, 0, 3) ? "-" : word(rng, 3, 8);
    std::string status = pick(rng, statuses);
    // A 304 line carries "-" in place of a byte count, so the readers also meet a field that is
    // not a number and must add 0 for it.
    std::string sent =
        status == "304" ? "-" : std::to_string(number(rng, 0, 99999));
    std::string path;
    for (size_t part = number(rng, 1, 4); part > 0; --part)
      path += '/' + word(rng, 2, 10);
    // Built once, before any timing; the temporaries cost nothing measured.
    // NOLINTBEGIN(performance-inefficient-string-concatenation)
    text += host + " - " + user + " [" + std::to_string(number(rng, 10, 28)) +
            '/' + pick(rng, months) +
            "/2026:" + std::to_string(number(rng, 10, 23)) + ':' +
            std::to_string(number(rng, 10, 59)) + ':' +
            std::to_string(number(rng, 10, 59)) + " +0000] \"" +
            pick(rng, methods) + ' ' + path + " HTTP/1.1\" " + status + ' ' +
            sent + " \"https://" + word(rng, 3, 10) + ".example.org/\" \"" +
            "Mozilla/5.0 (X11; Linux x86_64) " + word(rng, 4, 12) + "/" +
            std::to_string(number(rng, 1, 120)) + "\"\n";
    // NOLINTEND(performance-inefficient-string-concatenation)
  }
  return text;
}

// The first call builds and writes the log; later calls return the same path, so the benchmarks on
// the regular file share one copy.
const std::string &accessLogFile() {
  static const std::string path = [] {
    return fileOf("access.log", accessLogText(kAccessLogSize));
  }();
  return path;
}

// One line, as the README's cursor scanning takes it apart.
void addLogLine(LogSummary &summary, ZString &line) {
  // Each call moves the line's cursor, so the steps must follow the order of the fields. A token
  // stops before its blank, and skipWhitespace() then brings the cursor to the next field.
  ZString host = line.getTokenExclude(" ");
  line.skipWhitespace();
  line.getTokenExclude(" "); // ident
  line.skipWhitespace();
  ZString user = line.getTokenExclude(" ");
  line.skipWhitespace();
  // The length takes in both brackets: "[12/Mar/2026:11:22:33 +0000]" counts 28 bytes. The other
  // two parsers must count them too, or timeBytes would differ.
  ZString time = line.getContainer();
  line.skipWhitespace();
  ZString request = line.getContainer();
  line.skipWhitespace();
  std::int64_t status = numberAt(line);
  line.skipWhitespace();
  std::int64_t sent = numberAt(line); // 0 for "-"
  // The request still has its opening quote, hence the quote in the prefix. The referrer and the
  // agent after the byte count are left unread.
  summary.add(host.getLength(), !user.equals("-"), time.getLength(),
              request.getLength(), request.startsWith("\"GET "), status, sent);
}

// The same line with std::string_view and std::from_chars.
void addLogLine(LogSummary &summary, std::string_view line) {
  std::string_view host = tokenUntil(line, ' ');
  skipBlanks(line);
  tokenUntil(line, ' '); // ident
  skipBlanks(line);
  std::string_view user = tokenUntil(line, ' ');
  skipBlanks(line);
  std::string_view time = container(line, '[', ']');
  skipBlanks(line);
  std::string_view request = container(line, '"', '"');
  skipBlanks(line);
  int status = toInt(tokenUntil(line, ' '));
  skipBlanks(line);
  int sent = toInt(tokenUntil(line, ' '));
  // substr(0, 5) cuts to what is there, so a request shorter than five bytes compares unequal
  // instead of throwing.
  summary.add(host.size(), user != "-", time.size(), request.size(),
              request.substr(0, 5) == "\"GET ", status, sent);
}

// The same line with absl::StrSplit and absl::SimpleAtoi.
void addLogLineAbsl(LogSummary &summary, absl::string_view line) {
  // Three splits give at most four pieces: host, ident, user and everything from the '[' on, whose
  // own blanks stay unsplit. A line with fewer pieces adds nothing, not even to `lines`.
  std::vector<absl::string_view> head =
      absl::StrSplit(line, absl::MaxSplits(' ', 3));
  if (head.size() < 4)
    return;
  absl::string_view rest = head[3];
  absl::string_view time;
  absl::string_view request;
  if (!rest.empty() && rest[0] == '[') {
    // With no ']' find() returns npos, and npos + 1 wraps to 0: `time` is then empty and `rest`
    // stays where it is. The request below works the same way.
    size_t close = rest.find(']');
    time = rest.substr(0, close + 1);
    rest.remove_prefix(time.size());
  }
  rest = absl::StripLeadingAsciiWhitespace(rest);
  if (!rest.empty() && rest[0] == '"') {
    // Starts at 1 to pass over the opening quote, which would otherwise be found as the closing
    // one.
    size_t close = rest.find('"', 1);
    request = rest.substr(0, close + 1);
    rest.remove_prefix(request.size());
  }
  // Two splits leave status, byte count and the unread remainder. Splitting an empty rest still
  // gives one empty piece, so tail[0] exists, while tail[1] has to be checked for.
  std::vector<absl::string_view> tail = absl::StrSplit(
      absl::StripLeadingAsciiWhitespace(rest), absl::MaxSplits(' ', 2));
  int status = 0;
  int sent = 0;
  // SimpleAtoi leaves its output unspecified when it fails, as it does on "-", so the zero is set
  // again here and for `sent`.
  if (!absl::SimpleAtoi(tail[0], &status))
    status = 0;
  if (tail.size() < 2 || !absl::SimpleAtoi(tail[1], &sent))
    sent = 0;
  summary.add(head[0].size(), head[2] != "-", time.size(), request.size(),
              absl::StartsWith(request, "\"GET "), status, sent);
}

LogSummary logWithZStringRead(const std::string &path) {
  File file(path, O_RDONLY, 0);
  file.read();
  ZString text = file.asZString();
  LogSummary summary;
  // goeol() returns one line and moves `text` past it, which is what brings the loop to its end.
  while (!text.eod()) {
    ZString line = text.goeol();
    addLogLine(summary, line);
  }
  return summary;
}

LogSummary logWithStringView(const std::string &path) {
  // Owns the bytes that `text` and every line cut from it point into, so it has to live until the
  // loop is done.
  std::string bytes = readWholeFile(path);
  std::string_view text = bytes;
  LogSummary summary;
  while (!text.empty())
    addLogLine(summary, nextLine(text));
  return summary;
}

LogSummary logWithAbsl(const std::string &path) {
  std::string bytes = readWholeFile(path);
  LogSummary summary;
  // The text ends in a newline, after which the split would yield one more, empty piece;
  // SkipEmpty() drops it.
  for (absl::string_view line : absl::StrSplit(bytes, '\n', absl::SkipEmpty()))
    addLogLineAbsl(summary, line);
  return summary;
}

// readLine over any file: a regular one or a FIFO.
LogSummary logWithReadLine(const std::string &path) {
  File file(path, O_RDONLY, 0);
  LogSummary summary;
  while (true) {
    int length = file.readLine();
    // A length of 0 alone does not end the loop, since an empty line has it too; only together
    // with eof() does it mean that nothing is left.
    if (length == 0 && file.eof())
      break;
    addLogLine(summary, file.asZString());
  }
  return summary;
}

LogSummary logWithGetline(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  LogSummary summary;
  // getline() overwrites `line` on every turn, so the view passed on is good for that one call.
  while (std::getline(in, line))
    addLogLine(summary, std::string_view(line));
  return summary;
}

// The string_view parser sets the reference for every reader of the file, itself included. A
// change to how it counts therefore has to be made in the ZString and Abseil parsers as well.
const LogSummary &logExpected() {
  static const LogSummary summary = logWithStringView(accessLogFile());
  return summary;
}

void BM_AccessLog_ZString(benchmark::State &state) {
  bench::describe(state, "workload: access log, 100 MiB, read + goeol");
  // logExpected() is evaluated before measure() is entered, so writing the log and the reference
  // pass are over by the time the first run starts.
  measure(state, logExpected(), kAccessLogSize,
          [] { return logWithZStringRead(accessLogFile()); });
}

void BM_AccessLog_StringView(benchmark::State &state) {
  bench::goal(state, kGoalAgainstStringView);
  measure(state, logExpected(), kAccessLogSize,
          [] { return logWithStringView(accessLogFile()); });
}

void BM_AccessLog_AbslStrSplit(benchmark::State &state) {
  bench::goal(state, 0.7);
  measure(state, logExpected(), kAccessLogSize,
          [] { return logWithAbsl(accessLogFile()); });
}

void BM_AccessLogLines_File(benchmark::State &state) {
  bench::describe(state, "workload: access log, 100 MiB, readLine");
  measure(state, logExpected(), kAccessLogSize,
          [] { return logWithReadLine(accessLogFile()); });
}

void BM_AccessLogLines_Getline(benchmark::State &state) {
  bench::goal(state, 1.2);
  measure(state, logExpected(), kAccessLogSize,
          [] { return logWithGetline(accessLogFile()); });
}

// The access log from a pipe.

const std::string &pipeLogText() {
  static const std::string text = accessLogText(kPipeLogSize);
  return text;
}

// Parsed straight from memory, so the expected summary does not depend on the FIFO or on either of
// the readers measured through it.
const LogSummary &pipeLogExpected() {
  static const LogSummary summary = [] {
    std::string_view text = pipeLogText();
    LogSummary made;
    while (!text.empty())
      addLogLine(made, nextLine(text));
    return made;
  }();
  return summary;
}

template <class Reader>
void measureFromPipe(benchmark::State &state, Reader reader) {
  measure(state, pipeLogExpected(), kPipeLogSize, [&reader] {
    // Bytes read from a FIFO are gone, so every run needs a feed of its own. It stays alive until
    // the reader has returned its summary.
    FifoFeed feed(bench::tempDir(), pipeLogText());
    return reader(feed.path);
  });
}

void BM_AccessLogPipe_File(benchmark::State &state) {
  bench::describe(state, "workload: access log, 32 MiB, readLine from a FIFO");
  measureFromPipe(state, logWithReadLine);
}

void BM_AccessLogPipe_Getline(benchmark::State &state) {
  bench::goal(state, 5.0);
  measureFromPipe(state, logWithGetline);
}

} // namespace

BENCHMARK(BM_AccessLog_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessLog_StringView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessLog_AbslStrSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessLogLines_File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessLogLines_Getline)->Unit(benchmark::kMillisecond);
// By default the library goes by the CPU time of the benchmark's own thread, which leaves out the
// time the reader sleeps waiting for the pipe to fill.
BENCHMARK(BM_AccessLogPipe_File)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AccessLogPipe_Getline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
