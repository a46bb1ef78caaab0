// The portable scan level: plain C++ words of eight bytes and the C
// library's own searches, for any processor and either byte order. Wider
// levels use its table and its byte-wise scan for what their vectors leave
// over, and its searches where they have none of their own.

#include "scan/portable/PortableScan.h"

#include "scan/ByteScan.h"
#include "scan/ByteWords.h"
#include "scan/Load.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string.h> // memmem

namespace brindle {
namespace detail {
namespace portable {

namespace {

using words::equalBytes;
using words::firstFlagged;
using words::kHigh;
using words::kWordBytes;
using words::loadWord;
using words::nonZeroBytes;
using words::repeated;
using words::Word;

unsigned rowOf(unsigned char byte) { return ((byte >> 3) & 16) | (byte & 15); }
unsigned bitOf(unsigned char byte) { return (byte >> 4) & 7; }

bool contains(const ByteTable &table, char ch) {
  auto byte = static_cast<unsigned char>(ch);
  return (table.rows[rowOf(byte)] >> bitOf(byte)) & 1;
}

// A set of one to four bytes, each repeated across a word.
template <size_t N> struct FewBytes {
  char bytes[N];
  Word words[N];

  explicit FewBytes(const char *set) {
    for (size_t i = 0; i < N; ++i) {
      bytes[i] = set[i];
      words[i] = repeated(set[i]);
    }
  }
  bool contains(char ch) const {
    bool found = false;
    for (char byte : bytes)
      found |= ch == byte;
    return found;
  }
  // A flag on each byte of `word` that is none of the members.
  Word nonMembers(Word word) const {
    Word flags = kHigh;
    for (Word member : words)
      flags &= nonZeroBytes(word ^ member);
    return flags;
  }
};

// The first byte of [from, stop) whose membership in `set` is `member`, or
// stop: a word at a time, two per step, and the last word overlapping bytes
// already found not to stop the scan, so that only a range shorter than a
// word is tested byte by byte.
template <size_t N>
char *scanFew(const FewBytes<N> &set, char *from, char *stop, bool member) {
  const Word flip = member ? kHigh : 0;
  auto stops = [&](const char *at) {
    return set.nonMembers(loadWord(at)) ^ flip;
  };
  char *p = from;
  for (; stop - p >= ptrdiff_t{2 * kWordBytes}; p += 2 * kWordBytes) {
    Word first = stops(p);
    Word second = stops(p + kWordBytes);
    if (first | second)
      return first ? p + firstFlagged(first)
                   : p + kWordBytes + firstFlagged(second);
  }
  if (stop - from < ptrdiff_t{kWordBytes}) {
    while (p < stop && set.contains(*p) != member)
      ++p;
    return p;
  }
  while (p != stop) {
    char *at = stop - p >= ptrdiff_t{kWordBytes} ? p : stop - kWordBytes;
    if (Word flags = stops(at))
      return at + firstFlagged(flags);
    p = at + kWordBytes;
  }
  return stop;
}

// A table of the bytes of a set: 1 for a member, 0 for the others.
struct Membership {
  unsigned char isMember[256];

  void fill(const char *set, size_t count) {
    std::memset(isMember, 0, sizeof isMember);
    for (size_t i = 0; i < count; ++i)
      isMember[static_cast<unsigned char>(set[i])] = 1;
  }
};

// The first byte of [from, stop) whose membership is kMember, or stop.
// Groups of kMembershipGroup bytes are tested at once, by combining their
// entries: a group is passed over when all of its bytes are members, for a
// scan that skips members, or none is, for one that seeks them. The group
// that holds the byte sought, and the bytes left short of a group, are
// tested one by one.
const size_t kMembershipGroup = 4;

template <bool kMember>
__attribute__((always_inline)) inline char *
scanMembership(const Membership &table, char *from, const char *stop) {
  auto entry = [&](const char *at) {
    return table.isMember[static_cast<unsigned char>(*at)];
  };
  char *p = from;
  for (auto groups = static_cast<size_t>(stop - from) / kMembershipGroup;
       groups != 0; --groups, p += kMembershipGroup) {
    unsigned combined = entry(p);
    for (size_t i = 1; i < kMembershipGroup; ++i)
      combined = kMember ? combined | entry(p + i) : combined & entry(p + i);
    if ((combined != 0) == kMember)
      break;
  }
  while (p < stop && entry(p) != kMember)
    ++p;
  return p;
}

// The same, for `member` known only when running.
char *scanMembership(const Membership &table, char *from, const char *stop,
                     bool member) {
  return member ? scanMembership<true>(table, from, stop)
                : scanMembership<false>(table, from, stop);
}

// A set of kFewestKept to kMostKept bytes is told from every other by its
// first and last bytes: eight of each, or four for a set shorter than a
// word, which between them cover all of its bytes. Two sets with the same
// ends thus have the same members, whatever their lengths; a set of four
// to seven bytes, whose halves leave their top four bytes zero, is never
// taken for a longer one, which holds no zero byte.
const size_t kFewestKept = 4;
const size_t kMostKept = 2 * kWordBytes;

struct SetKey {
  Word first; // both 0 for no set
  Word last;
};

SetKey keyOf(const char *set, size_t count) {
  if (count >= kWordBytes)
    return {load<Word>(set), load<Word>(set + count - kWordBytes)};
  return {load<uint32_t>(set), load<uint32_t>(set + count - 4)};
}

// Sets the entries of the members of the set `key` tells of to `value`:
// the bytes of its halves but the zero bytes that fill out a short half.
// The halves hold their bytes in the machine's byte order, so all of them
// are visited in either order.
void mark(Membership &table, const SetKey &key, unsigned char value) {
  for (Word half : {key.first, key.last})
    for (size_t i = 0; i < kWordBytes; ++i)
      if (auto byte = static_cast<unsigned char>(half >> (8 * i)))
        table.isMember[byte] = value;
}

bool sameSet(const SetKey &a, const SetKey &b) {
  return ((a.first ^ b.first) | (a.last ^ b.last)) == 0;
}

// One kept set: its key, and its table of members.
struct KeptSet {
  SetKey key;
  Membership table;
};

// The membership tables of the last few sets a thread scanned for, so that
// a loop that scans for the same sets again and again builds each table
// once.
struct KeptTables {
  static const size_t kKept = 4;
  KeptSet sets[kKept];
  KeptSet *last; // the entry found or filled last, once the tables are found

