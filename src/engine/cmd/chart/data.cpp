// A chart's data: its block, category labels and series replaced or removed; and a chart moved
// to another cell or sheet.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/cmd/chart/design.h"
#include "engine/cmd/chart/charts.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/printer.h"

namespace quorvane::cmd::chart {
namespace {

// A reference text with any leading "=" signs dropped, split at its sheet: the sheet found by
// name (ASCII case ignored), else the active sheet.
struct Place {
  std::size_t sheet = 0;
  std::string_view rest;
};
Result<Place, EngineError> place_of(const Workbook& wb, std::string_view text, const Params& p) {
  while (text.starts_with('=')) text.remove_prefix(1);
  const SheetSplit split = split_sheet(text);
  Place out{wb.active_sheet, split.rest};
  if (split.sheet) {
    const auto index = wb.sheet_index(*split.sheet);
    if (!index) return Err{p.bad("no such sheet")};
    out.sheet = *index;
  }
  return out;
}

std::string absolute(const CellRef& c) { return "$" + col_to_letters(c.col) + "$" + std::to_string(c.row + 1); }

// What the parameters ask of the chart, worked out before the chart is looked up.
struct DataChange {
  std::optional<std::vector<Series>> series;
  std::string source;
  bool by_rows = false;
  std::optional<std::optional<std::string>> categories;  // inner none: cleared
  std::vector<std::uint64_t> removals;                    // ascending, once each
};

Result<DataChange, EngineError> data_change(const Workbook& wb, const Params& p) {
  DataChange out;
  if (const auto text = p.text("range")) {
    auto place = place_of(wb, *text, p);
    if (!place) return Err{std::move(place).error()};
    const auto block = RangeRef::parse(place->rest);
    if (!block) return Err{p.bad("not a range")};
    if (block->cell_count() > max_chart_cells) return Err{p.bad("range too large for a chart")};
    out.by_rows = p.flag("byRows").value_or(rows_are_series(*block));
    const Sheet& sheet = wb.sheet(place->sheet);
    out.series = series_from_range(sheet, *block, out.by_rows);
    out.source = quote_sheet(sheet.name) + "!" + block->a1();
  }
  if (const auto text = p.text("categories")) {
    std::string_view rest = trim(*text);
    if (rest.find_first_not_of('=') == std::string_view::npos) {
      out.categories.emplace();
    } else {
      auto place = place_of(wb, rest, p);
      if (!place) return Err{std::move(place).error()};
      const auto range = RangeRef::parse(place->rest);
      if (!range) return Err{p.bad("`categories` is not a range")};
      out.categories.emplace(quote_sheet(wb.sheet(place->sheet).name) + "!" + absolute(range->start) + ":" +
                             absolute(range->end));
    }
  }
  if (const Json* list = p.json("removeSeries"); list && list->is_array()) {
    for (const Json& item : *list->as_array())
      if (item.kind() == Json::Kind::UInt) out.removals.push_back(*item.as_u64());
    std::sort(out.removals.begin(), out.removals.end());
    out.removals.erase(std::unique(out.removals.begin(), out.removals.end()), out.removals.end());
  }
  if (!out.series && !out.categories && out.removals.empty())
    return Err{p.bad("missing `range`, `categories` or `removeSeries`")};
  return out;
}

}  // namespace

// Removals count from the series as they stand after a new range replaced them, highest first,
// and never take the last series.
Reply chart_select_data(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  auto change = data_change(*(*d)->wb, p);
  if (!change) return Err{std::move(change).error()};
  auto at = find_chart(s, p, no_chart_here);
  if (!at) return Err{std::move(at).error()};
  std::uint32_t id = 0;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(at->sheet);
    if (!sheet) return Err{std::move(sheet).error()};
    Chart& chart = (*sheet)->charts.at(at->index);
    id = chart.id;
    if (change->series) {
      chart.series = std::move(*change->series);
      scatter_x_from_first(chart.kind, chart.series);
      chart.source = change->source;
      chart.by_rows = change->by_rows;
    }
    for (auto it = change->removals.rbegin(); it != change->removals.rend(); ++it)
      if (*it < chart.series.size() && chart.series.size() > 1)
        chart.series.erase(chart.series.begin() + static_cast<std::ptrdiff_t>(*it));
    if (change->categories)
      for (Series& series : chart.series) series.categories = *change->categories;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("chart", Json(id));
  return Json(std::move(out));
}

// The chart keeps its id, offsets, size and mode; it goes last in its new sheet's list.
Reply chart_move(Session& s, const Params& p) {
  auto at = find_chart(s, p, no_chart_here);
  if (!at) return Err{std::move(at).error()};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  std::size_t target = at->sheet;
  if (const auto name = p.text("sheet")) {
    const auto index = wb.sheet_index(*name);
    if (!index) return Err{p.bad("no such sheet")};
    target = *index;
  }
  auto cell = cell_text_on(s, p.text("at"), "at", target);
  if (!cell) return Err{std::move(cell).error()};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto from = c.sheet_mut(at->sheet);
    if (!from) return Err{std::move(from).error()};
    auto& charts = (*from)->charts;
    Chart chart = std::move(charts.at(at->index));
    charts.erase(charts.begin() + static_cast<std::ptrdiff_t>(at->index));
    if (*cell) chart.anchor.cell = **cell;
    auto to = c.sheet_mut(target);
    if (!to) return Err{std::move(to).error()};
    (*to)->charts.push_back(std::move(chart));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::chart
