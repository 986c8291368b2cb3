// Pivot charts: a chart whose series come from a pivot report and follow its refreshes.
#include <algorithm>
#include <cmath>

#include "core/sheet_name.h"
#include "core/text.h"
#include "engine/cmd/chart/charts.h"
#include "engine/cmd/insert/objects.h"
#include "engine/cmd/pivot/common.h"
#include "engine/typed/params.h"
#include "engine/bus/services.h"
#include "engine/pivot/write.h"
#include "engine/bus/session.h"
#include "engine/pivot/chart_links.h"

namespace quorvane::cmd::chart {
namespace {

using pivot::find_pivot;
using pivot::no_such_pivot;
using pivot::other;
using pivot::PivotAt;

// A `pivot` text read as a cell of a report ("Sheet2!$B$5", "'My Sheet'!B5", "B5"): none when it
// reads as no cell of a known sheet, so that it is taken as a name instead.
std::optional<Result<PivotAt, EngineError>> by_cell(const Workbook& wb, std::string_view text) {
  // A text without a sheet prefix, such as "B5", is looked up on the active sheet.
  std::size_t sheet = wb.active_sheet;
  std::string_view cell_part = text;
  if (const SheetPrefix p = split_sheet_prefix(text); p.sheet) {
    auto found = wb.sheet_index(unquote_sheet(trim(*p.sheet)));
    if (!found) return std::nullopt;
    sheet = *found;
    cell_part = p.rest;
  }
  std::string bare;
  // Dollar signs are dropped wherever they stand: "Sheet2!$B$5" leaves "$B$5" after the prefix and
  // "B5" here.
  for (char ch : trim(cell_part))
    if (ch != '$') bare += ch;
  const auto a1 = parse_a1_prefix(bare);
  // Text left over after the cell, as in "B5 total", makes the whole a name. The bounds check
  // covers the active sheet's index, which nothing above has tested.
  if (!a1 || !a1->rest.empty() || sheet >= wb.sheets.size()) return std::nullopt;
  const CellRef cell{a1->row, a1->col};
  const auto& pivots = wb.sheet(sheet).pivots;
  // A pivot table without a last range can still be found by its anchor cell.
  for (std::size_t k = 0; k < pivots.size(); ++k)
    if ((pivots[k].last_range && pivots[k].last_range->contains(cell)) || pivots[k].anchor == cell) return PivotAt{sheet, k};
  // Once the text reads as a cell the answer is final: a miss is an error, and the text is not
  // tried as a name.
  return Result<PivotAt, EngineError>(Err{EngineError::invalid_params({}, std::string(text) + " is not in a PivotTable")});
}

// NaN needs its own test because std::clamp would let it through. Clamping in double comes before
// narrowing to float: 4 gives 10, and infinity gives 10,000.
float size_param(const Params& p, std::string_view key, float fallback) {
  const auto v = p.number(key);
  if (!v) return fallback;
  const double x = *v;
  if (std::isnan(x)) return fallback;
  return static_cast<float>(std::clamp(x, 10.0, 10'000.0));
}

}  // namespace

// Everything that can be refused about the pivot table, the position or the id is settled before
// the edit starts; the edit only appends the finished chart, on the pivot table's sheet even when
// another sheet is active.
Reply insert_pivot_chart(Session& s, const Params& p) {
  // A failure here is held back unless `pivot` is a string, so find_pivot reports its own error
  // first.
  auto d = s.doc();
  std::optional<Result<PivotAt, EngineError>> located;
  if (const Json* given = p.json("pivot"); given && given->is_string()) {
    if (!d) return Err{d.error()};
    located = by_cell(*(*d)->wb, *given->as_string());
  }
  if (!located) located = find_pivot(s, p);
  if (!*located) return Err{located->error()};
  if (!d) return Err{d.error()};
  const PivotAt at = **located;
  const Workbook& wb = *(*d)->wb;
  if (at.sheet >= wb.sheets.size() || at.pivot >= wb.sheet(at.sheet).pivots.size()) return Err{other(no_such_pivot)};
  const PivotTable& def = wb.sheet(at.sheet).pivots[at.pivot];
  // The last range supplies the corner the series are placed from and the default position.
  if (!def.last_range) return Err{other("Refresh the PivotTable before adding a PivotChart.")};
  auto out = ::quorvane::pivot::compute(wb, def, at.sheet);
  if (!out) return Err{other(out.error())};
  if (out->data_rows.empty() || out->captions.empty())
    return Err{other("Add a field to the Values area and one to Rows or Columns before creating a PivotChart.")};
  const std::string sheet_name = wb.sheet(at.sheet).name;
  const RangeRef report = *def.last_range;

  Chart chart;
  chart.series = ::quorvane::pivot::chart_series(sheet_name, report.start.row, report.start.col, *out);
  chart.kind = chart_kind(*p.choice<ChartType>("type"), p.choice<ChartSubtype>("subtype").value_or(ChartSubtype::Plain));
  auto at_cell = cmd::cell_text_on(s, p.text("at"), "at", (*d)->wb->active_sheet);
  if (!at_cell) return Err{at_cell.error()};
  // By default the chart starts level with the report's top row, one blank column to its right: a
  // report in B3:E10 puts it at G3. The minimum keeps it on the sheet.
  chart.anchor.cell = *at_cell ? **at_cell
                               : CellRef{report.start.row, std::min<std::uint32_t>(report.end.col + 2, CellRef::max_col)};
  // Null means no title, whereas a missing one gets a default that depends on the number of
  // series.
  if (p.null("title")) chart.title.reset();
  else if (auto text = p.text("title")) chart.title = std::string(*text);
  else chart.title = chart.series.size() == 1 ? "Total" : "Chart Title";
  const auto id = wb.next_object_id();
  if (!id) return Err{other("The workbook holds too many objects to add a chart.")};
  chart.id = *id;
  chart.pivot = quorvane::pivot::chart_link(sheet_name, def.name);
  chart.anchor.width = size_param(p, "width", 480);
  chart.anchor.height = size_param(p, "height", 288);
  chart.anchor.mode = p.choice<AnchorMode>("mode").value_or(AnchorMode::MoveAndSize);
  chart.style = 1;
  chart.data_labels = false;
  // Funnel, treemap and sunburst charts lose their gridlines too, but keep the legend at the
  // bottom.
  const bool round = chart.kind == ChartKind::Pie || chart.kind == ChartKind::Doughnut;
  chart.gridlines = !(round || chart.kind == ChartKind::Funnel || chart.kind == ChartKind::Treemap ||
                      chart.kind == ChartKind::Sunburst);
  chart.by_rows = false;
  chart.legend = round ? LegendPos::Right : LegendPos::Bottom;
  const std::size_t count = chart.series.size();
  // Copied so that the edit does not read through def, which refers into the workbook being
  // changed.
  const std::string name = def.name;
  return cmd::edit(s, [&](Ctx& c) -> Result<Json, EngineError> {
    auto sheet = c.sheet_mut(at.sheet);
    if (!sheet) return Err{sheet.error()};
    (*sheet)->charts.push_back(chart);
    return Json(JsonObject{{"chart", chart.id}, {"pivot", name}, {"series", static_cast<std::uint64_t>(count)}});
  });
}

}  // namespace quorvane::cmd::chart
