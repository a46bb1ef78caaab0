// A program outside brindle that uses it as an installed library would: one
// call per class, checked, so that a missing export, a header missing from
// the install or a wrong compile definition fails here. Exit status 0 when
// every check holds.

#include <brindle/Exception.h>
#include <brindle/File.h>
#include <brindle/Log.h>
#include <brindle/ZString.h>

#include "ConsumerChecks.h"

#include <fcntl.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

namespace {

using consumer::check;

// Defined here, called from inside the library: its vtable crosses the
// library boundary.
class Lines : public brindle::LogListener {
public:
  void logLine(const std::string &line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

} // namespace

int main() {
  char record[] = "root:x:0:0:root:/root:/bin/bash";
  brindle::ZString passwd(record);
  auto &fields = passwd.split(":", 0);
  check(fields.size() == 7, "split into 7 fields");
  check(fields[0].str() == "root" && fields[6].str() == "/bin/bash",
        "first and last field");
  check(fields[2].asInteger() == 0, "uid as integer");

  Lines listener;
  brindle::Log{&listener}; // braces: with parentheses this declares a Log&
  brindle::Log(brindle::LOG_INFO) << "loaded " << fields.size() << " fields";
  check(listener.lines.size() == 1 &&
            listener.lines[0].find("[INFO]  :loaded 7 fields\n") !=
                std::string::npos,
        "log line delivered to the listener");

  const char *name = "brindle-consumer.txt";
  {
    brindle::File out(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    out.write(std::string("first\r\nsecond\n"));
  }
  brindle::File in(name, O_RDONLY, 0);
  std::vector<std::string> lines;
  while (in.readLine() > 0 || !in.eof())
    lines.push_back(in.asZString().str());
  check(lines == std::vector<std::string>{"first", "second"},
        "file read line by line");

  // Thrown inside the library, caught here: its type information must match.
  try {
    brindle::File missing("brindle-consumer-missing.txt", O_RDONLY, 0);
    check(false, "exception on a missing file");
  } catch (brindle::Exception &e) {
    check(e.errorNumber == ENOENT, "errno carried by the exception");
    check(e.text == "Error opening file brindle-consumer-missing.txt.",
          "exception text");
  }
  check(listener.lines.size() == 2, "exception logged");
  brindle::Log{static_cast<brindle::LogListener *>(nullptr)};

  return consumer::verdict("consumer");
}
