// Inserting and deleting blocks of cells: only the band beside the block moves, with the
// features inside it; the whole-row and whole-column forms are the line commands.
#include "engine/cmd/sheet/handlers.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "engine/cmd/sheet/lines.h"
#include "engine/session.h"
#include "engine/structure/lines.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::sheet {
namespace {

enum class Shift : std::uint8_t { Vertical, Horizontal, Rows, Columns };

// Words other than these mean the default shift, as callers have always been able to rely on.
Shift shift_of(std::optional<std::string_view> word, LineChange change) {
  if (word == (change == LineChange::Insert ? "right" : "left")) return Shift::Horizontal;
  if (word == "row" || word == "entireRow") return Shift::Rows;
  if (word == "column" || word == "entireColumn") return Shift::Columns;
  return Shift::Vertical;
}

// The whole-row or whole-column form: the lines of the block, with the permission the line
// commands need on a protected sheet.
Reply as_lines(Session& s, std::size_t sheet, const RangeRef& r, Shift shift, LineChange change) {
  const Axis axis = shift == Shift::Rows ? Axis::Row : Axis::Column;
  const bool rows = axis == Axis::Row;
  const Need need = change == LineChange::Insert ? (rows ? Need::InsertRows : Need::InsertColumns)
                                                 : (rows ? Need::DeleteRows : Need::DeleteColumns);
  if (auto refusal = refuse_needs(s, sheet, need)) return Err{std::move(*refusal)};
  const LineSpan span = rows ? LineSpan{r.start.row, r.row_count()} : LineSpan{r.start.col, r.col_count()};
  return change_lines(s, sheet, axis, span, change);
}

Reply cells_command(Session& s, const Params& p, LineChange change) {
  const Shift shift = shift_of(p.text("shift"), change);
  const RangeRef r = p.first_range();
  if (shift == Shift::Rows || shift == Shift::Columns) return as_lines(s, p.sheet(), r, shift, change);
  const Axis axis = shift == Shift::Horizontal ? Axis::Column : Axis::Row;
  const std::size_t index = p.sheet();
  auto done = edit(s, [&](Ctx& c) {
    const bool inserting = change == LineChange::Insert;
    auto shifted = inserting ? insert_cells_at(c, index, r, axis) : delete_cells_at(c, index, r, axis);
    // Only the strip beside the block moved: the recalculation starts from what that can change.
    if (shifted) {
      const bool right = axis == Axis::Column;
      c.lines_only = right ? ChangedLines{index, true, inserting, r.start.col, r.col_count(), r.start.row, r.end.row}
                           : ChangedLines{index, false, inserting, r.start.row, r.row_count(), r.start.col, r.end.col};
    }
    return shifted;
  });
  if (!done) return Err{std::move(done).error()};
  cancel_copy_mode(s);
  return Json();
}

}  // namespace

Reply insert_cells(Session& s, const Params& p) { return cells_command(s, p, LineChange::Insert); }
Reply delete_cells(Session& s, const Params& p) { return cells_command(s, p, LineChange::Delete); }

}  // namespace quorvane::cmd::sheet
