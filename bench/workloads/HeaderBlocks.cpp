// HTTP-style header blocks, about 32 MiB in memory: a request line, then
// "Name: value" lines ended by CR LF, then a blank line.

#include "WorkloadSupport.h"
#include <brindle/ZString.h>

#include <tuple>

using brindle::ZString;
using namespace workload;

namespace {

// Tested only between blocks, so the text ends with a whole block and may pass this size; the 1024
// spare bytes in the reserve are for that overrun.
const size_t kHeadersSize = size_t{32} << 20;

struct HeaderSummary {
  size_t requests = 0;
  size_t headers = 0;
  size_t malformed = 0;
  long long contentLength = 0;
  size_t hostBytes = 0;
  size_t keepAlive = 0;
  size_t posts = 0;

  // A new counter has to be added to both ties, in the same position, or the comparison will
  // ignore it or match it against another field.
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
    // GET is listed twice to give it two of the four places that `pick` chooses from.
    const std::vector<std::string> methods = {"GET", "GET", "POST", "HEAD"};
    const std::vector<std::string> connections = {"keep-alive", "close"};
    std::string made;
    made.reserve(kHeadersSize + 1024);
    while (made.size() < kHeadersSize) {
      made += pick(rng, methods) + " /" + word(rng, 1, 20) + " HTTP/1.1\r\n";
      made += "Host: " + word(rng, 3, 12) + ".example.com\r\n";
      for (size_t extra = number(rng, 1, 6); extra > 0; --extra)
        made += "X-" + word(rng, 3, 12) + ": " + word(rng, 1, 40) + "\r\n";
      // The second CR LF after the Connection value is the blank line that closes the block; both
      // parsers depend on it to find the next request line.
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
    // Blank lines before a request line are passed over and do not count as requests.
    if (requestLine.getLength() == 0)
      continue;
    ++summary.requests;
    // The space in the prefix keeps out longer methods that merely begin with the same four
    // letters.
    summary.posts += requestLine.startsWith("POST ");
    // Also stops at the end of the text, so a last block without its blank line is still counted.
    while (!text.eod()) {
      ZString header = text.goeol();
      if (header.getLength() == 0)
        break; // the blank line that ends the block
      // Splits at the first colon, so later colons stay in the value. "Host: abc.example.com"
      // gives the name "Host" and, once the blank is skipped, adds 15 to `hostBytes`.
      ZString name = header.getTokenExclude(":");
      if (!header.ifNext(":")) {
        ++summary.malformed;
        continue;
      }
      header.skipWhitespace();
      ++summary.headers;
      if (name.equals("Content-Length"))
        summary.contentLength += numberAt(header);
      else if (name.equals("Host"))
        summary.hostBytes += header.getLength();
      else if (name.equals("Connection"))
        summary.keepAlive += header.startsWith("keep-alive");
    }
  }
  return summary;
}

// Follows the same two nested loops as the ZString parser and must count alike, so a change to the
// rules of one belongs in the other too.
HeaderSummary headersWithStringView(std::string_view text) {
  HeaderSummary summary;
  while (!text.empty()) {
    std::string_view requestLine = nextLine(text);
    if (requestLine.empty())
      continue;
    ++summary.requests;
    // `substr` shortens the range for a line under five bytes, so a short request line compares
    // unequal and needs no length check.
    summary.posts += requestLine.substr(0, 5) == "POST ";
    while (!text.empty()) {
      std::string_view header = nextLine(text);
      if (header.empty())
        break;
      std::string_view name = tokenUntil(header, ':');
      // A colon that was found is still at the front of `header`, so an empty rest means there was
      // none. "Host:" leaves ":" and counts as a header with an empty value.
      if (header.empty()) {
        ++summary.malformed;
        continue;
      }
      header.remove_prefix(1);
      skipBlanks(header);
      ++summary.headers;
      // The lengths and prefixes are taken from what follows the skipped blanks. The Connection
      // test looks at the first 10 bytes only, so "keep-alive, x" counts as well.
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
  measureOursInMemory(state, "workload: HTTP-style header blocks, 32 MiB",
                      headerText(), headersWithStringView, headersWithZString);
}

void BM_Headers_StringView(benchmark::State &state) {
  measureTwinInMemory(state, headerText(), headersWithStringView);
}

} // namespace

BENCHMARK(BM_Headers_ZString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Headers_StringView)->Unit(benchmark::kMillisecond);
