// The view's integer calls. The whole-view conversions read bytes as
// `std::istream >> n` reads them under the global locale of the moment; in
// the classic locale, the usual case, they read them themselves, without a
// stream, as ifInteger reads the number at the cursor.

#include <brindle/ZString.h>

#include "integer/DecimalDigits.h"
#include "locale/GlobalLocaleUse.h"

#include <locale>
#include <sstream>
#include <string>
#include <string_view>

namespace brindle {

namespace {

using detail::integer::clampedTo;
using detail::integer::fitsIn;
using detail::integer::signedDigits;

// The bytes the classic locale calls space: blank, TAB, LF, VT, FF and CR.
bool isClassicSpace(char ch) {
  return ch == ' ' || static_cast<unsigned char>(ch - '\t') < 5;
}

// `std::istream >> Int` in the classic locale, without a stream: whitespace,
// then the sign and digits that every integer call reads alike.
template <class Int> Int readClassic(const char *p, const char *stop) {
  while (p < stop && isClassicSpace(*p))
    ++p;
  return clampedTo<Int>(signedDigits(p, stop));
}

// The classic locale, copied once while the library is loaded, before the
// program can start a thread or fork: a function-local static would be set up
// by the first call instead, and a fork taken by another thread during that
// call would leave the child a guard that never opens. Until the copy is made
// (a caller among other libraries' static initialisers), classicReady is
// false and the locale is asked for afresh.
bool classicReady = false;
struct ClassicLocale {
  const std::locale locale = std::locale::classic();
  ClassicLocale() { classicReady = true; } // once `locale` is made
};
const ClassicLocale classicLocale;

// The global locale's identity against the classic one's: the only place
// the integer calls touch the global locale. A std::locale has no change
// counter, and a locale installed without a name leaves the C locale as it
// was, so nothing cheaper than this snapshot and comparison tells exactly
// which locale std::istream >> n would use now.
bool globalLocaleIsClassic() {
  return std::locale() ==
         (classicReady ? classicLocale.locale : std::locale::classic());
}

// `std::istream >> Int` itself, for every other global locale. Out of line so
// that the classic path needs no stream-sized frame.
template <class Int>
__attribute__((noinline)) Int readByStream(const char *from, const char *stop) {
  std::istringstream stream(std::string(from, stop));
  Int value = 0;
  stream >> value;
  return value;
}

// The whole view read as `std::istream >> Int` reads it now. The view's
// bytes are taken after the locale test, so that they need not be kept
// across its calls.
template <class Int> Int readUnderGlobalLocale(const ZString &view) {
  // Asking for the global locale, and the stream, may take the C++ library's
  // global-locale lock: only under the hold that fork() waits out.
  detail::locale::GlobalLocaleUse use;
  bool classic = globalLocaleIsClassic();
  std::string_view whole = view;
  const char *stop = whole.data() + whole.size();
  if (classic)
    return readClassic<Int>(whole.data(), stop);
  return readByStream<Int>(whole.data(), stop);
}

} // namespace

int ZString::asInteger() const { return readUnderGlobalLocale<int>(*this); }

std::int64_t ZString::asInteger64() const {
  return readUnderGlobalLocale<std::int64_t>(*this);
}

bool ZString::ifInteger(std::int64_t &value) {
  detail::integer::SignedDigits digits = signedDigits(cursor, end());
  if (!digits.end || !fitsIn<std::int64_t>(digits))
    return false;
  value = clampedTo<std::int64_t>(digits);
  cursor += digits.end - cursor;
  return true;
}

} // namespace brindle
