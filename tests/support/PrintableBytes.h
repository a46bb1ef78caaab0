#ifndef BRINDLE_TESTS_PRINTABLE_BYTES_H
#define BRINDLE_TESTS_PRINTABLE_BYTES_H

// Bytes spelled out for a failure message: printable ASCII as it is, the
// usual control bytes as C escapes and every other byte as \xNN, so that a
// zero byte, a CR or a byte above 0x7f shows where it stands.
//
//   printable(std::string("a\r\n\0\xff\"", 6));   // a\r\n\x00\xff\"

#include <cstdio>
#include <string>
#include <string_view>

inline std::string printable(std::string_view bytes) {
  std::string text;
  for (char ch : bytes) {
    switch (ch) {
    case '\r': text += "\\r"; break;
    case '\n': text += "\\n"; break;
    case '\t': text += "\\t"; break;
    case '\\': text += "\\\\"; break;
    case '"': text += "\\\""; break;
    default:
      if (ch >= 0x20 && ch < 0x7f) {
        text += ch;
      } else {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02x",
                      static_cast<unsigned char>(ch));
        text += code;
      }
    }
  }
  return text;
}

#endif
