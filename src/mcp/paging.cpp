// Reads answered in parts: a client reading a large sheet gets bounded answers, each naming the
// rest of its range.
#include <algorithm>
#include <utility>

#include "core/cell_ref.h"
#include "mcp/tools.h"

namespace quorvane::mcp {

Result<Json, std::string> page_read(Json answer) {
  JsonObject* out = answer.as_object();
  if (!out) return answer;
  const Json* range_text = out->find("range");
  Json* values = out->find("values");
  if (!range_text || !range_text->is_string() || !values || !values->is_array()) return answer;
  const auto range = RangeRef::parse(*range_text->as_string());
  JsonArray& rows = *values->as_array();
  if (!range || rows.size() != range->row_count()) return answer;

  std::size_t kept = 0, cells = 0, bytes = 0;
  for (const Json& row : rows) {
    const std::size_t width = row.is_array() ? row.as_array()->size() : 1;
    // Text cells may be long: the size is counted as written, a row at a time.
    const std::size_t size = row.dump().size() + 1;
    if (kept > 0 && (cells + width > max_read_cells || bytes + size > max_read_bytes)) break;
    cells += width;
    bytes += size;
    ++kept;
  }
  if (kept == rows.size()) return answer;

  RangeRef head = *range, rest = *range;
  head.end.row = range->start.row + static_cast<std::uint32_t>(kept) - 1;
  rest.start.row = head.end.row + 1;
  rows.resize(kept);
  out->set("range", Json(head.a1()));
  out->set("next", Json(rest.a1()));
  return answer;
}

}  // namespace quorvane::mcp
