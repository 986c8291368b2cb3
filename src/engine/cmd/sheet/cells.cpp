// Inserting and deleting blocks of cells: only the band beside the block moves, with the
// features inside it; the whole-row and whole-column forms are the line commands.
#include "engine/cmd/sheet/handlers.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "engine/cmd/sheet/lines.h"
#include "engine/bus/session.h"
#include "engine/structure/lines.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::sheet {
namespace {

// There is no fallback for a missing `shift`: the parameter must already hold a `Shift` when a
// handler or a needs function gets here.
Shift shift_of(const Params& p) { return *p.choice<Shift>("shift"); }

// Meaningful for the two whole-line forms only, as anything but Rows is read as columns. For
// B2:D3, Rows gives two lines from row 2 and Columns three lines from column B.
LineSpan span_of(const RangeRef& r, Shift shift) {
  return shift == Shift::Rows ? LineSpan{r.start.row, r.row_count()} : LineSpan{r.start.col, r.col_count()};
}

// The whole-row or whole-column form: the lines of the block.
Reply as_lines(Session& s, std::size_t sheet, const RangeRef& r, Shift shift, structure::LineChange change) {
  const Axis axis = shift == Shift::Rows ? Axis::Row : Axis::Column;
  return change_lines(s, sheet, axis, span_of(r, shift), change);
}

// Shifting cells adds no needs here; only the whole-line forms do. Inserting asks for the right to
// insert lines, deleting also for the deleted lines to be unlocked.
std::vector<NeedsOn> cells_needs(const Params& p, structure::LineChange change) {
  const Shift shift = shift_of(p);
  if (shift != Shift::Rows && shift != Shift::Columns) return {};
  const bool rows = shift == Shift::Rows;
  const Axis axis = rows ? Axis::Row : Axis::Column;
  if (change == structure::LineChange::Insert) return {NeedsOn{p.sheet(), rows ? Need::InsertRows : Need::InsertColumns, {}, {}}};
  NeedsOn on = unlocked_lines(p.sheet(), axis, span_of(p.first_range(), shift));
  // Added to what `unlocked_lines` already asks for; a plain assignment would drop the unlocked
  // condition.
  on.needs = on.needs | (rows ? Need::DeleteRows : Need::DeleteColumns);
  return {on};
}

Reply cells_command(Session& s, const Params& p, structure::LineChange change) {
  const Shift shift = shift_of(p);
  const RangeRef r = p.first_range();
  // Whole lines are handed over to `change_lines`; everything below serves cell shifts only.
  if (shift == Shift::Rows || shift == Shift::Columns) return as_lines(s, p.sheet(), r, shift, change);
  // The axis is the direction in which the neighbours move: sideways runs along columns, up or
  // down along rows.
  const Axis axis = shift == Shift::Horizontal ? Axis::Column : Axis::Row;
  const std::size_t index = p.sheet();
  auto done = edit(s, [&](Ctx& c) {
    const bool inserting = change == structure::LineChange::Insert;
    auto shifted = inserting ? structure::insert_cells_at(c, index, r, axis) : structure::delete_cells_at(c, index, r, axis);
    // Only the strip beside the block moved: the recalculation starts from what that can change.
    if (shifted) {
      const bool right = axis == Axis::Column;
      // The line span comes first, then the band across it. For B2:C4 moved sideways that is two
      // columns from B within rows 2 to 4; moved vertically, three rows from 2 within columns B to
      // C.
      c.lines_only = right ? ChangedLines{index, true, inserting, r.start.col, r.col_count(), r.start.row, r.end.row}
                           : ChangedLines{index, false, inserting, r.start.row, r.row_count(), r.start.col, r.end.col};
    }
    return shifted;
  });
  if (!done) return Err{std::move(done).error()};
  // Reached only after a successful edit; a refused shift returns above without cancelling copy
  // mode.
  cancel_copy_mode(s);
  return Json();
}

}  // namespace

Reply insert_cells(Session& s, const Params& p) { return cells_command(s, p, structure::LineChange::Insert); }
Reply delete_cells(Session& s, const Params& p) { return cells_command(s, p, structure::LineChange::Delete); }
// Each needs function must pass the same `LineChange` as its command, or the permissions asked for
// would not match the edit made.
std::vector<NeedsOn> insert_cells_needs(const Session&, const Params& p) { return cells_needs(p, structure::LineChange::Insert); }
std::vector<NeedsOn> delete_cells_needs(const Session&, const Params& p) { return cells_needs(p, structure::LineChange::Delete); }

}  // namespace quorvane::cmd::sheet
