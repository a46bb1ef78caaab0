#ifndef BRINDLE_LOCALE_GLOBAL_LOCALE_USE_H
#define BRINDLE_LOCALE_GLOBAL_LOCALE_USE_H

// The hold that fork() waits out: every stream the library makes, and every
// std::locale() it asks for, happens under it. Making a stream or asking for
// the global locale takes the C++ library's global-locale lock whenever the
// global locale is not the classic one, and a child made while another
// thread held that lock would find it held for ever. fork() therefore waits
// until no thread but the forking one holds this, and new holders wait for
// the fork. The forking thread itself never waits, whatever it was doing:
// its fork may come from a signal handler that interrupted a holder, and its
// own fork handlers may log.
//
//   {
//     detail::locale::GlobalLocaleUse use;
//     std::istringstream stream(text); // may take the global-locale lock
//   }

namespace brindle {
namespace detail {
namespace locale {

struct GlobalLocaleUsers;

/// Held for one scope by the calling thread; any number of threads hold it
/// at once, and a thread may hold it more than once.
class GlobalLocaleUse {
public:
  GlobalLocaleUse();
  ~GlobalLocaleUse();
  GlobalLocaleUse(const GlobalLocaleUse &) = delete;
  GlobalLocaleUse &operator=(const GlobalLocaleUse &) = delete;

private:
  GlobalLocaleUsers *users; ///< the calling thread's count of holds
};

/// The fork handlers' part, called by the forking thread with the delivery
/// lock held: before fork(), waits until no other thread holds a
/// GlobalLocaleUse and keeps new holders on other threads waiting; after it,
/// lets them go.
void waitOutGlobalLocaleUsers();
void releaseGlobalLocaleUsersInParent();
void releaseGlobalLocaleUsersInChild();

} // namespace locale
} // namespace detail
} // namespace brindle

#endif
