// The per-call cost of the view's short calls, for callgrind: each case
// makes one call shaped as a user's loop writes it, with literal arguments,
// the given number of times, over input made at run time so that nothing
// folds away. percall.py runs every case under callgrind for two numbers of
// calls and divides the difference in instructions by the difference in
// calls, so that making the input and starting the program drop out. What
// is counted is the call and its loop's own step (the cursor moved past an
// ender, the next piece picked), as in the loop a user writes.
//
//   brindle-percall --list            the cases, one a line
//   brindle-percall <case> <calls>    prints a checksum of the results
//
// The scan level is the one BRINDLE_SCAN_LEVEL names, as everywhere.

#include "BenchSupport.h"
#include <brindle/ZString.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using brindle::ZString;

namespace {

const size_t kTextSize = size_t{64} * 1024;

// Pieces of `pieceLength` bytes drawn from `pieceBytes`, each followed by
// `ender`, filling about kTextSize bytes. A piece starts with a byte of
// `leadBytes` when that is given.
std::string repeatedPieces(size_t pieceLength, std::string_view pieceBytes,
                           std::string_view ender,
                           std::string_view leadBytes = {}) {
  std::mt19937 rng(bench::kSeed);
  std::string text;
  while (text.size() < kTextSize) {
    size_t lead = leadBytes.empty() ? 0 : 1;
    text += bench::randomText(rng, lead, leadBytes);
    text += bench::randomText(rng, pieceLength - lead, pieceBytes);
    text += ender;
  }
  return text;
}

// Calls `step` on a view of `text` `calls` times, starting over at the end;
// step returns a number that goes into the checksum.
template <class Step>
size_t overText(const std::string &text, size_t calls, Step step) {
  ZString walk(text.data(), text.size());
  size_t sum = 0;
  for (size_t i = 0; i < calls; ++i) {
    if (walk.eod())
      walk = ZString(text.data(), text.size());
    sum += step(walk);
  }
  return sum;
}

// A token loop: the token, then the cursor past the byte that ended it.
template <class Take>
size_t tokens(size_t calls, const std::string &text, Take take) {
  return overText(text, calls, [&take](ZString &view) {
    size_t length = take(view).getLength();
    view.nextChar();
    return length;
  });
}

const std::string_view kWords[] = {"Name",   "State",  "Pid",    "VmRSS",
                                   "VmSize", "Uid",    "Gid",    "Threads",
                                   "PPid",   "VmPeak", "VmData", "FDSize",
                                   "Umask",  "Tgid",   "Ngid",   "VmLck"};
const size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Calls `use` on a view of each word of kWords in turn, copied into the
// program's own buffer first so that no comparison folds.
template <class Use> size_t overWords(size_t calls, Use use) {
  static const std::vector<std::string> words(std::begin(kWords),
                                              std::end(kWords));
  size_t sum = 0;
  for (size_t i = 0; i < calls; ++i) {
    const std::string &word = words[i % kWordCount];
    sum += use(word.data(), word.size());
  }
  return sum;
}

// Numbers of `digits` digits, each ended by a blank. None starts with 0, and
// those of ten or more digits start with 1, so that every value of up to ten
// digits fits an int and every value of up to nineteen an int64_t.
std::string numbers(size_t digits) {
  return repeatedPieces(digits, "0123456789", " ",
                        digits >= 10 ? "1" : "123456789");
}

// Every call reads one number as a whole view with `read`, a view's
// asInteger or asInteger64.
template <class Read> size_t integers(size_t calls, size_t digits, Read read) {
  return overText(numbers(digits), calls, [digits, read](ZString &view) {
    ZString number = view.readBlock(digits);
    view.nextChar();
    return static_cast<size_t>(read(number));
  });
}

size_t asIntegers(size_t calls, size_t digits) {
  return integers(calls, digits,
                  [](const ZString &number) { return number.asInteger(); });
}

size_t asIntegers64(size_t calls, size_t digits) {
  return integers(calls, digits,
                  [](const ZString &number) { return number.asInteger64(); });
}

// Every call reads one number at the cursor, which ifInteger moves past it.
size_t numbersAtTheCursor(size_t calls, size_t digits) {
  return overText(numbers(digits), calls, [](ZString &view) {
    std::int64_t value = 0;
    view.ifInteger(value);
    view.nextChar();
    return static_cast<size_t>(value);
  });
}

// Every call skips one run of `blanks` blanks, after the byte before it.
size_t blankRuns(size_t calls, size_t blanks) {
  const std::string text = repeatedPieces(1, "x", std::string(blanks, ' '));
  return overText(text, calls, [](ZString &view) {
    view.nextChar();
    return static_cast<size_t>(view.skipWhitespace());
  });
}

struct Case {
  const char *name;
  size_t (*run)(size_t calls);
};

const Case kCases[] = {
    // The loop alone, for a floor: one byte stepped over each time.
    {"nextChar",
     [](size_t calls) {
       const std::string text = repeatedPieces(1, "x", "");
       return overText(text, calls, [](ZString &view) {
         view.nextChar();
         return size_t{1};
       });
     }},
    {"equals-literal",
     [](size_t calls) {
       return overWords(calls, [](const char *word, size_t length) {
         return static_cast<size_t>(ZString(word, length).equals("VmRSS"));
       });
     }},
    {"make-destroy-view",
     [](size_t calls) {
       return overWords(calls, [](const char *word, size_t length) {
         ZString view(word, length);
         // The view is made in memory, as when it is handed on.
         asm volatile("" : : "r"(&view) : "memory");
         return length;
       });
     }},
    {"token-include-set1",
     [](size_t calls) {
       return tokens(calls, repeatedPieces(8, "a", " "),
                     [](ZString &view) { return view.getTokenInclude("a"); });
     }},
    {"token-include-set4",
     [](size_t calls) {
       return tokens(calls, repeatedPieces(8, "abcd", " "), [](ZString &view) {
         return view.getTokenInclude("abcd");
       });
     }},
    {"token-include-set10",
     [](size_t calls) {
       return tokens(calls, repeatedPieces(8, "0123456789", " "),
                     [](ZString &view) {
                       return view.getTokenInclude("0123456789");
                     });
     }},
    {"token-exclude-set1",
     [](size_t calls) {
       return tokens(calls, repeatedPieces(8, bench::kLowercase, ":"),
                     [](ZString &view) { return view.getTokenExclude(":"); });
     }},
    {"token-exclude-set4",
     [](size_t calls) {
       return tokens(calls, repeatedPieces(8, bench::kLowercase, ";"),
                     [](ZString &view) {
                       return view.getTokenExclude(":;,|");
                     });
     }},
    {"token-exclude-set10",
     [](size_t calls) {
       return tokens(calls, repeatedPieces(8, bench::kLowercase, "#"),
                     [](ZString &view) {
                       return view.getTokenExclude(":;,|/!?#$%");
                     });
     }},
    // The portable level's short sets: 16-byte tokens, sets of 4 and 16.
    {"token-include-set4-16",
     [](size_t calls) {
       return tokens(calls, repeatedPieces(16, "abcd", " "), [](ZString &view) {
         return view.getTokenInclude("abcd");
       });
     }},
    {"token-include-set16-16",
     [](size_t calls) {
       return tokens(calls, repeatedPieces(16, "abcdefghijklmnop", " "),
                     [](ZString &view) {
                       return view.getTokenInclude("abcdefghijklmnop");
                     });
     }},
    {"token-exclude-set4-16",
     [](size_t calls) {
       return tokens(
           calls, repeatedPieces(16, bench::kLowercase, ";"),
           [](ZString &view) { return view.getTokenExclude(":;,|"); });
     }},
    {"token-exclude-set16-16",
     [](size_t calls) {
       return tokens(calls, repeatedPieces(16, bench::kLowercase, "#"),
                     [](ZString &view) {
                       return view.getTokenExclude(":;,|/!?#$%&*+=~^");
                     });
     }},
    {"skipWhitespace-1", [](size_t calls) { return blankRuns(calls, 1); }},
    {"skipWhitespace-4", [](size_t calls) { return blankRuns(calls, 4); }},
    {"skipWhitespace-8", [](size_t calls) { return blankRuns(calls, 8); }},
    {"skipWhitespace-12", [](size_t calls) { return blankRuns(calls, 12); }},
    {"goeol-80",
     [](size_t calls) {
       const std::string text = repeatedPieces(79, bench::kPrintable, "\n");
       return overText(text, calls, [](ZString &view) {
         return view.goeol().getLength();
       });
     }},
    {"asInteger-1", [](size_t calls) { return asIntegers(calls, 1); }},
    {"asInteger-2", [](size_t calls) { return asIntegers(calls, 2); }},
    {"asInteger-3", [](size_t calls) { return asIntegers(calls, 3); }},
    {"asInteger-4", [](size_t calls) { return asIntegers(calls, 4); }},
    {"asInteger-5", [](size_t calls) { return asIntegers(calls, 5); }},
    {"asInteger-6", [](size_t calls) { return asIntegers(calls, 6); }},
    {"asInteger-7", [](size_t calls) { return asIntegers(calls, 7); }},
    {"asInteger-8", [](size_t calls) { return asIntegers(calls, 8); }},
    {"asInteger-9", [](size_t calls) { return asIntegers(calls, 9); }},
    {"asInteger-10", [](size_t calls) { return asIntegers(calls, 10); }},
    {"ifInteger-1", [](size_t calls) { return numbersAtTheCursor(calls, 1); }},
    {"ifInteger-2", [](size_t calls) { return numbersAtTheCursor(calls, 2); }},
    {"ifInteger-3", [](size_t calls) { return numbersAtTheCursor(calls, 3); }},
    {"ifInteger-4", [](size_t calls) { return numbersAtTheCursor(calls, 4); }},
    {"ifInteger-5", [](size_t calls) { return numbersAtTheCursor(calls, 5); }},
    {"ifInteger-6", [](size_t calls) { return numbersAtTheCursor(calls, 6); }},
    {"ifInteger-7", [](size_t calls) { return numbersAtTheCursor(calls, 7); }},
    {"ifInteger-8", [](size_t calls) { return numbersAtTheCursor(calls, 8); }},
    {"ifInteger-9", [](size_t calls) { return numbersAtTheCursor(calls, 9); }},
    {"ifInteger-10",
     [](size_t calls) { return numbersAtTheCursor(calls, 10); }},
    {"ifInteger-19",
     [](size_t calls) { return numbersAtTheCursor(calls, 19); }},
    {"asInteger64-1", [](size_t calls) { return asIntegers64(calls, 1); }},
    {"asInteger64-10", [](size_t calls) { return asIntegers64(calls, 10); }},
    {"asInteger64-19", [](size_t calls) { return asIntegers64(calls, 19); }},
};

int usage() {
  std::fputs("usage: brindle-percall --list | <case> <calls>\n", stderr);
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Case &each : kCases)
      std::puts(each.name);
    return 0;
  }
  if (argc != 3)
    return usage();
  for (const Case &each : kCases)
    if (std::strcmp(argv[1], each.name) == 0) {
      size_t calls = std::strtoull(argv[2], nullptr, 10);
      std::printf("%zu\n", each.run(calls));
      return 0;
    }
  return usage();
}
