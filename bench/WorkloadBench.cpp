// Whole programs, written as a user writes them from the README, each beside
// the same program on std::string_view and std::from_chars (and, for the
// access log, on absl::StrSplit and absl::SimpleAtoi), in the same run. Every
// variant returns a summary of what it parsed; a summary that differs from
// the string_view program's fails the run.
//
// 1. Passwd: about 50 MiB of passwd-format records, read whole, cut into
//    lines and split into 7 fields; the uid is a digit token, converted.
// 2. AccessLog / AccessLogLines: about 100 MiB of combined access-log lines,
//    taken apart into host, ident, user, the [time] and the "request" as
//    containers, the status and the byte count; lines from read + goeol, and
//    from readLine (against std::getline on an ifstream).
// 3. Config / Headers: key = value configuration lines and HTTP-style header
//    blocks, in memory.
// 4. AccessLogPipe: the access log read line by line from a FIFO that a
//    writer thread fills, against std::getline on an ifstream over the FIFO.
//    Timed in wall-clock time, as the writer works beside the reader.

#include "BenchSupport.h"
#include "FifoFeed.h"
#include <brindle/File.h>
#include <brindle/ZString.h>

#include <absl/strings/ascii.h>
#include <absl/strings/match.h>
#include <absl/strings/numbers.h>
#include <absl/strings/str_split.h>
#include <absl/strings/string_view.h>
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using brindle::File;
using brindle::ZString;

namespace {

// Sizes in bytes, 50 << 20 being 52,428,800. The generators append whole records until the size is
// reached, so a text ends on a complete line and may run past its size by part of a record.
const size_t kPasswdSize = size_t{50} << 20;
const size_t kAccessLogSize = size_t{100} << 20;
const size_t kPipeLogSize = size_t{32} << 20;
const size_t kConfigSize = size_t{32} << 20;

// Draws one entry, each index being equally likely, so an entry listed three times comes up three
// times as often. The list must not be empty: size() - 1 would wrap to a huge upper bound.
std::string pick(std::mt19937 &rng, const std::vector<std::string> &choices) {
  return choices[std::uniform_int_distribution<size_t>(0, choices.size() -
                                                              1)(rng)];
}

// Both ends are included: number(rng, 0, 3) gives 0, 1, 2 or 3.
size_t number(std::mt19937 &rng, size_t low, size_t high) {
  return std::uniform_int_distribution<size_t>(low, high)(rng);
}

std::string word(std::mt19937 &rng, size_t low, size_t high) {
  return bench::randomText(rng, number(rng, low, high), bench::kLowercase);
}

// Every byte of the file, as a program that reads it by hand does: open,
// fstat, a buffer of that size, read(2) until it is full.
std::string readWholeFile(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  struct stat status {};
  ::fstat(fd, &status);
  // The buffer is sized from fstat, so the path has to name a regular file; a FIFO has no size to
  // go by.
  std::string bytes(static_cast<size_t>(status.st_size), '\0');
  size_t filled = 0;
  // read may return fewer bytes than asked for, so each call goes on at filled until the buffer is
  // full. End of file or an error stops the loop early.
  while (filled < bytes.size()) {
    ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got <= 0)
      break;
    filled += static_cast<size_t>(got);
  }
  ::close(fd);
  // Cuts off the zero bytes left over when the loop stopped before the buffer was full, so that no
  // program parses them as text.
  bytes.resize(filled);
  return bytes;
}

// Runs a program once per iteration; ends the run with a failure when its
// summary differs from the expected one.
template <class Summary, class Program>
void measure(benchmark::State &state, const Summary &expected, size_t bytes,
             Program program) {
  // Holds the summary of the latest iteration, which is the one compared after the loop.
  // DoNotOptimize keeps the compiler from dropping a parse whose result is not otherwise read
  // inside the loop.
  Summary got{};
  for (auto _ : state) {
    got = program();
    benchmark::DoNotOptimize(got);
  }
  require(got == expected, "the summary equals the string_view program's");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes));
}

// --- Hand-written helpers of the string_view programs ------------------------

