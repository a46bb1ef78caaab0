// A quoted-field walk, as a reader of CSV writes it: fields separated by
// commas, a field in double quotes taken whole, one column compared with a
// literal.

#include <brindle/ZString.h>

#include <cstddef>

using brindle::ZString;

namespace codegen {

struct FieldCounts {
  size_t records = 0;
  size_t fields = 0;
  size_t quoted = 0;
  size_t unclosed = 0;
  size_t bytes = 0;
  size_t active = 0;
};

FieldCounts quotedFields(ZString &csv) {
  FieldCounts counts;
  while (!csv.eod()) {
    ZString record = csv.goeol();
    ++counts.records;
    size_t column = 0;
    for (;;) {
      ZString field;
      if (record.charAt(0) == '"') {
        field = record.getContainer();
        if (field.getLength() == 0) {
          ++counts.unclosed;
          break;
        }
        ++counts.quoted;
      } else {
        field = record.getTokenExclude(",");
      }
      ++counts.fields;
      counts.bytes += field.getLength();
      if (column == 2 && field.equals("active"))
        ++counts.active;
      ++column;
      if (!record.ifNext(","))
        break;
    }
  }
  return counts;
}

} // namespace codegen
