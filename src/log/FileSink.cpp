#include "log/FileSink.h"

#include <brindle/File.h>
#include <brindle/ZString.h>

namespace brindle {
namespace detail {
namespace log {

// A view over the line writes it without the copy a std::string would take.
void writeLine(File &file, std::string_view line) {
  file.write(ZString(line.data(), line.size()));
}

} // namespace log
} // namespace detail
} // namespace brindle
