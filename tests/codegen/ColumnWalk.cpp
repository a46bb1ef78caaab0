// A token walk over whitespace-aligned columns, as a reader of a table of
// counters writes it: a name, then numeric columns separated by runs of
// blanks, a row marked by a keyword in its first column.

#include <brindle/ZString.h>

#include <cstddef>

using brindle::ZString;

namespace codegen {

struct ColumnCounts {
  size_t rows = 0;
  size_t totals = 0;
  size_t digits = 0;
  size_t words = 0;
  size_t blanks = 0;
};

ColumnCounts columnWalk(ZString &table) {
  ColumnCounts counts;
  while (!table.eod()) {
    ZString row = table.goeol();
    ++counts.rows;
    counts.blanks += static_cast<size_t>(row.skipWhitespace());
    ZString name = row.getTokenExclude(" ");
    if (name.equals("total:"))
      ++counts.totals;
    while (!row.eod()) {
      counts.blanks += static_cast<size_t>(row.skipWhitespace());
      ZString number = row.getTokenInclude("0123456789");
      counts.digits += number.getLength();
      if (number.getLength() == 0) {
        ZString word = row.getTokenExclude(" \t");
        counts.words += word.getLength();
        if (word.getLength() == 0)
          row.nextChar();
      }
    }
  }
  return counts;
}

} // namespace codegen
