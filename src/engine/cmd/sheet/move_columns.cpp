// Moving whole columns before another column: blank columns are inserted at the destination,
// the source block moves into them and the emptied source columns are deleted, all in one edit.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/sheet/handlers.h"
#include "engine/cmd/sheet/lines.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/structure/carry.h"
#include "engine/structure/shift_features.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::sheet {
namespace {

// Moves a block of columns in three steps on one edit context: open a gap at the destination,
// carry cells, pictures and column entries into it, then close up the emptied source. The indexes
// are settled before the edit: `moved` is where the source stands once the gap is open,
// `new_first` where the block ends up after the source is gone. The order of the steps matters,
// since each takes its indexes from the sheet as the step before left it.
Json cols_result(std::uint32_t first, std::uint32_t count) {
  JsonObject o;
  o.set("cols", Json(RangeRef::cols(first, first + count - 1).a1()));
  return Json(std::move(o));
}

}  // namespace

// Only the source columns have to be unlocked, as they are deleted at the end; the permissions to
// insert and delete columns stand in the command's table row.
std::vector<NeedsOn> move_columns_needs(const Session& s, const Params& p) {
  auto span = lines(s, p, Axis::Column);
  if (!span) return {};
  return {unlocked_lines(p.sheet(), Axis::Column, *span)};
}

Reply move_columns(Session& s, const Params& p) {
  auto span = lines(s, p, Axis::Column);
  if (!span) return Err{std::move(span).error()};
  // Read without a check because the command's parameter row marks `before` as needed. The sums
  // are 64-bit so that a huge count can't wrap past the limit checks.
  const std::uint64_t before = *p.whole("before");
  const std::uint64_t first = span->first;
  const std::uint64_t count = span->count;
  const std::uint64_t end = first + count;
  if (end > Sheet::col_limit) return Err{p.bad("source columns are outside the worksheet")};
  if (before > CellRef::max_col || before + count > Sheet::col_limit)
    return Err{p.bad("destination columns are outside the worksheet")};
  const auto n = static_cast<std::uint32_t>(count);
  // A destination inside the block or at either edge changes nothing: for C:E, with first 2 and
  // end 5, a `before` from 2 to 5 answers C:E without an edit and leaves the clipboard alone.
  if (first <= before && before <= end) return cols_result(span->first, n);

  const std::size_t index = p.sheet();
  {
    auto d = s.doc();
    if (!d) return Err{std::move(d).error()};
    const Workbook& wb = *(*d)->wb;
    if (index < wb.sheets.size()) {
      // Columns from `before` on go right by count, so the last used index plus count must stay
      // below the limit. Content wholly left of `before` doesn't move.
      if (auto used = wb.sheet(index).used_range(); used && used->end.col >= before && used->end.col + count >= Sheet::col_limit)
        return Err{EngineError::message("To prevent possible loss of data, columns cannot be shifted off of the worksheet.")};
    }
  }
  const auto at = static_cast<std::uint32_t>(before);
  // Moving B:C before F (first 1, count 2, before 5) leaves the source at 1, and deleting it pulls
  // the block from 5 back to 3. Moving F:G before B (first 5, before 1) pushes the source to 7,
  // and the block stays at 1.
  const std::uint64_t moved64 = first < before ? first : first + count;
  if (moved64 + count > Sheet::col_limit) return Err{p.bad("the move is too close to the worksheet boundary")};
  const auto moved = static_cast<std::uint32_t>(moved64);
  const auto new_first = static_cast<std::uint32_t>(first < before ? before - count : before);

  auto done = edit(s, [&](Ctx& c) -> Result<Json, EngineError> {
    auto target = c.sheet_mut(index);
    if (!target) return Err{std::move(target).error()};
    Sheet& sheet = **target;
    c.skip_protection = true;
    c.full_recalc = true;

    // Blank columns at the destination. What cannot follow the insertion, or the move of the
    // block, refuses the whole command.
    const structure::LineEdit insert{Axis::Column, at, n, structure::LineChange::Insert};
    if (auto ok = structure::refuse_cells_edit(c.wb, index, insert.edit()); !ok) return Err{ok.error()};
    sheet.cells.shift_cols(at, n);
    structure::cells_moved(c, index, insert.edit());

    // The source block into them. The sheet may have been copied again: look it up anew.
    const RangeRef src = RangeRef::cols(moved, moved + n - 1);
    const Edit block{Edit::MoveBlock{src, CellRef{0, at}}};
    if (auto ok = structure::refuse_cells_edit(c.wb, index, block); !ok) return Err{ok.error()};
    auto again = c.sheet_mut(index);
    if (!again) return Err{std::move(again).error()};
    Sheet& sh = **again;
    std::vector<std::pair<CellRef, std::shared_ptr<const CellPicture>>> pictures;
    for (auto it = sh.cell_pictures.lower_bound(CellRef{0, 0}); it != sh.cell_pictures.end(); ++it) {
      if (src.contains(it->first)) pictures.emplace_back(it->first, it->second);
    }
    auto taken = sh.take_cells(src);
    std::vector<std::pair<std::uint32_t, LineInfo>> entries;
    // Keys become offsets from the start of the block; erase returns the next entry, so the loop
    // header has no increment.
    for (auto it = sh.cols.lower_bound(moved); it != sh.cols.end() && it->first < moved + n;) {
      entries.emplace_back(it->first - moved, std::move(it->second));
      it = sh.cols.erase(it);
    }
    for (auto& [cell, value] : taken) {
      const std::uint32_t col = at + (cell.col - moved);
      c.touch(index, cell.row, cell.col);
      c.touch(index, cell.row, col);
      sh.cells.set(cell.row, col, std::move(value));
    }
    for (auto& [cell, picture] : pictures) sh.cell_pictures.insert_or_assign(CellRef{cell.row, at + (cell.col - moved)}, std::move(picture));
    for (auto& [offset, info] : entries) sh.cols.insert_or_assign(at + offset, std::move(info));
    structure::cells_moved(c, index, block);

    // The emptied source columns go.
    auto emptied = c.sheet_mut(index);
    if (!emptied) return Err{std::move(emptied).error()};
    Sheet& last = **emptied;
    const structure::LineEdit remove{Axis::Column, moved, n, structure::LineChange::Delete};
    // A source that ends on the last column has nothing to its right to pull in. The cast comes
    // before the minus, since negating the unsigned n would wrap.
    if (std::uint64_t(moved) + n <= CellRef::max_col) last.cells.shift_cols(moved + n, -std::int64_t(n));
    structure::cells_moved(c, index, remove.edit());

    const std::uint32_t row = c.sel.active.row;
    c.sel = Selection{{RangeRef::cols(new_first, new_first + n - 1)}, CellRef{row, new_first}, CellRef{row, new_first}};
    return cols_result(new_first, n);
  });
  if (!done) return Err{std::move(done).error()};
  cancel_copy_mode(s);
  return std::move(*done);
}

}  // namespace quorvane::cmd::sheet
