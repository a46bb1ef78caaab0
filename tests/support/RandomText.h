#ifndef BRINDLE_TESTS_RANDOM_TEXT_H
#define BRINDLE_TESTS_RANDOM_TEXT_H

// Text drawn from a seeded engine, for tests and benchmarks that want many
// inputs: the same engine state always gives the same bytes.
//
//   std::mt19937 random(42);
//   randomText(random, 8, "ab");              // e.g. "abbabaab"
//   randomText(random, 8, "ab", ":", 0.1);    // e.g. "ab:babba"

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

// A number from 0 to `bound` - 1; `bound` must not be 0.
inline size_t below(std::mt19937 &random, size_t bound) {
  return std::uniform_int_distribution<size_t>(0, bound - 1)(random);
}

// `count` bytes, each drawn uniformly from `alphabet`, which must not be
// empty.
inline std::string randomText(std::mt19937 &random, size_t count,
                              std::string_view alphabet) {
  std::string text(count, '\0');
  for (char &ch : text)
    ch = alphabet[below(random, alphabet.size())];
  return text;
}

// `count` bytes drawn from `common`, each taken instead from `rare` with
// chance `rareChance`; neither alphabet may be empty.
inline std::string randomText(std::mt19937 &random, size_t count,
                              std::string_view common, std::string_view rare,
                              double rareChance) {
  std::bernoulli_distribution takeRare(rareChance);
  std::string text(count, '\0');
  for (char &ch : text) {
    std::string_view from = takeRare(random) ? rare : common;
    ch = from[below(random, from.size())];
  }
  return text;
}

#endif
