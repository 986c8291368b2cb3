// The chart types suggested for a block, best first, and the two commands built on them.
#include "engine/cmd/chart/charts.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "engine/cmd/insert/tables.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "engine/bus/services.h"
#include "formula/parser.h"

namespace quorvane::cmd::chart {
namespace {

// Ranks chart types for a block of cells from how many series it holds, how many points the first
// has and what the numbers look like. recommend_charts finds the block, cuts it into series, runs
// one NumberScan over the cells behind their values and hands the chosen entries to picks.
// chart_recommendations turns that ranking into JSON, while recommended_charts skips it and goes
// straight to add_chart.
enum Pick : std::size_t { Scatter, LineMarkers, Column, Bar, Pie, Doughnut, Line, Area, StackedColumn, StackedBar };

// Indexed by Pick: Pie is 4 and the entry at index 4 is the pie. An entry added, removed or moved
// here needs the same change in Pick.
constexpr Recommendation recommendations[] = {
    // type             subtype                 label
    {ChartType::Scatter,  ChartSubtype::Plain,    "Scatter"},
    {ChartType::Line,     ChartSubtype::Markers,  "Line with Markers"},
    {ChartType::Column,   ChartSubtype::Plain,    "Clustered Column"},
    {ChartType::Bar,      ChartSubtype::Plain,    "Clustered Bar"},
    {ChartType::Pie,      ChartSubtype::Plain,    "Pie"},
    {ChartType::Doughnut, ChartSubtype::Plain,    "Doughnut"},
    {ChartType::Line,     ChartSubtype::Plain,    "Line"},
    {ChartType::Area,     ChartSubtype::Plain,    "Area"},
    {ChartType::Column,   ChartSubtype::Stacked,  "Stacked Column"},
    {ChartType::Bar,      ChartSubtype::Stacked,  "Stacked Bar"},
};

// More points than this make a series long: lines and areas read better than bars then.
constexpr std::uint64_t short_series = 12;

// Keeps the order of the list, which is the ranking the user gets.
std::vector<Recommendation> picks(std::initializer_list<Pick> list) {
  std::vector<Recommendation> out;
  out.reserve(list.size());
  for (Pick p : list) out.push_back(recommendations[p]);
  return out;
}

// The cells a series' values cover on the target sheet (the sheet in the text is not used).
std::optional<RangeRef> values_area(const Series& s) {
  // The values are formula text. Text that doesn't parse, or whose top node isn't a reference,
  // gives none and the caller passes over that series.
  auto tree = parse(s.values);
  if (!tree) return std::nullopt;
  const auto* ref = tree->as<Expr::Ref>();
  if (!ref) return std::nullopt;
  return ref->ref.range();
}

// One instance is shared by the scans of all series, so a single negative number anywhere sets the
// flag for the whole block. Text, booleans and errors leave it as it was.
struct NumberScan {
  bool any = false;
  bool negative = false;
  void see(const Value& v) {
    if (!v.is_number()) return;
    any = true;
    negative = negative || v.as_number() < 0;
  }
};

// Stored cells through the band walk, then spilled values where no stored value shows.
void scan(const Sheet& sh, const RangeRef& area, NumberScan& out) {
  sh.cells.for_each_in(area, [&](CellRef, const Cell& c) {
    if (!c.value.is_empty() || c.formula) out.see(c.value);
  });
  if (sh.spilled_values.empty()) return;
  // Stopping at the first row past the area relies on the keys being ordered by row, then column.
  // Cells beside the area still turn up on the way: for B2:C4 the walk can meet D2, which the
  // contains test drops.
  for (auto it = sh.spilled_values.lower_bound(area.start); it != sh.spilled_values.end(); ++it) {
    const CellRef at = it->first;
    if (at.row > area.end.row) break;
    if (!area.contains(at)) continue;
    const Cell* c = sh.cell(at.row, at.col);
    // A cell with its own value or formula was already seen in the first pass, so the spilled
    // value counts just where the cell is missing or blank.
    if (!c || (c->value.is_empty() && !c->formula)) out.see(it->second);
  }
}

}  // namespace

// On success the list is never empty, as each branch names at least three picks.
Result<std::vector<Recommendation>, EngineError> recommend_charts(const Session& s, const Params& p) {
  auto area = insert::block(s, p);
  if (!area) return Err{std::move(area).error()};
  const RangeRef blk = *area;
  // Refused before the series are cut, so a huge selection costs no scan.
  if (blk.cell_count() > max_chart_cells) return Err{p.bad("range too large for a chart")};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Sheet& sh = (*d)->wb->sheet(p.sheet());

  const bool by_rows = rows_are_series(blk);
  const std::vector<Series> series = series_from_range(sh, blk, by_rows);
  NumberScan numbers;
  std::uint64_t points = 0;
  for (std::size_t k = 0; k < series.size(); ++k) {
    const auto cells = values_area(series[k]);
    if (!cells) continue;
    // The first series stands for the length of all. If its values aren't a plain reference,
    // points stays 0 and the block is treated as short.
    if (k == 0) points = cells->cell_count();
    scan(sh, *cells, numbers);
  }
  // A block of text alone can still yield series, so the test is on the numbers found.
  if (!numbers.any) return Err{EngineError::message("Select data for the chart first.")};

  // Two columns without categories can be read as x and y pairs, so the scatter leads.
  if (!by_rows && series.size() == 2 && !series.front().categories) return picks({Scatter, LineMarkers, Column});
  if (series.size() == 1) {
    // Twelve points still count as short; thirteen take this branch.
    if (points > short_series) return picks({Line, Column, Area});
    // Slices are shares of a whole: they need at least two points and no negatives. Five points of
    // zero or more offer the pie, and one -1 among them drops to the list below.
    if (points >= 2 && !numbers.negative) return picks({Column, Bar, Pie, Doughnut, LineMarkers});
    return picks({Column, Bar, LineMarkers});
  }
  // With several series the pies are left out, since a pie shows one series, and stacked types
  // come in.
  if (points > short_series) return picks({Line, Column, Area, StackedColumn});
  return picks({Column, Bar, StackedColumn, LineMarkers, StackedBar});
}

Reply chart_recommendations(Session& s, const Params& p) {
  auto list = recommend_charts(s, p);
  if (!list) return Err{std::move(list).error()};
  JsonArray out;
  out.reserve(list->size());
  for (const Recommendation& r : *list) {
    JsonObject o;
    o.set("label", Json(r.label));
    o.set("subtype", Json(subtype_word(r.subtype)));
    o.set("type", Json(chart_types[r.type]));
    out.push_back(Json(std::move(o)));
  }
  return Json(std::move(out));
}

Reply recommended_charts(Session& s, const Params& p) {
  // Without a type the first recommendation is taken, as the ribbon button's dialog would offer.
  if (p.written("type")) return add_chart(s, p, std::nullopt);
  return add_chart(s, p, ChartType::Auto);
}

}  // namespace quorvane::cmd::chart
