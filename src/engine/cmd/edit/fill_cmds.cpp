// The fill commands read their parameters, check sizes and run the fill engine in the edit
// wrapper.
#include "engine/cmd/edit/fill_cmds.h"

#include <cstdint>
#include <string_view>

#include "engine/cmd/edit.h"
#include "engine/cmd/params.h"
#include "engine/fill/fill.h"
#include "engine/session.h"

namespace quorvane::edit {
namespace {

// Every fill refuses blocks larger than this before anything changes.
constexpr std::uint64_t max_fill_cells = 5'000'000;

std::uint64_t cell_count(const RangeRef& r) {
  return (std::uint64_t{r.end.row} - r.start.row + 1) * (std::uint64_t{r.end.col} - r.start.col + 1);
}

Result<Json, EngineError> run_fill(Session& s, std::size_t sheet, const RangeRef& source, const RangeRef& target,
                                   fill::Mode mode) {
  auto done = cmd::edit(s, [&](cmd::Ctx& c) { return fill::fill(c, sheet, source, target, mode); });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// Down and Right copy the block's first row or column, Up and Left its last; a single row (or
// column) filled down (or right) takes its source from the row above (column to the left).
Result<Json, EngineError> fill_dir(Session& s, const Json& p, int dr, int dc) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  auto sheet = cmd::target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  auto range = cmd::target_range(s, p);
  if (!range) return Err{std::move(range).error()};
  RangeRef block = *range;
  const bool all_rows = block.start.row == 0 && block.end.row == CellRef::max_row;
  const bool all_cols = block.start.col == 0 && block.end.col == CellRef::max_col;
  if (all_rows || all_cols) {
    const Workbook& wb = *(*d)->wb;
    if (*sheet >= wb.sheets.size()) return Json();
    const auto used = wb.sheet(*sheet).used_range();
    const auto overlap = used ? block.intersection(*used) : std::nullopt;
    if (!overlap) return Json();
    block = *overlap;
  }
  if (cell_count(block) > max_fill_cells) return Err{cmd::bad("edit.fill", "range too large")};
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
  return run_fill(s, *sheet, source, block, fill::Mode::Copy);
}

fill::Mode mode_param(const Json& p) {
  const std::string_view mode = cmd::str_param(p, "mode").value_or("");
  if (mode == "alternate") return fill::Mode::Alternate;
  if (mode == "copy") return fill::Mode::Copy;
  if (mode == "formats") return fill::Mode::Formats;
  if (mode == "values") return fill::Mode::Values;
  return fill::Mode::Series;
}

}  // namespace

Result<Json, EngineError> fill_down(Session& s, const Json& p) { return fill_dir(s, p, 1, 0); }
Result<Json, EngineError> fill_right(Session& s, const Json& p) { return fill_dir(s, p, 0, 1); }
Result<Json, EngineError> fill_up(Session& s, const Json& p) { return fill_dir(s, p, -1, 0); }
Result<Json, EngineError> fill_left(Session& s, const Json& p) { return fill_dir(s, p, 0, -1); }

Result<Json, EngineError> auto_fill(Session& s, const Json& p) {
  auto sheet = cmd::target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  const auto target_text = cmd::str_param(p, "target");
  const auto target = target_text ? RangeRef::parse(*target_text) : std::nullopt;
  if (!target) return Err{cmd::bad("edit.autoFill", "missing `target`")};
  const auto source_text = cmd::str_param(p, "source");
  std::optional<RangeRef> source = source_text ? RangeRef::parse(*source_text) : std::nullopt;
  if (!source) {
    auto first = cmd::target_range(s, p);
    if (!first) return Err{std::move(first).error()};
    source = *first;
  }
  if (cell_count(*target) > max_fill_cells || cell_count(*source) > max_fill_cells)
    return Err{cmd::bad("edit.autoFill", "range too large")};
  return run_fill(s, *sheet, *source, *target, mode_param(p));
}

Result<Json, EngineError> fill_series(Session& s, const Json& p) {
  auto sheet = cmd::target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  auto range = cmd::target_range(s, p);
  if (!range) return Err{std::move(range).error()};
  // A whole sheet would be some 1.7 × 10^10 cells: the series is held to the other fills' limit.
  if (cell_count(*range) > max_fill_cells) return Err{cmd::bad("edit.fillSeries", "range too large")};
  fill::SeriesSpec spec;
  if (const auto direction = cmd::str_param(p, "direction"))
    spec.rows = *direction == "rows";
  else
    spec.rows = range->end.row - range->start.row < range->end.col - range->start.col;
  spec.type = cmd::str_param(p, "type").value_or("linear");
  if (const Json* step = p.get("step"); step && step->is_number()) spec.step = step->as_f64().value_or(1);
  if (const Json* stop = p.get("stop"); stop && stop->is_number()) spec.stop = stop->as_f64();
  spec.date_unit = cmd::str_param(p, "dateUnit").value_or("day");
  auto done = cmd::edit(s, [&](cmd::Ctx& c) { return fill::series(c, *sheet, *range, spec); });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::edit
