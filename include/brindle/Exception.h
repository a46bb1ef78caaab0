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

/// The library's one exception type: a message, a source location and an
/// errno value, logged at LOG_EXCEPT as it is made.
class BRINDLE_EXPORT Exception {
public:
  /// `file` and `line` default to this declaration's own location; a thrower
  /// that wants its own passes __FILE__ and __LINE__. `errorNumber` defaults to
  /// errno at the call; -1 makes the constructor read errno itself.
  Exception(std::string text, std::string file = __FILE__, int line = __LINE__,
            int errorNumber = errno);

  std::string className; ///< always empty
  std::string file;      ///< source file of the throw, or of this header
  int line;              ///< source line of the throw, or of this header
  std::string text;      ///< the message
  int errorNumber;       ///< errno at the failure
};

} // namespace brindle

#endif