// The line up to its LF, without a CR before it; `rest` moves past the LF.
std::string_view nextLine(std::string_view &rest) {
  // With "a\r\nb" the LF is at 2, the line "a\r" loses its CR, and rest becomes "b". Without an
  // LF, substr with npos takes everything and rest is emptied, so callers that loop until rest is
  // empty come to an end.
  size_t lf = rest.find('\n');
  std::string_view line = rest.substr(0, lf);
  rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return line;
}

// The bytes up to the first `stop`, which stays in `rest`.
std::string_view tokenUntil(std::string_view &rest, char stop) {
  // When stop does not occur, find gives npos and the token is all of rest, which is then left
  // empty. Callers use that to tell that the separator was missing.
  std::string_view token = rest.substr(0, rest.find(stop));
  rest.remove_prefix(token.size());
  return token;
}

// The bytes up to the first of `stops`, which stays in `rest`.
std::string_view tokenUntil(std::string_view &rest, std::string_view stops) {
  std::string_view token = rest.substr(0, rest.find_first_of(stops));
  rest.remove_prefix(token.size());
  return token;
}

// A CR is not skipped here; nextLine has already taken it off the end of a line.
void skipBlanks(std::string_view &rest) {
  while (!rest.empty() &&
         (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n'))
    rest.remove_prefix(1);
}

// [...] or "..." at the front of `rest`, delimiters included; empty when
// there is none or it is not closed.
std::string_view container(std::string_view &rest, char open, char close) {
  if (rest.empty() || rest[0] != open)
    return {};
  // The search starts at 1 because open and close may be the same byte. For "GET /" in its quotes
  // the closing quote is at 6 and the result has 7 bytes; a search from 0 would find the opening
  // quote again.
  size_t end = rest.find(close, 1);
  if (end == std::string_view::npos)
    return {};
  std::string_view found = rest.substr(0, end + 1);
  rest.remove_prefix(found.size());
  return found;
}

// The value stays 0 when from_chars finds no number or one that does not fit an int, so the "-"
// that stands for a missing byte count adds nothing. Reading stops at the first byte that is not a
// digit.
int toInt(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// --- 1. Passwd-format records ------------------------------------------------

struct PasswdSummary {
  // Records with exactly seven fields; other lines leave the whole summary unchanged.
  size_t records = 0;
  size_t loginUsers = 0; // uid 1000 or more, shell /bin/bash
  long long uidSum = 0;
  size_t nameBytes = 0;
  size_t homeBytes = 0;

  // Compares field by field, and measure relies on it to notice a wrong parse. A field added to
  // the struct must be added to both ties, or a difference in it goes unnoticed.
  bool operator==(const PasswdSummary &o) const {
    return std::tie(records, loginUsers, uidSum, nameBytes, homeBytes) ==
           std::tie(o.records, o.loginUsers, o.uidSum, o.nameBytes,
                    o.homeBytes);
  }
  // Takes lengths rather than text, so both passwd programs feed it the same way whatever view
  // type they use. The line "ann:x:1000:100:Ann Lee,,,:/home/ann:/bin/bash" adds 3 name bytes, 9
  // home bytes, uid 1000 and one login user.
  void add(size_t name, int uid, size_t home, bool bash) {
    ++records;
    uidSum += uid;
    nameBytes += name;
    homeBytes += home;
    loginUsers += uid >= 1000 && bash;
  }
};

// Writes the file on the first call and returns the same path from then on. That first call has to
// come before the timing loop, which passwdExpected sees to.
const std::string &passwdFile() {
  static const std::string path = [] {
    std::mt19937 rng(bench::kSeed);
    const std::vector<std::string> shells = {"/bin/bash", "/bin/sh",
                                             "/usr/sbin/nologin", "/bin/zsh"};
    std::string text;
    // The slack leaves room for the record that crosses kPasswdSize, so the string does not have
    // to grow at the very end.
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
    std::string made = bench::tempDir().file("passwd");
    bench::writeFile(made, text);
    return made;
  }();
  return path;
}

// Opening and reading the file are part of each timed run, as they are in passwdWithStringView.
// The line and field views are used only while file is alive, and nothing but numbers goes into
// the summary.
PasswdSummary passwdWithZString(const std::string &path) {
  File file(path, O_RDONLY, 0);
  file.read();
  ZString text = file.asZString();
  ZString colon(":");
  PasswdSummary summary;
  while (!text.eod()) {
    ZString line = text.goeol();
    std::vector<ZString> &fields = line.split(colon, 0);
    // The split has no limit of seven here, so a line with too few or too many fields shows up in
    // the count and is skipped before any index is used.
    if (fields.size() != 7)
      continue;
    // Field 2 is the uid. Only its leading digits are taken and converted, which matches toInt
    // stopping at the first other byte.
    int uid = fields[2].getTokenInclude("0123456789").asInteger();
    summary.add(fields[0].getLength(), uid, fields[5].getLength(),
                fields[6].equals("/bin/bash"));
  }
  return summary;
}

PasswdSummary passwdWithStringView(const std::string &path) {
  std::string bytes = readWholeFile(path);
  std::string_view text = bytes;
  PasswdSummary summary;
  while (!text.empty()) {
    std::string_view line = nextLine(text);
    std::array<std::string_view, 7> fields;
    size_t count = 0;
    // Cuts at most seven fields into a fixed array, so this program needs no heap memory for the
    // list, while split fills a vector.
    while (count < fields.size()) {
      size_t colon = line.find(':');
      fields[count++] = line.substr(0, colon);
      // Leaving before remove_prefix keeps line at the start of the last field. The check below
      // depends on it: after a seventh field that ends in a colon, line has moved on and its
      // data() differs from that of fields[6].
      if (colon == std::string_view::npos)
        break;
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

// Computed once and shared by both passwd benchmarks. Being an argument of measure, it is
// evaluated before the loop, and computing it also creates the file, so neither cost is timed.
const PasswdSummary &passwdExpected() {
  static const PasswdSummary summary = passwdWithStringView(passwdFile());
  return summary;
}

void BM_Passwd_ZString(benchmark::State &state) {
  measure(state, passwdExpected(), kPasswdSize,
          [] { return passwdWithZString(passwdFile()); });
}

void BM_Passwd_StringView(benchmark::State &state) {
  measure(state, passwdExpected(), kPasswdSize,
          [] { return passwdWithStringView(passwdFile()); });
}

// --- 2. Combined access-log lines --------------------------------------------

struct LogSummary {
  // Lines taken apart. In the ZString and string_view versions of addLogLine each line counts; the
  // absl version leaves out a line with fewer than four pieces.
  size_t lines = 0;
  std::array<size_t, 6> statusClasses{}; // by status / 100
  long long bytesSent = 0;
  size_t hostBytes = 0;
  size_t namedUsers = 0;
  size_t timeBytes = 0;
  size_t requestBytes = 0;
  size_t getRequests = 0;

  // Each field has to appear in both ties, in the same order. The array of status classes compares
  // element by element.
  bool operator==(const LogSummary &o) const {
    return std::tie(lines, statusClasses, bytesSent, hostBytes, namedUsers,
                    timeBytes, requestBytes, getRequests) ==
           std::tie(o.lines, o.statusClasses, o.bytesSent, o.hostBytes,
                    o.namedUsers, o.timeBytes, o.requestBytes, o.getRequests);
  }
  void add(size_t host, bool namedUser, size_t time, size_t request, bool get,
           int status, int bytes) {
    ++lines;
    hostBytes += host;
    namedUsers += namedUser;
    timeBytes += time;
    requestBytes += request;
    getRequests += get;
    // Status 404 lands in class 4. The remainder keeps the index inside the six slots for whatever
    // number was parsed: 0, from a status that is no number, goes to slot 0, and so would 600.
    ++statusClasses[static_cast<size_t>(status / 100) % statusClasses.size()];
    bytesSent += bytes;
  }
};

// The size is a parameter because the file and the pipe use texts of different length. Both start
// from the same seed.
std::string accessLogText(size_t size) {
  std::mt19937 rng(bench::kSeed);
  const std::vector<std::string> months = {"Jan", "Feb", "Mar", "Apr",
                                           "May", "Jun", "Jul", "Aug",
                                           "Sep", "Oct", "Nov", "Dec"};
  // Repeats set the weights: GET is three of six entries, so about half of the requests count in
  // getRequests.
  const std::vector<std::string> methods = {"GET",  "GET",  "GET",
                                            "POST", "HEAD", "PUT"};
  const std::vector<std::string> statuses = {"200", "200", "200", "304",
                                             "404", "301", "500"};
  std::string text;
  text.reserve(size + 512);
  while (text.size() < size) {
    // Half the hosts are dotted addresses and half are names, so the length of the first token
    // varies from line to line.
    std::string host = number(rng, 0, 1)
                           ? std::to_string(number(rng, 1, 254)) + '.' +
                                 std::to_string(number(rng, 0, 255)) + '.' +
                                 std::to_string(number(rng, 0, 255)) + '.' +
                                 std::to_string(number(rng, 1, 254))
                           : word(rng, 3, 10) + ".example.net";
    // 0 is drawn once in four times, so about a quarter of the lines carry a user name and the
    // others "-".
    std::string user = number(rng, 0, 3) ? "-" : word(rng, 3, 8);
    std::string status = pick(rng, statuses);
    // A 304 answer has no body, and its byte count is written as "-". The programs must all read
    // that as 0, or their byte sums differ.
    std::string sent =
        status == "304" ? "-" : std::to_string(number(rng, 0, 99999));
    std::string path;
    for (size_t part = number(rng, 1, 4); part > 0; --part)
      path += '/' + word(rng, 2, 10);
    // Built once, before any timing; the temporaries cost nothing measured.
    // NOLINTBEGIN(performance-inefficient-string-concatenation)
    text += host + " - " + user + " [" +
            std::to_string(number(rng, 10, 28)) + '/' + pick(rng, months) +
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

// Created on the first call and reused by all the access-log benchmarks that read a regular file,
// so they parse the same bytes.
const std::string &accessLogFile() {
  static const std::string path = [] {
    std::string made = bench::tempDir().file("access.log");
    bench::writeFile(made, accessLogText(kAccessLogSize));
    return made;
  }();
  return path;
}

// One line, as the README's cursor scanning takes it apart.
void addLogLine(LogSummary &summary, ZString &line) {
  // Each token ends in front of its blank and leaves it there, so skipWhitespace has to run before
  // the next field is taken. The calls must stay in the order of the fields, since the cursor only
  // moves forward here.
  ZString host = line.getTokenExclude(" ");
  line.skipWhitespace();
  line.getTokenExclude(" "); // ident
  line.skipWhitespace();
  ZString user = line.getTokenExclude(" ");
  line.skipWhitespace();
  // The call names no delimiters: here it takes the bracketed time, and below, the quoted request.
  // Blanks inside either one would end a token early, which is why getTokenExclude is not used for
  // them.
  ZString time = line.getContainer();
  line.skipWhitespace();
  ZString request = line.getContainer();
  line.skipWhitespace();
  int status = line.getTokenExclude(" ").asInteger();
  line.skipWhitespace();
  int sent = line.getTokenExclude(" ").asInteger();
  // The request keeps its opening quote, so the prefix tested starts with one as well. The length
  // added likewise includes the delimiters, as container does in the string_view version.
  summary.add(host.getLength(), !user.equals("-"), time.getLength(),
              request.getLength(), request.startsWith("\"GET "), status, sent);
}

// The same line with std::string_view and std::from_chars.
void addLogLine(LogSummary &summary, std::string_view line) {
  // The view is a copy, so consuming it leaves the caller's line alone. The line h - bob [t] "GET
  // / HTTP/1.1" 304 - gives 1 host byte, a named user, 3 time bytes, 16 request bytes, class 3 and
  // 0 bytes sent.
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
  summary.add(host.size(), user != "-", time.size(), request.size(),
              request.substr(0, 5) == "\"GET ", status, sent);
}

// The same line with absl::StrSplit and absl::SimpleAtoi.
void addLogLineAbsl(LogSummary &summary, absl::string_view line) {
  // Three splits give at most four pieces: host, ident, user and the untouched remainder.
  // Splitting further at blanks would cut through the time and the request.
  std::vector<absl::string_view> head =
      absl::StrSplit(line, absl::MaxSplits(' ', 3));
  if (head.size() < 4)
    return;
  absl::string_view rest = head[3];
  absl::string_view time;
  absl::string_view request;
  if (!rest.empty() && rest[0] == '[') {
    // If no bracket closes the time, close is npos and close + 1 wraps to 0. The time is then
    // empty and rest does not move.
    size_t close = rest.find(']');
    time = rest.substr(0, close + 1);
    rest.remove_prefix(time.size());
  }
  rest = absl::StripLeadingAsciiWhitespace(rest);
  if (!rest.empty() && rest[0] == '"') {
    // Starts behind the opening quote, which would otherwise be found as its own end. An unclosed
    // request comes out empty, by the same wrap to 0 as above.
    size_t close = rest.find('"', 1);
    request = rest.substr(0, close + 1);
    rest.remove_prefix(request.size());
  }
  // Two splits separate the status and the byte count from the referrer and the agent, which stay
  // together in a third piece. tail[0] exists even when nothing is left, as one empty piece;
  // tail[1] may not, hence the size test below.
  std::vector<absl::string_view> tail = absl::StrSplit(
      absl::StripLeadingAsciiWhitespace(rest), absl::MaxSplits(' ', 2));
  int status = 0;
  int sent = 0;
  // SimpleAtoi leaves its output unspecified when it fails, so the value is set back to 0. That
  // gives "-" the same result as toInt.
  if (!absl::SimpleAtoi(tail[0], &status))
    status = 0;
  if (tail.size() < 2 || !absl::SimpleAtoi(tail[1], &sent))
    sent = 0;
  summary.add(head[0].size(), head[2] != "-", time.size(), request.size(),
              absl::StartsWith(request, "\"GET "), status, sent);
}

// Reads the file in one go and then walks it with two cursors: text moves from line to line, and
// each line is consumed on its own by addLogLine.
LogSummary logWithZStringRead(const std::string &path) {
  File file(path, O_RDONLY, 0);
  file.read();
  ZString text = file.asZString();
  LogSummary summary;
  while (!text.eod()) {
    ZString line = text.goeol();
    addLogLine(summary, line);
  }
  return summary;
}

LogSummary logWithStringView(const std::string &path) {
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
  // SkipEmpty drops the empty piece behind the final LF. The pieces are views into bytes, which
  // therefore has to outlive the loop.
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
    // A length of 0 alone may mean an empty line, so the loop ends only when the file also reports
    // its end.
    if (length == 0 && file.eof())
      break;
    addLogLine(summary, file.asZString());
  }
  return summary;
}

LogSummary logWithGetline(const std::string &path) {
  std::ifstream in(path);
  // Declared outside the loop so that getline can reuse its storage from one line to the next
  // instead of allocating for each.
  std::string line;
  LogSummary summary;
  while (std::getline(in, line))
    addLogLine(summary, std::string_view(line));
  return summary;
}

// The reference for the regular-file variants, whole-file and line by line alike. The first call
// also writes the log, before any timing starts.
const LogSummary &logExpected() {
  static const LogSummary summary = logWithStringView(accessLogFile());
  return summary;
}

void BM_AccessLog_ZString(benchmark::State &state) {
  measure(state, logExpected(), kAccessLogSize,
          [] { return logWithZStringRead(accessLogFile()); });
}

void BM_AccessLog_StringView(benchmark::State &state) {
  measure(state, logExpected(), kAccessLogSize,
          [] { return logWithStringView(accessLogFile()); });
}

void BM_AccessLog_AbslStrSplit(benchmark::State &state) {
  measure(state, logExpected(), kAccessLogSize,
          [] { return logWithAbsl(accessLogFile()); });
}

// Checked against the same summary as the programs that read the whole file, so a line lost or cut
// where one buffer ends and the next begins would show up as a difference.
void BM_AccessLogLines_File(benchmark::State &state) {
  measure(state, logExpected(), kAccessLogSize,
          [] { return logWithReadLine(accessLogFile()); });
}

void BM_AccessLogLines_Getline(benchmark::State &state) {
  measure(state, logExpected(), kAccessLogSize,
          [] { return logWithGetline(accessLogFile()); });
}

// --- 4. The access log from a pipe -------------------------------------------

const std::string &pipeLogText() {
  // Kept in memory, since the feed needs the bytes themselves and not a path. It is built once and
  // used again for each iteration.
  static const std::string text = accessLogText(kPipeLogSize);
  return text;
}

// Parsed straight from memory with the string_view helpers, so the expected result does not depend
// on any pipe.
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
  // Bytes that have been read from a FIFO are gone, so each iteration sets up a feed of its own,
  // and that set-up counts in the measured time. The feed lives until reader has returned its
  // summary, which keeps the path valid while it is being read.
  measure(state, pipeLogExpected(), kPipeLogSize, [&reader] {
    FifoFeed feed(bench::tempDir(), pipeLogText());
    return reader(feed.path);
  });
}

void BM_AccessLogPipe_File(benchmark::State &state) {
  // The same reader function as for the regular file; only the path it is given differs.
  measureFromPipe(state, logWithReadLine);
}

void BM_AccessLogPipe_Getline(benchmark::State &state) {
  measureFromPipe(state, logWithGetline);
}

// --- 3. Configuration and header blocks --------------------------------------

struct ConfigSummary {
  // Lines with a key and an equals sign. A line counts as an entry, a comment or malformed, never
  // as two of them, and a blank line counts as none.
  size_t entries = 0;
  size_t comments = 0;
  size_t malformed = 0;
  size_t keyBytes = 0;
  size_t valueBytes = 0;
  long long ports = 0;
  size_t quoted = 0;

  // As in the other summaries, a new field has to go into both ties or the comparison will not see
  // it.
  bool operator==(const ConfigSummary &o) const {
    return std::tie(entries, comments, malformed, keyBytes, valueBytes, ports,
                    quoted) == std::tie(o.entries, o.comments, o.malformed,
                                        o.keyBytes, o.valueBytes, o.ports,
                                        o.quoted);
  }
};

const std::string &configText() {
  static const std::string text = [] {
    std::mt19937 rng(bench::kSeed);
    std::string made;
    made.reserve(kConfigSize + 256);
    while (made.size() < kConfigSize) {
      // Ten equally likely cases: one each for a comment, a blank line, a port, a quoted value and
      // a line that lacks its equals sign. The remaining five fall to default, so about half of
      // the lines are plain entries.
      switch (number(rng, 0, 9)) {
      case 0:
        made += "# " + word(rng, 3, 10) + ' ' + word(rng, 3, 30) + '\n';
        break;
      case 1: made += '\n'; break;
      case 2:
        // Up to four leading blanks, so that skipping them is part of the work; the tabs in the
        // default case serve the same end.
        made += std::string(number(rng, 0, 4), ' ') +
                "port = " + std::to_string(number(rng, 1, 65535)) + '\n';
        break;
      case 3:
        // No blanks around the equals sign, which is why a key must also end at '=' and not just
        // at a blank.
        made += word(rng, 3, 16) + "=\"" + word(rng, 1, 30) + "\"\n";
        break;
      case 4:
        made += word(rng, 3, 16) + " " + word(rng, 1, 30) + '\n'; // no '='
        break;
      default:
        made += std::string(number(rng, 0, 2), '\t') + word(rng, 3, 16) +
                " = " + word(rng, 1, 40) + '\n';
      }
    }
    return made;
  }();
  return text;
}

// The string is taken by non-const reference to make the view from it, so the benchmark passes its
// own copy and not the shared text.
ConfigSummary configWithZString(std::string &input) {
  ZString text(input);
  ConfigSummary summary;
  while (!text.eod()) {
    ZString line = text.goeol();
    line.skipWhitespace();
    // Leading blanks are already gone, so an indented comment is recognised and a line of blanks
    // only counts as empty. The sum then adds 1 for a comment and 0 for an empty line.
    if (line.eod() || line.startsWith("#")) {
      summary.comments += !line.eod();
      continue;
    }
    // The line "  port = 8080" gives the key "port"; the blank is skipped, the equals sign stepped
    // over, and the value is "8080". That adds 4 key bytes, 4 value bytes and 8080 to ports.
    ZString key = line.getTokenExclude(" \t=");
    line.skipWhitespace();
    // The cursor must stand on the equals sign by now. In "alpha beta" it stands on the b, so the
    // line is malformed and neither its key nor its value is counted.
    if (!line.ifNext("=")) {
      ++summary.malformed;
      continue;
    }
    line.skipWhitespace();
    // A view of what is left after the blanks, so its length and its conversion leave out the key
    // and the separator.
    ZString value = line.unparsed();
    ++summary.entries;
    summary.keyBytes += key.getLength();
    summary.valueBytes += value.getLength();
    if (key.equals("port"))
      summary.ports += value.asInteger();
    summary.quoted += value.startsWith("\"");
  }
  return summary;
}

ConfigSummary configWithStringView(std::string_view text) {
  ConfigSummary summary;
  while (!text.empty()) {
    std::string_view line = nextLine(text);
    skipBlanks(line);
    if (line.empty() || line[0] == '#') {
      summary.comments += !line.empty();
      continue;
    }
    std::string_view key = tokenUntil(line, " \t=");
    skipBlanks(line);
    // The test for an empty line comes first because line[0] may not be read when a key is all
    // there was.
    if (line.empty() || line[0] != '=') {
      ++summary.malformed;
      continue;
    }
    // Steps over the equals sign found above. After the blanks are skipped, line itself is the
    // value, so no further view is cut.
    line.remove_prefix(1);
    skipBlanks(line);
    ++summary.entries;
    summary.keyBytes += key.size();
    summary.valueBytes += line.size();
    if (key == "port")
      summary.ports += toInt(line);
    summary.quoted += !line.empty() && line[0] == '"';
  }
  return summary;
}

void BM_Config_ZString(benchmark::State &state) {
  // A copy made before the loop; configWithZString needs a string it can take by non-const
  // reference, while configText returns a const one.
  std::string input = configText();
  // The expected summary is an argument, so it is computed once before timing. The throughput uses
  // the real length of the text and not kConfigSize.
  measure(state, configWithStringView(input), input.size(),
          [&input] { return configWithZString(input); });
}

void BM_Config_StringView(benchmark::State &state) {
  const std::string &input = configText();
  measure(state, configWithStringView(input), input.size(),
          [&input] { return configWithStringView(input); });
}

struct HeaderSummary {
  // Blocks, each counted at its request line; a blank line between blocks is not a request.
  size_t requests = 0;
  size_t headers = 0;
  size_t malformed = 0;
  long long contentLength = 0;
  size_t hostBytes = 0;
  size_t keepAlive = 0;
  size_t posts = 0;

  // Both ties must name each field, or measure would accept a summary that differs in the one left
  // out.
  bool operator==(const HeaderSummary &o) const {
    return std::tie(requests, headers, malformed, contentLength, hostBytes,
                    keepAlive, posts) ==
           std::tie(o.requests, o.headers, o.malformed, o.contentLength,
                    o.hostBytes, o.keepAlive, o.posts);
  }
};

const std::string &headerText() {
  static const std::string text = [] {
    std::mt19937 rng(bench::kSeed);
    // Two of four entries are GET; POST is one of four, so about a quarter of the requests add to
    // posts.
    const std::vector<std::string> methods = {"GET", "GET", "POST", "HEAD"};
    const std::vector<std::string> connections = {"keep-alive", "close"};
    std::string made;
    made.reserve(kConfigSize + 1024);
    while (made.size() < kConfigSize) {
      // Lines end in CR LF, unlike those of the other texts, so both programs also have to leave
      // the CR out of their lines.
      made += pick(rng, methods) + " /" + word(rng, 1, 20) + " HTTP/1.1\r\n";
      made += "Host: " + word(rng, 3, 12) + ".example.com\r\n";
      // One to six headers that the programs count but do not look into, placed between Host and
      // Content-Length so that names have to be compared and passed over.
      for (size_t extra = number(rng, 1, 6); extra > 0; --extra)
        made += "X-" + word(rng, 3, 12) + ": " + word(rng, 1, 40) + "\r\n";
      // The last CR LF pair makes the blank line that closes the block.
      made += "Content-Length: " + std::to_string(number(rng, 0, 99999)) +
              "\r\nConnection: " + pick(rng, connections) + "\r\n\r\n";
    }
    return made;
  }();
  return text;
}

HeaderSummary headersWithZString(std::string &input) {
  ZString text(input);
  HeaderSummary summary;
  while (!text.eod()) {
    ZString requestLine = text.goeol();
    // Depends on goeol leaving out the CR: a line that still held it would have length 1 and pass
    // for a request.
    if (requestLine.getLength() == 0)
      continue;
    ++summary.requests;
    summary.posts += requestLine.startsWith("POST ");
    // The inner loop consumes the headers of one request from the same cursor, so the outer loop
    // resumes at the next request line. It also ends when the text does, should the closing blank
    // line be absent.
    while (!text.eod()) {
      ZString header = text.goeol();
      if (header.getLength() == 0)
        break; // the blank line that ends the block
      ZString name = header.getTokenExclude(":");
      // Without a colon the name took the whole line, so there is nothing to step over. The line
      // counts as malformed and the block goes on.
      if (!header.ifNext(":")) {
        ++summary.malformed;
        continue;
      }
      header.skipWhitespace();
      // asInteger reads a whole view, so the value becomes a view of its own.
      ZString value = header.unparsed();
      ++summary.headers;
      if (name.equals("Content-Length"))
        summary.contentLength += value.asInteger();
      else if (name.equals("Host"))
        summary.hostBytes += value.getLength();
      else if (name.equals("Connection"))
        summary.keepAlive += value.startsWith("keep-alive");
    }
  }
  return summary;
}

HeaderSummary headersWithStringView(std::string_view text) {
  HeaderSummary summary;
  while (!text.empty()) {
    std::string_view requestLine = nextLine(text);
    if (requestLine.empty())
      continue;
    ++summary.requests;
    // substr stops at the end of a short line, so comparing the first five bytes needs no length
    // test before it.
    summary.posts += requestLine.substr(0, 5) == "POST ";
    while (!text.empty()) {
      std::string_view header = nextLine(text);
      if (header.empty())
        break;
      std::string_view name = tokenUntil(header, ':');
      // tokenUntil leaves the colon in header, so an empty header means that there was none.
      if (header.empty()) {
        ++summary.malformed;
        continue;
      }
      // Drops the colon; the blanks after it follow. "Host: abc.example.com" leaves
      // "abc.example.com", which adds 15 to hostBytes.
      header.remove_prefix(1);
      skipBlanks(header);
      ++summary.headers;
      if (name == "Content-Length")
        summary.contentLength += toInt(header);
      else if (name == "Host")
        summary.hostBytes += header.size();
      else if (name == "Connection")
        summary.keepAlive += header.substr(0, 10) == "keep-alive";
    }
  }
  return summary;
}

void BM_Headers_ZString(benchmark::State &state) {
  // Copied once outside the loop, for the same reason as in BM_Config_ZString; the lambda refers
  // to the copy, which lives until measure has returned.
  std::string input = headerText();
  measure(state, headersWithStringView(input), input.size(),
          [&input] { return headersWithZString(input); });
}

void BM_Headers_StringView(benchmark::State &state) {
  const std::string &input = headerText();
  measure(state, headersWithStringView(input), input.size(),
          [&input] { return headersWithStringView(input); });
}

} // namespace

// Reported in milliseconds, since one iteration goes through tens of MiB and the library's default
// unit is the nanosecond.
BENCHMARK(BM_Passwd_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Passwd_StringView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessLog_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessLog_StringView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessLog_AbslStrSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessLogLines_File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessLogLines_Getline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Config_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Config_StringView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Headers_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Headers_StringView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessLogPipe_File)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AccessLogPipe_Getline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
