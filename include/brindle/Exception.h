#ifndef BRINDLE_EXCEPTION_H
#define BRINDLE_EXCEPTION_H

/// @file
/// Exception: the library's one exception type, thrown by value.
///
///   try {
///     brindle::File file("missing.txt", O_RDONLY, 0);
///   } catch (brindle::Exception &e) {
///     e.text;         // "Error opening file missing.txt."
///     e.errorNumber;  // ENOENT
///   }
///
/// Constructing one writes a line at LOG_EXCEPT through Log (see Log.h) before
/// the constructor returns: "<text>(<file>:<line>)" after the "[EXCEPT]: "
/// label.

#include <brindle/brindle_export.h>

#include <cerrno>
#include <string>

namespace brindle {

class BRINDLE_EXPORT Exception {
public:
  /// `file` and `line` default to this declaration's own location; a thrower
  /// that wants its own passes __FILE__ and __LINE__. `errorNumber` defaults to
  /// errno at the call; -1 makes the constructor read errno itself.
  Exception(std::string text, std::string file = __FILE__, int line = __LINE__,
            int errorNumber = errno);

  std::string className; ///< always empty
  std::string file;
  int line;
  std::string text;
  int errorNumber;
};

} // namespace brindle

#endif
