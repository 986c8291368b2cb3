// The table rule that inserting and deleting blocks of cells obey: a shift may not move only part
// of a table.
#include "engine/structure/table_shift.h"

#include <cstdint>

namespace quorvane::structure {
namespace {

bool overlap(std::uint32_t a1, std::uint32_t a2, std::uint32_t b1, std::uint32_t b2) { return a1 <= b2 && b1 <= a2; }

EngineError table_shift() {
  return EngineError::message("This operation isn't allowed: it would shift cells in a table on your worksheet.");
}

}  // namespace

Result<void, EngineError> check_table_shift(const std::vector<Table>& tables, const Edit& edit) {
  const RangeRef* rect = nullptr;
  Axis axis = Axis::Row;
  bool deleting = false;
  if (const auto* ins = std::get_if<Edit::InsertCells>(&edit.v)) {
    rect = &ins->rect;
    axis = ins->axis;
  } else if (const auto* del = std::get_if<Edit::DeleteCells>(&edit.v)) {
    rect = &del->rect;
    axis = del->axis;
    deleting = true;
  }
  if (!rect) return {};
  const RangeRef& e = *rect;
  for (const Table& t : tables) {
    const RangeRef& tr = t.range;
    bool refused = false;
    if (axis == Axis::Column) {
      refused = overlap(tr.start.row, tr.end.row, e.start.row, e.end.row) && tr.end.col >= e.start.col &&
                (tr.start.row < e.start.row || tr.end.row > e.end.row);
    } else {
      const bool cols_overlap = overlap(tr.start.col, tr.end.col, e.start.col, e.end.col);
      refused = cols_overlap && tr.end.row >= e.start.row && (tr.start.col < e.start.col || tr.end.col > e.end.col);
      // Deleting the header row but not the whole table.
      if (deleting && t.header_row && cols_overlap && e.start.row <= tr.start.row && tr.start.row <= e.end.row &&
          tr.end.row > e.end.row)
        refused = true;
    }
    if (refused) return Err{table_shift()};
  }
  return {};
}

}  // namespace quorvane::structure