  // The table of the set `key` tells of: a kept one, or the entry after the
  // last one used, round the entries, made over for it. The entry is
  // cleared of the old set's members alone, which its key holds, rather
  // than of all 256 bytes.
  const Membership &tableFor(const SetKey &key) {
    for (KeptSet &kept : sets)
      if (sameSet(kept.key, key)) {
        last = &kept;
        return kept.table;
      }
    last = &sets[static_cast<size_t>(last - sets + 1) % kKept];
    mark(last->table, last->key, 0);
    mark(last->table, key, 1);
    last->key = key;
    return last->table;
  }
};

// Each thread's kept tables, and where a scan finds them: a word that the
// initial-exec model reads without a call, where the tables' own model
// calls the C library for their address. The word alone takes room of the
// static kind that a library loaded late has little of. The usual scan
// thus makes no call and saves no registers. The word is null while a scan has taken the tables, so that a
// signal handler that scans in the middle of it builds its table apart and
// leaves the kept ones alone, and until the thread's first scan by a table
// has found them.
thread_local KeptTables keptTables;
thread_local KeptTables *keptTablesHere
    __attribute__((tls_model("initial-exec"))) = nullptr;

// The scan by a kept table, once the scan has taken the tables, which it
// gives back when done.
template <bool kMember>
__attribute__((always_inline)) inline char *
scanKept(char *from, const char *stop, const Membership &table,
         KeptTables *kept) {
  char *found = scanMembership<kMember>(table, from, stop);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  keptTablesHere = kept;
  return found;
}

// The scan for a set of the byte table's own, built for this scan alone. A
// thread's first such scan finds its kept tables for the next.
__attribute__((noinline)) char *scanByOwnTable(char *from, const char *stop,
                                               const char *set, size_t count,
                                               bool member) {
  if (!keptTables.last) {
    keptTables.last = keptTables.sets;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    keptTablesHere = &keptTables;
  }
  Membership table;
  table.fill(set, count);
  return scanMembership(table, from, stop, member);
}

// The scan for a set that is not the one the last scan found, once the
// scan has taken the kept tables: out of the way of the usual scan.
__attribute__((noinline)) char *scanByOtherTable(char *from, const char *stop,
                                                 const char *set,
                                                 size_t count,
                                                 KeptTables *kept,
                                                 bool member) {
  const Membership &table = kept->tableFor(keyOf(set, count));
  return member ? scanKept<true>(from, stop, table, kept)
                : scanKept<false>(from, stop, table, kept);
}

// The scans that keep no table: sets of up to three bytes, compared a word
// at a time, with a lone member sought by memchr, which the C library makes
// fast for long runs (memchr is not given the null pointer of an empty
// view); and larger sets whose tables are not kept.
template <bool kMember>
__attribute__((noinline)) char *scanUnkept(char *from, char *stop,
                                           const char *set, size_t count) {
  switch (count) {
  case 0: return kMember ? stop : from;
  case 1:
    if (!kMember)
      return scanFew(FewBytes<1>(set), from, stop, kMember);
    if (from == stop)
      return stop;
    if (void *hit =
            std::memchr(from, set[0], static_cast<size_t>(stop - from)))
      return static_cast<char *>(hit);
    return stop;
  case 2: return scanFew(FewBytes<2>(set), from, stop, kMember);
  case 3: return scanFew(FewBytes<3>(set), from, stop, kMember);
  default: return scanByOwnTable(from, stop, set, count, kMember);
  }
}

// The first byte of [from, stop) whose membership in the `count` bytes of
// `set` is kMember, or stop. Sets of four bytes or more are looked up in a
// table, which beats comparing four members in every word on short tokens:
// one of the kept ones where it can, else one built for this scan alone.
// The tables are taken before the set is looked for, so that a signal
// handler that scans in between finds them taken. The usual scan, by the
// table the last one found, makes no call.
template <bool kMember>
__attribute__((always_inline)) inline char *
scanSet(char *from, char *stop, const char *set, size_t count) {
  KeptTables *kept = keptTablesHere;
  // One unsigned compare tells the kept sizes from the others.
  if (count - kFewestKept > kMostKept - kFewestKept || !kept)
    return scanUnkept<kMember>(from, stop, set, count);
  keptTablesHere = nullptr;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const KeptSet &lastSet = *kept->last;
  if (!sameSet(lastSet.key, keyOf(set, count)))
    return scanByOtherTable(from, stop, set, count, kept, kMember);
  return scanKept<kMember>(from, stop, lastSet.table, kept);
}

char *skipMembers(char *from, char *stop, const char *set, size_t count) {
  return scanSet<false>(from, stop, set, count);
}

char *findMember(char *from, char *stop, const char *set, size_t count) {
  return scanSet<true>(from, stop, set, count);
}

} // namespace

ByteTable tableOf(const char *members, size_t count) {
  ByteTable table{};
  // The flag is set once, so that no member waits for the one before it.
  unsigned char high = 0;
  for (size_t i = 0; i < count; ++i) {
    auto byte = static_cast<unsigned char>(members[i]);
    table.rows[rowOf(byte)] |= static_cast<uint8_t>(1u << bitOf(byte));
    high |= byte;
  }
  table.hasHigh = high >= 0x80;
  return table;
}

char *scanBytewise(const ByteTable &table, char *from, const char *stop,
                   bool member) {
  char *p = from;
  while (p < stop && contains(table, *p) != member)
    ++p;
  return p;
}

namespace {

// Needles up to this long are sought by their first and last bytes, a word
// of candidates at a time, once memchr no longer leads; longer ones by
// memmem, whose skips pay off.
const size_t kWordSearchedNeedle = 4;

// A candidate whose end bytes match but whose middle does not is a false
// start. After one for every eight bytes searched, and a few more, memmem
// takes over, so that a text made of the needle's end bytes costs no more
// than a bounded number of compares for each byte.
bool falseStartsCrowd(size_t falseStarts, const char *from, const char *at) {
  return falseStarts > static_cast<size_t>(at - from) / 8 + 16;
}

char *memmemFrom(char *from, const char *stop, const char *needle, size_t n) {
  return static_cast<char *>(
      memmem(from, static_cast<size_t>(stop - from), needle, n));
}

// Each word of candidate starts is kept where both its first byte and the
// byte n - 1 further on match the needle's ends; only those are compared in
// full. The candidates left at the end, fewer than a word, are compared one
// by one. Needles longer than a few bytes go to memmem, whose skips win.
// Either searches about kNeedleEndsLeadSpacing bytes in the time memchr
// takes to meet the needle's first byte once and compare there.
const size_t kNeedleEndsLeadSpacing = 64;

char *findByNeedleEnds(char *from, const char *stop, const char *needle,
                       size_t n) {
  if (n > kWordSearchedNeedle)
    return memmemFrom(from, stop, needle, n);
  const char *lastStart = stop - n;
  const Word first = repeated(needle[0]);
  const Word last = repeated(needle[n - 1]);
  const char *middle = needle + 1;
  const size_t middleLength = n - 2;
  size_t falseStarts = 0;
  char *p = from;
  // Room for a whole word of starts, and so for the word n - 1 after it.
  for (; lastStart - p >= ptrdiff_t{kWordBytes - 1}; p += kWordBytes) {
    Word starts =
        equalBytes(loadWord(p), first) & equalBytes(loadWord(p + n - 1), last);
    for (; starts != 0; starts &= starts - 1) {
      char *start = p + firstFlagged(starts);
      if (std::memcmp(start + 1, middle, middleLength) == 0)
        return start;
      if (falseStartsCrowd(++falseStarts, from, start))
        return memmemFrom(start + 1, stop, needle, n);
    }
  }
  for (; p <= lastStart; ++p)
    if (*p == needle[0] && std::memcmp(p + 1, middle, n - 1) == 0)
      return p;
  return nullptr;
}

// Where a stretch of the search led by memchr ended: at the match (null
// when there is none), or, when memchr met the needle's first byte too often
// to lead, at the first position not yet tested.
struct Lead {
  char *at;
  bool givenUp;
};

// The search from p led by memchr, while it costs no more than the dense
// search would have. Its cost is counted in bytes of the dense search's
// work: `leadSpacing` for each meeting, and n more for each that is
// compared beyond its last byte, so that a text whose meetings almost match
// leaves the lead as soon as one whose meetings are many. Eight meetings
// are allowed beyond that, so that a few close ones do not end the lead.
Lead leadByFirstByte(char *p, const char *stop, const char *needle, size_t n,
                     size_t leadSpacing) {
  const char *start = p;
  size_t cost = 0;
  for (;;) {
    // The last position at which a match fits is stop - n.
    auto *at = static_cast<char *>(
        std::memchr(p, needle[0], static_cast<size_t>(stop - p) - (n - 1)));
    if (!at)
      return {nullptr, false};
    cost += leadSpacing;
    if (at[n - 1] == needle[n - 1]) {
      if (n == 2 || std::memcmp(at + 1, needle + 1, n - 2) == 0)
        return {at, false};
      cost += n;
    }
    p = at + 1;
    if (static_cast<size_t>(stop - p) < n)
      return {nullptr, false};
    if (cost > static_cast<size_t>(p - start) + 8 * leadSpacing)
      return {p, true};
  }
}

// The first dense stretch, as many bytes as the dense search covers in the
// time of 64 meetings led by memchr, so that the return to memchr after it,
// which gives up after about nine meetings in a dense text, costs little
// beside it. Stretches double up to 16 times that while the text stays
// dense, so that a text of bursts set a stretch apart, each just enough to
// leave memchr, costs a bounded factor.
size_t firstDenseStretch(size_t leadSpacing) { return 64 * leadSpacing; }

} // namespace

char *findLedByFirstByte(char *from, const char *stop, const char *needle,
                         size_t n, DenseSearch dense) {
  const size_t first = firstDenseStretch(dense.leadSpacing);
  size_t stretch = 0; // none yet
  for (char *p = from;;) {
    Lead lead = leadByFirstByte(p, stop, needle, n, dense.leadSpacing);
    if (!lead.givenUp)
      return lead.at;
    // A lead given up within the last stretch's length finds the text still
    // dense; the first one, or one that lasted longer, a new dense patch.
    bool stillDense = static_cast<size_t>(lead.at - p) < stretch;
    stretch = stillDense ? std::min(2 * stretch, 16 * first) : first;
    p = lead.at;
    // The starts [p, p + span) are searched, with the n - 1 bytes after
    // them that their matches need; a stretch is at least twice the needle,
    // so that the search's set-up for it is paid off.
    size_t span = std::max(stretch, 2 * n);
    if (static_cast<size_t>(stop - p) - (n - 1) <= span)
      return dense.search(p, stop, needle, n);
    if (char *hit = dense.search(p, p + span + (n - 1), needle, n))
      return hit;
    p += span;
  }
}

char *findBytes(char *from, const char *stop, const char *needle, size_t n) {
  return findLedByFirstByte(from, stop, needle, n,
                            {findByNeedleEnds, kNeedleEndsLeadSpacing});
}

// Two memchr passes, the second only over the bytes before the first's hit.
char *findEither(char *from, const char *stop, char a, char b) {
  if (from == stop)
    return nullptr;
  size_t count = static_cast<size_t>(stop - from);
  auto *hit = static_cast<char *>(std::memchr(from, a, count));
  size_t before = hit ? static_cast<size_t>(hit - from) : count;
  auto *other = static_cast<char *>(std::memchr(from, b, before));
  return other ? other : hit;
}

char *findLineBreak(char *from, const char *stop) {
  return findEither(from, stop, '\n', '\r');
}

size_t findEveryByte(char *from, const char *stop, char byte, char **found,
                     size_t max) {
  size_t count = 0;
  for (char *p = from; p != stop && count < max; ++p) {
    p = static_cast<char *>(
        std::memchr(p, byte, static_cast<size_t>(stop - p)));
    if (!p)
      break;
    found[count++] = p;
  }
  return count;
}

struct EntryPoints {
  // cppcheck-suppress unusedStructMember ; ScanKernels reads it
  static constexpr ScanLevel kLevel = ScanLevel::Portable;
  static constexpr auto skipMembers = portable::skipMembers;
  static constexpr auto findMember = portable::findMember;
  static constexpr auto findBytes = portable::findBytes;
  static constexpr auto findEither = portable::findEither;
  static constexpr auto findLineBreak = portable::findLineBreak;
  static constexpr auto findEveryByte = portable::findEveryByte;
};

} // namespace portable

constexpr ScanKernels portableKernels{portable::EntryPoints{}};

} // namespace detail
} // namespace brindle
