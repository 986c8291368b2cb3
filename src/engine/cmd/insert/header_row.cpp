// Inserting a table's header row: cells of the block's columns move down one row, and so does
// everything that points at them.
#include "engine/cmd/insert/header_row.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/structure/carry.h"
#include "formula/adjust.h"

namespace quorvane::cmd::insert {
namespace {

constexpr std::string_view pushed_off =
    "To prevent possible loss of data, cells can't be pushed off the end of the worksheet.";

// Cells at `row` and below in columns c1 to c2 move down one row.
struct DownShift {
  std::uint32_t row, c1, c2;

  bool moves(CellRef at) const { return at.row >= row && at.col >= c1 && at.col <= c2; }
  CellRef cell(CellRef at) const {
    return moves(at) && at.row < CellRef::max_row ? CellRef{at.row + 1, at.col} : at;
  }
};

void move_anchor(Anchor& a, const DownShift& shift) {
  if (a.mode != AnchorMode::Absolute) a.cell = shift.cell(a.cell);
}

std::optional<std::string> refusal(const Sheet& sh, const DownShift& shift) {
  const std::uint32_t last = CellRef::max_row;
  for (const CellEntry& e : sh.cells.row(last, shift.c1, shift.c2))
    if (e.cell.formula || !e.cell.value.is_empty()) return std::string(pushed_off);
  auto in_last_row = [&](const auto& map) {
    auto it = map.lower_bound(CellRef{last, shift.c1});
    return it != map.end() && it->first.row == last && it->first.col <= shift.c2;
  };
  if (in_last_row(sh.cell_pictures) || in_last_row(sh.comments) || in_last_row(sh.hyperlinks))
    return std::string(pushed_off);
  // An array formula must move whole or not at all.
  const RangeRef moved(shift.row, shift.c1, last, shift.c2);
  std::optional<std::string> out;
  sh.cells.for_each([&](CellRef, const Cell& cell) {
    if (!cell.formula || !cell.formula->array) return true;
    const RangeRef& area = *cell.formula->array;
    if (area.start == area.end || !area.intersection(moved)) return true;
    if (area.start.col >= shift.c1 && area.end.col <= shift.c2 && area.start.row >= shift.row) return true;
    out = "You can't change part of an array.";
    return false;
  });
  return out;
}

}  // namespace

Result<void, EngineError> insert_header_row(Ctx& c, std::size_t index, const RangeRef& block) {
  const DownShift shift{block.start.row, block.start.col, block.end.col};
  if (index >= c.wb.sheets.size()) return Err{EngineError::message("no such sheet")};
  if (auto refused = refusal(c.wb.sheet(index), shift)) return Err{EngineError::message(*refused)};

  const Edit edit{Edit::InsertCells{RangeRef(shift.row, shift.c1, shift.row, shift.c2), Axis::Row}};
  if (auto ok = structure::refuse_cells_edit(c.wb, index, edit); !ok) return ok;
  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  (*target)->cells.shift_rows_in_cols(shift.c1, shift.c2, shift.row, 1);
  structure::cells_moved(c, index, edit);

  // The floating objects standing on the moved cells go down with them.
  auto moved = c.sheet_mut(index);
  if (!moved) return Err{std::move(moved).error()};
  Sheet& sh = **moved;
  for (Chart& o : sh.charts) move_anchor(o.anchor, shift);
  for (Image& o : sh.images) move_anchor(o.anchor, shift);
  for (Shape& o : sh.shapes) move_anchor(o.anchor, shift);
  for (Slicer& o : sh.slicers) move_anchor(o.anchor, shift);
  return {};
}

}  // namespace quorvane::cmd::insert
