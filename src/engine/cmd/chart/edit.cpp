// Editing a chart of the active sheet: finding it, its properties, and deleting it.
#include "engine/cmd/chart/charts.h"

#include <algorithm>
#include <utility>

#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::chart {
namespace {

// Sizes set on an existing chart stay where a person can still see and grab the chart.
constexpr float min_size = 20;
constexpr float max_size = 10'000;
constexpr std::uint32_t max_style = 16;

// A text sets the title (the empty text too); any other value written, null too, removes it.
// A title given its own text is no longer linked to a cell.
void set_title(std::optional<std::string>& title, std::optional<std::string>& link, const Params& p, std::string_view key) {
  if (!p.written(key)) return;
  link.reset();
  if (auto text = p.text(key))
    title = std::string(*text);
  else
    title.reset();
}

}  // namespace

Result<ChartAt, EngineError> find_chart(const Session& s, const Params& p, std::string_view missing) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  const auto& charts = wb.sheet(wb.active_sheet).charts;
  if (auto id = p.whole("chart")) {
    for (std::size_t k = 0; k < charts.size(); ++k)
      if (charts[k].id == *id) return ChartAt{wb.active_sheet, k};
    return Err{EngineError::invalid_params("chart", std::string(missing))};
  }
  if (charts.empty()) return Err{EngineError::invalid_params("chart", std::string(missing))};
  return ChartAt{wb.active_sheet, charts.size() - 1};
}

Reply chart_set(Session& s, const Params& p) {
  auto at = find_chart(s, p);
  if (!at) return Err{std::move(at).error()};
  const std::optional<CellRef> cell = p.cell("at");
  auto dx = anchor_length_param(p, "dx");
  if (!dx) return Err{std::move(dx).error()};
  auto dy = anchor_length_param(p, "dy");
  if (!dy) return Err{std::move(dy).error()};

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(at->sheet);
    if (!sheet) return Err{std::move(sheet).error()};
    Chart& chart = (*sheet)->charts.at(at->index);
    if (auto type = p.choice<ChartType>("type"))
      chart.kind = chart_kind(*type, p.choice<ChartSubtype>("subtype").value_or(ChartSubtype::Plain));
    set_title(chart.title, chart.title_link, p, "title");
    set_title(chart.x_title, chart.x_title_link, p, "xTitle");
    set_title(chart.y_title, chart.y_title_link, p, "yTitle");
    if (auto legend = p.choice<LegendPos>("legend")) chart.legend = *legend;
    if (auto labels = p.flag("dataLabels")) chart.data_labels = *labels;
    if (auto grid = p.flag("gridlines")) chart.gridlines = *grid;
    if (auto style = p.whole("style")) chart.style = std::clamp<std::uint32_t>(*style, 1, max_style);
    if (cell) chart.anchor.cell = *cell;
    // Clamped in double first: a float cannot hold every number JSON can.
    const auto size = [](double x) { return static_cast<float>(std::clamp<double>(x, min_size, max_size)); };
    if (auto w = p.number("width")) chart.anchor.width = size(*w);
    if (auto h = p.number("height")) chart.anchor.height = size(*h);
    if (*dx) chart.anchor.dx = **dx;
    if (*dy) chart.anchor.dy = **dy;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply chart_delete(Session& s, const Params& p) {
  auto at = find_chart(s, p);
  if (!at) return Err{std::move(at).error()};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(at->sheet);
    if (!sheet) return Err{std::move(sheet).error()};
    auto& charts = (*sheet)->charts;
    charts.erase(charts.begin() + static_cast<std::ptrdiff_t>(at->index));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::chart
