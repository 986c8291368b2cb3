// Swapping a chart's rows and columns: its series cut again from its block the other way.
#include "engine/cmd/chart/charts.h"

#include <algorithm>
#include <utility>

#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::cmd::chart {
namespace {

// The one sheet and the cells a series reference names; none for anything but a lone reference
// into exactly one sheet.
struct NamedArea {
  std::string sheet;
  RangeRef area;
};

std::optional<NamedArea> named_area(const std::string& text) {
  auto tree = parse(text);
  if (!tree) return std::nullopt;
  const auto* ref = tree->as<Expr::Ref>();
  if (!ref) return std::nullopt;
  const auto* sheet = ref->ref.sheet.as_sheet();
  if (!sheet) return std::nullopt;
  // The name is copied into the result because the tree that owns it ends with this function.
  return NamedArea{sheet->name, ref->ref.range()};
}

// Gives the index of the first sheet whose name matches, ignoring ASCII case.
std::optional<std::size_t> sheet_named(const Workbook& wb, std::string_view name) {
  for (std::size_t k = 0; k < wb.sheets.size(); ++k)
    if (iequals_ascii(wb.sheet(k).name, name)) return k;
  return std::nullopt;
}

}  // namespace

// Works out a block for a chart that has no recorded source: the smallest rectangle around all its
// references. Name B1, categories A2:A5 and values B2:B5 give A1:B5. One text that isn't a lone
// reference, or that points to a second sheet, makes the whole result none.
std::optional<SeriesBlock> series_block(const std::vector<Series>& series) {
  if (series.empty()) return std::nullopt;
  std::optional<std::string> sheet;
  RangeRef cover;
  bool by_rows = true;
  for (const Series& s : series) {
    // The null entry stands for the values, which unlike the other two are not optional. They come
    // first, so the sheet and the rectangle start from them.
    const std::optional<std::string>* texts[] = {nullptr, &s.categories, &s.name};
    for (const auto* text : texts) {
      if (text && !*text) continue;
      auto named = named_area(text ? **text : s.values);
      if (!named) return std::nullopt;
      if (!sheet) {
        sheet = named->sheet;
        cover = named->area;
      } else {
        if (!iequals_ascii(*sheet, named->sheet)) return std::nullopt;
        cover = RangeRef(CellRef{std::min(cover.start.row, named->area.start.row),
                                 std::min(cover.start.col, named->area.start.col)},
                         CellRef{std::max(cover.end.row, named->area.end.row),
                                 std::max(cover.end.col, named->area.end.col)});
      }
      if (!text) {
        const RangeRef& v = named->area;
        // Stays true while each series' values are one row of at least two cells. A single cell or
        // a column turns it off for the chart.
        by_rows = by_rows && v.start.row == v.end.row && v.end.col > v.start.col;
      }
    }
  }
  // The sheet is set by now: the list isn't empty and its first values either gave a sheet or
  // ended the function.
  return SeriesBlock{quote_sheet(*sheet) + '!' + cover.a1(), by_rows};
}

Reply chart_switch(Session& s, const Params& p) {
  auto at = find_chart(s, p);
  if (!at) return Err{std::move(at).error()};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    const Chart& before = c.wb.sheet(at->sheet).charts.at(at->index);
    std::optional<SeriesBlock> from;
    // A recorded source brings its own direction; the series are examined just when there is none.
    if (before.source)
      from = SeriesBlock{*before.source, before.by_rows};
    else
      from = series_block(before.series);
    // Without a usable block the command succeeds and leaves the chart as it is.
    if (!from) return {};

    const SheetSplit split = split_sheet(from->text);
    // The chart's own sheet is used when the source has no sheet prefix or names a sheet that
    // isn't found.
    std::size_t index = at->sheet;
    if (split.sheet)
      if (auto named = sheet_named(c.wb, *split.sheet)) index = *named;
    auto parsed = RangeRef::parse(split.rest);
    if (!parsed) return {};
    RangeRef blk = *parsed;
    const Sheet& data = c.wb.sheet(index);
    // Whole rows and columns shrink to the cells in use; the first corner stays.
    if (auto used = data.used_range()) {
      // With cells used down to row 20, A:C ends at C20 if column C is in use. The outer max keeps
      // the end from passing above or left of the start when the block begins beyond the used
      // cells.
      blk.end.row = std::max(blk.start.row, std::min(blk.end.row, used->end.row));
      blk.end.col = std::max(blk.start.col, std::min(blk.end.col, used->end.col));
    }
    // Checked after the trimming, so whole columns are judged by their used part. All refusals up
    // to here come before the sheet is opened for change.
    if (blk.cell_count() > max_chart_cells)
      return Err{p.bad("range too large for a chart")};
    std::vector<Series> series = series_from_range(data, blk, !from->by_rows);

    auto sheet = c.sheet_mut(at->sheet);
    if (!sheet) return Err{std::move(sheet).error()};
    Chart& chart = (*sheet)->charts.at(at->index);
    // Recording the block lets the next switch turn the same cells back instead of working out a
    // rectangle from the new series.
    if (!chart.source) chart.source = from->text;
    chart.by_rows = !from->by_rows;
    chart.series = std::move(series);
    // Has to follow the assignment above, because it is given the new series.
    scatter_x_from_first(chart.kind, chart.series);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::chart
