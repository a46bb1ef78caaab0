#ifndef BRINDLE_TESTS_VIEW_EXAMPLES_H
#define BRINDLE_TESTS_VIEW_EXAMPLES_H

// What the GoogleTest tables of ZString examples share: a view over guarded
// bytes with its cursor after a prefix, the prefixes worth trying, runs of
// every length that matters to the vector scans, and checks that say which
// piece a call returned.
//
//   for (const auto &prefix : kPrefixes) {
//     Scan scan(prefix, "abc\r\nxyz");
//     EXPECT_TRUE(isPieceAt(scan.view.goeol(), scan.start, "abc"));
//     EXPECT_EQ(scan.moved(), 5);
//   }

#include "GuardedBytes.h"
#include "PrintableBytes.h"
#include <brindle/ZString.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

// Scans start at the view's start, and again after bytes that would change
// the result of any scan that looks before the cursor. The trailing CR would
// lengthen a run of CRs at the cursor.
inline constexpr char kAwkwardPrefix[] = "MXab\0\"([{ \t\n\r";
inline const std::string kPrefixes[] = {
    "", std::string(kAwkwardPrefix, sizeof kAwkwardPrefix - 1)};

// `prefix + text` flush against a guard page, the cursor after the prefix.
struct Scan {
  Scan(const std::string &prefix, const std::string &text)
      : bytes(prefix + text), view(bytes.view()) {
    view.incrementCursor(static_cast<int>(prefix.size()));
    start = view.getCursor();
  }
  // How far the cursor has moved since the scan began.
  ptrdiff_t moved() { return view.getCursor() - start; }

  GuardedBytes bytes;
  brindle::ZString view;
  char *start;
};

// The piece starts at `at` and holds exactly `expected`.
inline testing::AssertionResult isPieceAt(const brindle::ZString &piece,
                                          const char *at,
                                          const std::string &expected) {
  if (piece.getData() != at)
    return testing::AssertionFailure()
           << "piece starts " << (piece.getData() - at) << " bytes off";
  if (piece.str() != expected)
    return testing::AssertionFailure()
           << "piece is \"" << printable(piece.str()) << "\", expected \""
           << printable(expected) << "\"";
  return testing::AssertionSuccess();
}

// The default-constructed view: "nothing found".
inline testing::AssertionResult isNothing(const brindle::ZString &piece) {
  if (piece.getData() != nullptr || piece.getLength() != 0)
    return testing::AssertionFailure()
           << "expected ZString(), got \"" << printable(piece.str()) << "\"";
  return testing::AssertionSuccess();
}

// The bytes of each section.
inline std::vector<std::string>
texts(const std::vector<brindle::ZString> &sections) {
  std::vector<std::string> result;
  for (const brindle::ZString &section : sections)
    result.push_back(section.str());
  return result;
}

// Lengths 0 to 72 cover every tail of scans that work 16 or 32 bytes at a
// time; 5000 crosses a page.
inline std::vector<size_t> runLengths() {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 72; ++n)
    lengths.push_back(n);
  lengths.push_back(5000);
  return lengths;
}

// `n` bytes repeating `pattern`.
inline std::string cycle(const std::string &pattern, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i)
    out += pattern[i % pattern.size()];
  return out;
}

#endif
