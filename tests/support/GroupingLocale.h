#ifndef BRINDLE_TESTS_GROUPING_LOCALE_H
#define BRINDLE_TESTS_GROUPING_LOCALE_H

// A global locale that groups digits, under which the standard extraction of
// an int reads "1,000" as 1000, installed for one scope:
//
//   ScopedGlobalLocale grouping(groupingLocale());
//   plain::asInteger("1,000", 5);   // 1000 while `grouping` lives

#include <locale>
#include <string>

// Groups digits in threes with ',' and is otherwise the classic locale.
struct CommaGrouping : std::numpunct<char> {
  char do_thousands_sep() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
};

// The classic locale with CommaGrouping, made once.
inline const std::locale &groupingLocale() {
  static const std::locale grouping(std::locale::classic(), new CommaGrouping);
  return grouping;
}

// Installs a global locale for one scope, restoring the previous one even
// when an assertion leaves the scope early.
class ScopedGlobalLocale {
public:
  explicit ScopedGlobalLocale(const std::locale &locale)
      : previous(std::locale::global(locale)) {}
  ~ScopedGlobalLocale() { std::locale::global(previous); }
  ScopedGlobalLocale(const ScopedGlobalLocale &) = delete;
  ScopedGlobalLocale &operator=(const ScopedGlobalLocale &) = delete;

private:
  std::locale previous;
};

#endif
