// The fill commands read their parameters, check sizes and run the fill engine in the edit
// wrapper.
#include <cstdint>
#include <string_view>

#include "engine/cmd/edit/handlers.h"
#include "engine/bus/services.h"
#include "engine/fill/fill.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::edit_cmds {
namespace {

// Every fill refuses blocks larger than this before anything changes.
constexpr std::uint64_t max_fill_cells = 5'000'000;

Reply run_fill(Session& s, std::size_t sheet, const RangeRef& source, const RangeRef& target,
                                   fill::Mode mode) {
  auto done = edit(s, [&](Ctx& c) { return fill::fill(c, sheet, source, target, mode); });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// Down and Right copy the block's first row or column, Up and Left its last; a single row (or
// column) filled down (or right) takes its source from the row above (column to the left).
Reply fill_dir(Session& s, const Params& p, int dr, int dc) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t sheet = p.sheet();
  RangeRef block = p.first_range();
  const bool all_rows = block.start.row == 0 && block.end.row == CellRef::max_row;
  const bool all_cols = block.start.col == 0 && block.end.col == CellRef::max_col;
  if (all_rows || all_cols) {
    const Workbook& wb = *(*d)->wb;
    if (sheet >= wb.sheets.size()) return Json();
    const auto used = wb.sheet(sheet).used_range();
    const auto overlap = used ? block.intersection(*used) : std::nullopt;
    if (!overlap) return Json();
    block = *overlap;
  }
  if (block.cell_count() > max_fill_cells) return Err{p.bad("range too large")};
  RangeRef source = block;
  if (dr > 0) {
    if (block.start.row == block.end.row && block.start.row > 0) --block.start.row;
    source = RangeRef{block.start, CellRef{block.start.row, block.end.col}};
  } else if (dc > 0) {
    if (block.start.col == block.end.col && block.start.col > 0) --block.start.col;
    source = RangeRef{block.start, CellRef{block.end.row, block.start.col}};
  } else if (dr < 0) {
    source = RangeRef{CellRef{block.end.row, block.start.col}, block.end};
  } else {
    source = RangeRef{CellRef{block.start.row, block.end.col}, block.end};
  }
  return run_fill(s, sheet, source, block, fill::Mode::Copy);
}

// Any other word, in any other letter case, is the series fill.
fill::Mode mode_of(const Params& p) { return *p.choice<fill::Mode>("mode"); }

}  // namespace

Reply fill_down(Session& s, const Params& p) { return fill_dir(s, p, 1, 0); }
Reply fill_right(Session& s, const Params& p) { return fill_dir(s, p, 0, 1); }
Reply fill_up(Session& s, const Params& p) { return fill_dir(s, p, -1, 0); }
Reply fill_left(Session& s, const Params& p) { return fill_dir(s, p, 0, -1); }

// `target` is read as a text so that a missing and an unreadable one are refused alike; without
// `source` the targets' first range is the source.
Reply auto_fill(Session& s, const Params& p) {
  const auto target_text = p.text("target");
  const auto target = target_text ? RangeRef::parse(*target_text) : std::nullopt;
  if (!target) return Err{p.bad("missing `target`")};
  const auto source_text = p.text("source");
  std::optional<RangeRef> source = source_text ? RangeRef::parse(*source_text) : std::nullopt;
  if (!source) source = p.first_range();
  if (target->cell_count() > max_fill_cells || source->cell_count() > max_fill_cells) return Err{p.bad("range too large")};
  return run_fill(s, p.sheet(), *source, *target, mode_of(p));
}

Reply fill_series(Session& s, const Params& p) {
  const std::size_t sheet = p.sheet();
  const RangeRef range = p.first_range();
  // A whole sheet would be some 1.7 × 10^10 cells: the series is held to the other fills' limit.
  if (range.cell_count() > max_fill_cells) return Err{p.bad("range too large")};
  fill::SeriesSpec spec;
  if (const auto direction = p.choice<SeriesLines>("direction"))
    spec.rows = *direction == SeriesLines::Rows;
  else
    spec.rows = range.end.row - range.start.row < range.end.col - range.start.col;
  spec.type = *p.choice<fill::SeriesType>("type");
  spec.step = p.number("step").value_or(1);
  spec.stop = p.number("stop");
  spec.date_unit = *p.choice<fill::DateUnit>("dateUnit");
  auto done = edit(s, [&](Ctx& c) { return fill::series(c, sheet, range, spec); });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::edit_cmds
