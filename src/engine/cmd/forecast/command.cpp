// "Forecast Sheet": the checks in their order, the forecast's length and future timeline, then
// the one edit that builds the sheet.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/typed_input.h"
#include "engine/cmd/forecast/forecast.h"
#include "engine/cmd/forecast/layout.h"
#include "engine/cmd/forecast/options.h"
#include "engine/cmd/forecast/source.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::forecast {
namespace {

// The number of forecast steps: up to `end`, else `periods`, else a third of the history.
Result<std::uint32_t, EngineError> step_count(const Params& p, const Workbook& wb, const ets::Timeline& timeline,
                                              std::size_t n) {
  // Integer division caps the steps so that history rows times steps stays within cells_limit. n
  // is at least 1 here, because forecast_sheet has already refused a history without a single
  // value.
  const auto limit = static_cast<std::uint32_t>(std::min(steps_limit, cells_limit / n));
  // A number is taken as it stands, and text is read like typed cell input, so a date in the
  // workbook's date system works. Null or empty text leaves `x` unset and falls through to
  // `periods`.
  if (const Json* end = p.json("end")) {
    std::optional<double> x;
    if (end->is_number()) {
      x = end->as_f64();
    } else if (const std::string* text = end->as_string(); text && !text->empty()) {
      const Parsed read = parse_input(*text, wb.date_system);
      if (!read.value.is_number()) return Err{p.bad("`end` is not a number or a date: `" + *text + "`")};
      x = read.value.as_number();
    }
    if (x) return steps_to(p, timeline, *x, limit);
  }
  auto periods = number(p, "periods");
  if (!periods) return Err{std::move(periods).error()};
  if (*periods) {
    // A fraction rounds up, so 2.3 gives 3 steps. The lower bound is tested on the number before
    // rounding, which refuses 0.5 although it would round to 1. The range check comes before the
    // cast, so the cast cannot overflow.
    const double wanted = std::ceil(**periods);
    if (!(**periods >= 1 && wanted <= limit))
      return Err{p.bad("`periods` is from 1 to " + std::to_string(limit) + " for " + std::to_string(n) +
                       " rows of history")};
    return static_cast<std::uint32_t>(wanted);
  }
  // Adding 2 before dividing rounds the third up: 12 rows give 14 / 3 = 4 steps and 13 rows give
  // 5.
  return std::max<std::uint32_t>(1, std::min<std::uint32_t>(limit, static_cast<std::uint32_t>((n + 2) / 3)));
}

// Counts up from Table1 until a name is unused. The loop ends because a workbook has finitely many
// tables.
std::string free_table_name(const Workbook& wb) {
  for (std::size_t i = 1;; ++i) {
    std::string name = "Table" + std::to_string(i);
    if (!wb.table(name)) return name;
  }
}

}  // namespace

// Options are read before the history, so when both are wrong the options' error is the one
// reported. The refusals up to the edit return before any change is begun.
Reply forecast_sheet(Session& s, const Params& p) {
  auto options = read_options(p);
  if (!options) return Err{std::move(options).error()};
  auto history = read_history(s, p);
  if (!history) return Err{std::move(history).error()};
  auto d = s.doc();
  if (!d) return Err{d.error()};
  DocState& doc = **d;
  const Workbook& wb = *doc.wb;

  const auto& points = history->points;
  // read_history has sorted the points, so these are ascending; repeated dates stay in as repeated
  // values.
  std::vector<double> xs;
  xs.reserve(points.size());
  for (const Point& pt : points) xs.push_back(pt.x);
  const auto timeline = ets::Timeline::detect(xs, wb.date_system);
  if (!timeline) return Err{EngineError::message("The timeline needs at least two points a constant step apart.")};
  if (std::none_of(points.begin(), points.end(), [](const Point& pt) { return pt.value.has_value(); }))
    return Err{EngineError::message("There are no values to forecast.")};
  const std::size_t n = points.size();
  auto steps = step_count(p, wb, *timeline, n);
  if (!steps) return Err{std::move(steps).error()};

  SheetPlan plan;
  // The plan only borrows the history. `history` is a local of this function and must outlive the
  // edit that reads it.
  plan.history = &*history;
  plan.options = *options;
  plan.future.reserve(*steps);
  // k starts at 1, the first step beyond the last historical point.
  for (std::uint32_t k = 1; k <= *steps; ++k) {
    const auto x = timeline->after_last(k);
    if (!x) return Err{p.bad("the forecast runs past the last date")};
    plan.future.push_back(*x);
  }
  plan.sheet_name = wb.next_sheet_name();
  plan.table_name = free_table_name(wb);
  // build_sheet gives the table the id chart_id + 1, so the largest 32-bit id is refused too:
  // adding one would wrap to 0.
  const auto id = wb.next_object_id();
  // The table takes the id after the chart's.
  if (!id || *id == std::numeric_limits<std::uint32_t>::max())
    return Err{EngineError::message("The workbook holds too many objects to add a chart.")};
  plan.chart_id = *id;

  auto placed = cmd::edit(s, [&](cmd::Ctx& c) -> Result<std::size_t, EngineError> { return build_sheet(c, plan); });
  if (!placed) return Err{std::move(placed).error()};
  // The saved selections go by sheet position, so the new sheet needs its own entry at the same
  // index, or the later sheets would pick up their neighbour's. The min keeps the iterator within
  // the vector when it is shorter than that position.
  auto& saved = doc.sheet_selections;
  saved.insert(saved.begin() + static_cast<std::ptrdiff_t>(std::min(*placed, saved.size())), Selection::default_());

  JsonObject out;
  out.set("chart", Json(plan.chart_id));
  // Counts the points kept, which excludes the header and the rows blank in both columns.
  out.set("history", Json(n));
  out.set("periods", Json(*steps));
  out.set("sheet", Json(plan.sheet_name));
  out.set("table", Json(plan.table_name));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::forecast
