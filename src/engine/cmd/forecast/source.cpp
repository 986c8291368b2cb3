// Locating and reading a forecast's history.
#include "engine/cmd/forecast/source.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text.h"
#include "engine/state/selection.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "engine/bus/services.h"

namespace quorvane::cmd::forecast {
namespace {

// A text parameter that is not blank; other JSON types count as absent.
std::optional<std::string_view> given_text(const Params& p, std::string_view name) {
  const auto text = p.text(name);
  if (!text || trim(*text).empty()) return std::nullopt;
  return text;
}

// Cells at the same index in the two lists form one point. locate returns them only when their
// lengths match, and read_history relies on that to index both with one counter.
struct Lines {
  std::size_t sheet = 0;
  std::vector<CellRef> timeline;
  std::vector<CellRef> values;
};

// Finds the two lines in one of three ways: both named outright, the first two columns of `range`,
// or those of the current selection.
Result<Lines, EngineError> locate(Session& s, const Params& p, const DocState& doc) {
  const auto timeline = given_text(p, "timeline");
  const auto values = given_text(p, "values");
  // given_text treats blank text as absent, so a blank `timeline` beside a real `values` is
  // refused here too.
  if (timeline.has_value() != values.has_value()) return Err{p.bad("give both `timeline` and `values`, or neither")};
  Lines out;
  if (timeline) {
    auto t = range_on(s, p, *timeline);
    if (!t) return Err{std::move(t).error()};
    auto v = range_on(s, p, *values);
    if (!v) return Err{std::move(v).error()};
    // The first member of each pair is the sheet index, and a single index is kept for both lines.
    if (t->first != v->first) return Err{p.bad("the timeline and the values must be on one sheet")};
    auto tc = line_cells(p, t->second);
    if (!tc) return Err{std::move(tc).error()};
    auto vc = line_cells(p, v->second);
    if (!vc) return Err{std::move(vc).error()};
    out = Lines{t->first, std::move(*tc), std::move(*vc)};
  } else {
    const Workbook& wb = *doc.wb;
    std::size_t sheet = wb.active_sheet;
    RangeRef block;
    if (const auto range = given_text(p, "range")) {
      auto r = range_on(s, p, *range);
      if (!r) return Err{std::move(r).error()};
      sheet = r->first;
      block = r->second;
    } else {
      // The most recent selected range is used if it has more than one cell. With just one cell
      // selected, the block is the region around the active cell.
      const Selection& sel = doc.selection;
      if (!sel.ranges.empty() && !sel.ranges.back().is_single()) block = sel.ranges.back();
      else block = selection::current_region(wb.sheet(sheet), sel.active.row, sel.active.col);
    }
    // The block needs two columns, and further ones are ignored: A1:D20 uses A for the timeline
    // and B for the values.
    if (block.end.col == block.start.col)
      return Err{EngineError::message("Select a timeline column and a values column for the forecast.")};
    const std::uint32_t col = block.start.col;
    auto tc = line_cells(p, RangeRef(CellRef{block.start.row, col}, CellRef{block.end.row, col}));
    if (!tc) return Err{std::move(tc).error()};
    auto vc = line_cells(p, RangeRef(CellRef{block.start.row, col + 1}, CellRef{block.end.row, col + 1}));
    if (!vc) return Err{std::move(vc).error()};
    out = Lines{sheet, std::move(*tc), std::move(*vc)};
  }
  // Only the counts are compared, not the directions, so a column A1:A10 can pair with a row
  // B1:K1.
  if (out.timeline.size() != out.values.size())
    return Err{p.bad("the timeline and the values need the same number of cells")};
  return out;
}

}  // namespace

// Resolves text with an optional sheet name into a sheet index and a range. Without a name the
// active sheet is meant.
Result<std::pair<std::size_t, RangeRef>, EngineError> range_on(const Session& s, const Params& p,
                                                               std::string_view text) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  const cmd::SheetSplit split = cmd::split_sheet(text);
  std::size_t sheet = wb.active_sheet;
  if (split.sheet) {
    const auto found = wb.sheet_index(*split.sheet);
    if (!found) return Err{p.bad("no sheet named `" + *split.sheet + "`")};
    sheet = *found;
  }
  const auto parsed = RangeRef::parse(trim(split.rest));
  if (!parsed) return Err{p.bad("not a range: `" + std::string(text) + "`")};
  RangeRef range = *parsed;
  if (range.spans_all_rows() || range.spans_all_cols()) {
    // Only the part that holds cells is meant; a range past every cell stays whole (and is then
    // too long for a history).
    const auto used = wb.sheet(sheet).used_range();
    // The start must lie within the used extent before the end is pulled in. Otherwise the end
    // could land before the start, and the unsigned sizes in line_cells would wrap.
    if (used && range.start.row <= used->end.row && range.start.col <= used->end.col) {
      range.end.row = std::min(range.end.row, used->end.row);
      range.end.col = std::min(range.end.col, used->end.col);
    }
  }
  return std::pair{sheet, range};
}

