/*
 * Constructing an exception also logs it, whether or not it is caught.
 */
#include <brindle/Exception.h>

#include <brindle/Log.h>

namespace brindle {

// An errorNumber of -1 takes the current errno.
Exception::Exception(std::string text, std::string file, int line,
                     int errorNumber)
    : file(std::move(file)), line(line), text(std::move(text)),
      errorNumber(errorNumber == -1 ? errno : errorNumber) {
  // The parameters shadow the fields and are moved from, hence this->.
  Log(LOG_EXCEPT) << this->text << "(" << this->file << ":" << this->line
                  << ")";
}

} // namespace brindle
