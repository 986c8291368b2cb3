// is_xls: a compound file with a "Workbook" stream (or a BIFF5 "Book" stream) below its root.
#include "xlsx/sniff.h"

#include "xlsx/cfb/compound.h"

namespace quorvane {

bool is_xls(std::string_view bytes) {
  auto c = Compound::open(bytes);
  if (!c) return false;
  return c->has_root_stream("Workbook") || c->has_root_stream("Book");
}

}  // namespace quorvane