Result<std::vector<CellRef>, EngineError> line_cells(const Params& p, const RangeRef& range) {
  // Widened to 64 bits because the cell count of a very large range does not fit in 32. The limit
  // is checked before the vector is reserved, so such a range costs no memory.
  const std::uint64_t rows = std::uint64_t{range.end.row} - range.start.row + 1;
  const std::uint64_t cols = std::uint64_t{range.end.col} - range.start.col + 1;
  // One more than the limit: the header row.
  if (rows * cols > history_limit + 1) return Err{p.bad("at most " + std::to_string(history_limit) + " rows of history")};
  if (rows != 1 && cols != 1) return Err{p.bad("the timeline and the values are each one row or one column")};
  std::vector<CellRef> out;
  out.reserve(static_cast<std::size_t>(rows * cols));
  for (std::uint32_t r = range.start.row; r <= range.end.row; ++r)
    for (std::uint32_t c = range.start.col; c <= range.end.col; ++c) out.push_back(CellRef{r, c});
  return out;
}

// Turns the two lines into points in ascending order, with the labels and number formats that
// build_sheet copies to the new sheet.
Result<History, EngineError> read_history(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  auto lines = locate(s, p, doc);
  if (!lines) return Err{std::move(lines).error()};
  const Workbook& wb = *doc.wb;
  const Sheet& sheet = wb.sheet(lines->sheet);
  auto value_at = [&](CellRef c) { return sheet.value(c.row, c.col); };

  History h;
  const auto& tl = lines->timeline;
  const auto& vl = lines->values;
  std::size_t first = 0;
  // Text in either first cell makes that row the header, so a text label over the values is enough
  // even if the timeline's cell is blank. A blank header cell keeps the default label.
  if (!tl.empty() && (value_at(tl[0]).is_text() || value_at(vl[0]).is_text())) {
    first = 1;
    auto label = [&](CellRef c, std::string& out) {
      const Value v = value_at(c);
      if (!v.is_empty()) out = v.display();
    };
    label(tl[0], h.timeline_label);
    label(vl[0], h.values_label);
  }
  // With nothing but a header there is no data cell to take a format from, and the defaults stay.
  if (first < tl.size()) {
    const auto format = [&](CellRef c) { return wb.styles.get(sheet.style_id(c.row, c.col)).num_fmt; };
    h.timeline_format = format(tl[first]);
    h.values_format = format(vl[first]);
  }
  h.points.reserve(tl.size() - first);
  for (std::size_t i = first; i < tl.size(); ++i) {
    const Value t = value_at(tl[i]);
    const Value v = value_at(vl[i]);
    // A row blank in both cells is a gap in the selection and is dropped. A value without a date
    // goes on to the next check and is refused.
    if (t.is_empty() && v.is_empty()) continue;
    if (!t.is_number())
      return Err{EngineError::message("The timeline must hold numbers or dates (" + tl[i].a1() + " isn't one).")};
    // Text or another non-number in the values column does not fail; the point stays on the
    // timeline without a value.
    h.points.push_back(Point{t.as_number(), v.is_number() ? std::optional<double>(v.as_number()) : std::nullopt});
  }
  // build_sheet writes the points in this order and continues from the last one, so the latest
  // date must come last. Points with equal dates keep their sheet order.
  std::stable_sort(h.points.begin(), h.points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  return h;
}

// Works in units of timeline steps: if the last point is at position 11 and `end` falls at 13.2,
// it is 2.2 steps ahead and 3 steps are forecast.
Result<std::uint32_t, EngineError> steps_to(const Params& p, const ets::Timeline& timeline, double end,
                                            std::uint32_t limit) {
  const auto at = ets::position(timeline.axis, end);
  // A date that has no position becomes NaN, so one finite test refuses both cases.
  const double ahead = at ? *at - static_cast<double>(timeline.last) : std::nan("");
  if (!std::isfinite(ahead)) return Err{p.bad("`end` is not on the timeline")};
  // The small tolerance keeps rounding noise at the last point itself from counting as a step.
  if (ahead < 1e-9) return Err{EngineError::message("The forecast end must be after the last point of the timeline.")};
  const double steps = std::ceil(ahead);
  // Compared while still a double, so a far-off end is refused before the cast could overflow.
  if (steps > limit) return Err{p.bad("at most " + std::to_string(limit) + " forecast steps for this much history")};
  return static_cast<std::uint32_t>(steps);
}

}  // namespace quorvane::cmd::forecast
