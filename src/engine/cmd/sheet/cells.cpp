// Inserting and deleting blocks of cells: only the band beside the block moves, with the
// features inside it; whole-row and whole-column forms go to the line commands.
#include "engine/cmd/sheet/cells.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/cmd/edit.h"
#include "engine/cmd/params.h"
#include "engine/cmd/sheet/lines.h"
#include "engine/cmd/sheet/shift_features.h"
#include "engine/session.h"

namespace quorvane::cmd::sheet {
namespace {

enum class Shift : std::uint8_t { Vertical, Horizontal, Rows, Columns };

Shift insert_shift(std::optional<std::string_view> word) {
  if (word == "right") return Shift::Horizontal;
  if (word == "row" || word == "entireRow") return Shift::Rows;
  if (word == "column" || word == "entireColumn") return Shift::Columns;
  return Shift::Vertical;
}

Shift delete_shift(std::optional<std::string_view> word) {
  if (word == "left") return Shift::Horizontal;
  if (word == "row" || word == "entireRow") return Shift::Rows;
  if (word == "column" || word == "entireColumn") return Shift::Columns;
  return Shift::Vertical;
}

bool overlap(std::uint32_t a1, std::uint32_t a2, std::uint32_t b1, std::uint32_t b2) { return a1 <= b2 && b1 <= a2; }

EngineError table_shift() {
  return EngineError::message("This operation isn't allowed: it would shift cells in a table on your worksheet.");
}

// The whole-row or whole-column form: the line handler on the command's sheet.
Result<Json, EngineError> as_lines(Session& s, const Json& params, const RangeRef& r, Shift shift, LineChange change) {
  auto index = target_sheet(s, params);
  if (!index) return Err{std::move(index).error()};
  JsonObject p;
  p.set("sheet", Json(*index));
  if (shift == Shift::Rows) {
    p.set("rows", Json(std::to_string(r.start.row + 1) + ":" + std::to_string(r.end.row + 1)));
  } else {
    p.set("cols", Json(RangeRef::cols(r.start.col, r.end.col).a1()));
  }
  const Axis axis = shift == Shift::Rows ? Axis::Row : Axis::Column;
  const Json lines_params(std::move(p));
  return change == LineChange::Insert ? insert_lines(s, lines_params, axis) : delete_lines(s, lines_params, axis);
}

// An insertion would push a stored cell of the band (a style-only one too) off the sheet.
bool pushes_off(const Sheet& sheet, const RangeRef& r, Axis axis) {
  RangeRef edge;
  if (axis == Axis::Row) {
    const std::uint32_t from = std::max(r.start.row, CellRef::max_row - (r.row_count() - 1));
    edge = RangeRef(from, r.start.col, CellRef::max_row, r.end.col);
  } else {
    const std::uint32_t from = std::max(r.start.col, CellRef::max_col - (r.col_count() - 1));
    edge = RangeRef(r.start.row, from, r.end.row, CellRef::max_col);
  }
  bool found = false;
  sheet.cells.for_each_in(edge, [&](CellRef, const Cell&) {
    found = true;
    return false;
  });
  return found;
}

Result<Json, EngineError> cells_command(Session& s, const Json& params, LineChange change) {
  const auto word = str_param(params, "shift");
  const Shift shift = change == LineChange::Insert ? insert_shift(word) : delete_shift(word);
  auto ranges = target_ranges(s, params);
  if (!ranges) return Err{std::move(ranges).error()};
  const RangeRef r = ranges->empty() ? RangeRef::cell(CellRef{}) : ranges->front();
  if (shift == Shift::Rows || shift == Shift::Columns) return as_lines(s, params, r, shift, change);

  const Axis axis = shift == Shift::Horizontal ? Axis::Column : Axis::Row;
  const Edit e = change == LineChange::Insert ? Edit{Edit::InsertCells{r, axis}} : Edit{Edit::DeleteCells{r, axis}};
  auto index = target_sheet(s, params);
  if (!index) return Err{std::move(index).error()};
  {
    auto d = s.doc();
    if (!d) return Err{std::move(d).error()};
    const Workbook& wb = *(*d)->wb;
    if (*index < wb.sheets.size()) {
      if (auto ok = check_table_shift(wb.sheet(*index).tables, e); !ok) return Err{ok.error()};
      if (change == LineChange::Insert && pushes_off(wb.sheet(*index), r, axis)) return Err{shift_off_sheet()};
    }
  }
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(*index);
    if (!target) return Err{std::move(target).error()};
    Sheet& sheet = **target;
    const std::string name = sheet.name;
    const bool down = axis == Axis::Row;
    if (change == LineChange::Insert) {
      if (down) {
        sheet.cells.shift_rows_in_cols(r.start.col, r.end.col, r.start.row, r.row_count());
      } else {
        sheet.cells.shift_cols_in_rows(r.start.row, r.end.row, r.start.col, r.col_count());
      }
    } else {
      (void)sheet.take_cells(r);
      if (down && r.end.row < CellRef::max_row) {
        sheet.cells.shift_rows_in_cols(r.start.col, r.end.col, r.end.row + 1, -std::int64_t(r.row_count()));
      } else if (!down && r.end.col < CellRef::max_col) {
        sheet.cells.shift_cols_in_rows(r.start.row, r.end.row, r.end.col + 1, -std::int64_t(r.col_count()));
      }
    }
    shift_cell_features(sheet, e);
    rewrite(c, name, e);
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  cancel_copy_mode(s);
  return Json();
}

}  // namespace

Result<Json, EngineError> insert_cells(Session& s, const Json& params) {
  return cells_command(s, params, LineChange::Insert);
}

Result<Json, EngineError> delete_cells(Session& s, const Json& params) {
  return cells_command(s, params, LineChange::Delete);
}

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

}  // namespace quorvane::cmd::sheet
