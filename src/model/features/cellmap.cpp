// The key step of per-cell maps: a key must be one A1 cell and nothing else.
#include "model/features/cellmap.h"

namespace quorvane::cellmap {

Result<CellRef, JsonError> key_cell(const JsonReader& r, const std::string& key) {
  auto prefix = parse_a1_prefix(key);
  if (!prefix || !prefix->rest.empty()) return Err{r.error("invalid cell reference `" + key + "`")};
  return CellRef{prefix->row, prefix->col};
}

}  // namespace quorvane::cellmap
