#ifndef BRINDLE_TESTS_VIEW_FIELDS_H
#define BRINDLE_TESTS_VIEW_FIELDS_H

// ViewFields: reads a view's protected fields, which its interface does not
// hand out as they are: the fuzz targets check the invariant
// data <= cursor <= data + length of any view, and the tests see which
// terminated copy a view holds.
//
//   ViewFields::Extent e = ViewFields::of(view);
//   ViewFields::cursorInside(e);            // data <= cursor <= data + length
//   ViewFields::terminatedCopy(view);       // what c_str() made, or null
//
// Addresses are compared as integers: the targets build addresses outside a
// view on purpose, and comparing unrelated pointers directly is not defined.

#include <brindle/ZString.h>

#include <cstddef>
#include <cstdint>

struct ViewFields : brindle::ZString {
  struct Extent {
    const char *data;
    const char *cursor;
    size_t length;
  };

  static Extent of(const brindle::ZString &view) {
    return {view.*(&ViewFields::data), view.*(&ViewFields::cursor),
            view.*(&ViewFields::length)};
  }

  // The terminated copy the view holds, which c_str() alone hands out.
  static const char *terminatedCopy(const brindle::ZString &view) {
    return view.*(&ViewFields::cdata);
  }

  static uintptr_t address(const char *p) {
    return reinterpret_cast<uintptr_t>(p);
  }

  // True when the `count` bytes at `p` lie within the region.
  static bool within(const char *p, size_t count, const char *region,
                     size_t regionSize) {
    return address(p) >= address(region) &&
           address(p) - address(region) <= regionSize &&
           count <= regionSize - (address(p) - address(region));
  }

  static bool cursorInside(const Extent &e) {
    return within(e.cursor, 0, e.data, e.length);
  }

  // The default view ZString(): null data and cursor, length 0.
  static bool isDefault(const Extent &e) {
    return e.data == nullptr && e.cursor == nullptr && e.length == 0;
  }
};

#endif
