// Chart elements, trendlines, quick layouts, colour palettes, the chart type and one series'
// colour, each changed on a chart of the active sheet in one edit.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/cmd/chart/design.h"
#include "chart/trendlines.h"
#include "engine/cmd/chart/charts.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::chart {
namespace {

constexpr std::string_view trendline_kinds_text =
    "trendlines need a 2-D column, bar, line, area, scatter or bubble series";

// Runs the change on the chart inside one edit and answers {"chart": id}.
template <class F>
Reply with_chart(Session& s, const ChartAt& at, F change) {
  std::uint32_t id = 0;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(at.sheet);
    if (!sheet) return Err{std::move(sheet).error()};
    Chart& chart = (*sheet)->charts.at(at.index);
    id = chart.id;
    return change(chart);
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("chart", Json(id));
  return Json(std::move(out));
}

// A new trendline from the parameters; order and period are clamped by their rows.
Result<Trendline, EngineError> trendline_param(const Params& p) {
  Trendline t;
  t.forward = std::max(0.0, p.number("forward").value_or(0));
  t.backward = std::max(0.0, p.number("backward").value_or(0));
  t.display_equation = p.flag("displayEquation").value_or(false);
  t.display_r_squared = p.flag("displayRSquared").value_or(false);
  switch (*p.choice<TrendlineType>("type")) {
    case TrendlineType::Linear: t.kind = TrendlineKind::Linear{}; break;
    case TrendlineType::Exponential: t.kind = TrendlineKind::Exponential{}; break;
    case TrendlineType::Logarithmic: t.kind = TrendlineKind::Logarithmic{}; break;
    case TrendlineType::Power: t.kind = TrendlineKind::Power{}; break;
    case TrendlineType::Polynomial: t.kind = TrendlineKind::Polynomial{static_cast<std::uint8_t>(*p.whole("order"))}; break;
    case TrendlineType::MovingAverage: t.kind = TrendlineKind::MovingAverage{*p.whole("period")}; break;
    case TrendlineType::LinearForecast:
      // A forecast projects forward; two periods unless the caller says how far.
      t.kind = TrendlineKind::Linear{};
      if (t.forward == 0) t.forward = 2;
      break;
  }
  return t;
}

Result<void, EngineError> add_trendlines(Chart& chart, const Params& p, bool on) {
  std::vector<std::size_t> targets;
  if (const auto series = p.whole("series")) {
    if (*series >= chart.series.size()) return Err{p.bad("no such series")};
    targets.push_back(*series);
  } else {
    for (std::size_t i = 0; i < chart.series.size(); ++i) targets.push_back(i);
  }
  if (!on) {
    for (std::size_t i : targets) chart.series[i].trendlines.clear();
    return {};
  }
  auto line = trendline_param(p);
  if (!line) return Err{std::move(line).error()};
  std::erase_if(targets, [&](std::size_t i) {
    if (chart.kind != ChartKind::Combo) return !render::takes_trendlines(chart.kind);
    const auto& own = chart.series[i].kind;
    return own && *own != ChartKind::Combo && !render::takes_trendlines(*own);
  });
  if (targets.empty()) return Err{p.bad(trendline_kinds_text)};
  for (std::size_t i : targets) chart.series[i].trendlines.push_back(*line);
  return {};
}

// Axis titles switched on keep the texts they have.
void fill_axis_titles(Chart& chart) {
  if (!chart.x_title) chart.x_title = "Axis Title";
  if (!chart.y_title) chart.y_title = "Axis Title";
}

// Axis titles switched off, their links to cells with them.
void drop_axis_titles(Chart& chart) {
  chart.x_title.reset();
  chart.y_title.reset();
  chart.x_title_link.reset();
  chart.y_title_link.reset();
}

struct QuickLayout {
  LegendPos legend;
  bool data_labels;
  bool gridlines;
  bool axis_titles;
};
constexpr QuickLayout quick_layouts[] = {
    {LegendPos::Right, false, true, false},  {LegendPos::Top, true, false, false},
    {LegendPos::Bottom, false, true, false}, {LegendPos::Bottom, true, false, false},
    {LegendPos::None, false, true, true},    {LegendPos::Right, false, true, true},
};

// The palette's colour of series i: shades of one accent, from dark to light.
std::optional<Color> palette_colour(Palette palette, std::size_t i) {
  const auto tint = [&](std::int64_t step, std::int64_t start) {
    return static_cast<std::int16_t>(std::min<std::int64_t>(step * static_cast<std::int64_t>(std::min<std::size_t>(i, 1000)) + start, 800));
  };
  switch (palette) {
    case Palette::Colorful: return std::nullopt;
    case Palette::Monochrome: return Color::theme(4, tint(200, -400));
    case Palette::Accent1:
    case Palette::Accent2:
    case Palette::Accent3:
    case Palette::Accent4:
    case Palette::Accent5:
    case Palette::Accent6: {
      // Accent n is theme colour 3 + n.
      const auto accent = static_cast<std::uint8_t>(static_cast<int>(palette) - static_cast<int>(Palette::Accent1) + 1);
      return Color::theme(static_cast<std::uint8_t>(3 + accent), tint(250, -500));
    }
  }
  return std::nullopt;
}

}  // namespace

Reply chart_add_element(Session& s, const Params& p) {
  auto at = find_chart(s, p, no_chart_here);
  if (!at) return Err{std::move(at).error()};
  const ChartElement element = *p.choice<ChartElement>("element");
  const bool on = p.flag("on").value_or(true);
  return with_chart(s, *at, [&](Chart& chart) -> Result<void, EngineError> {
    switch (element) {
      case ChartElement::Title:
        if (!on) {
          chart.title = std::string();
          chart.title_link.reset();
        } else if (!chart.title || chart.title->empty()) {
          chart.title = "Chart Title";
          chart.title_link.reset();
        }
        break;
      case ChartElement::Legend: chart.legend = on ? *p.choice<LegendPos>("position") : LegendPos::None; break;
      case ChartElement::DataLabels: chart.data_labels = on; break;
      case ChartElement::Gridlines: chart.gridlines = on; break;
      case ChartElement::AxisTitles:
        if (on) {
          fill_axis_titles(chart);
        } else {
          drop_axis_titles(chart);
        }
        break;
      case ChartElement::Smooth:
        for (Series& series : chart.series) series.smooth = on;
        break;
      case ChartElement::Trendline: return add_trendlines(chart, p, on);
    }
    return {};
  });
}

// A layout outside 1 to 6 is layout 1; the title is never touched.
Reply chart_quick_layout(Session& s, const Params& p) {
  auto at = find_chart(s, p, no_chart_here);
  if (!at) return Err{std::move(at).error()};
  const std::uint32_t n = p.whole("layout").value_or(1);
  const QuickLayout& layout = quick_layouts[n >= 1 && n <= 6 ? n - 1 : 0];
  return with_chart(s, *at, [&](Chart& chart) -> Result<void, EngineError> {
    chart.legend = layout.legend;
    chart.data_labels = layout.data_labels;
    chart.gridlines = layout.gridlines;
    if (layout.axis_titles) {
      fill_axis_titles(chart);
    } else {
      drop_axis_titles(chart);
    }
    return {};
  });
}

// Colours given as a list repeat over the series; otherwise the palette decides, and any palette
// but the monochrome and accent ones gives the series back their automatic colours.
Reply chart_change_colors(Session& s, const Params& p) {
  std::vector<Color> colours;
  if (const Json* list = p.json("colors"); list && list->is_array())
    for (const Json& item : *list->as_array())
      if (const std::string* text = item.as_string())
        if (auto c = Color::from_hex(*text)) colours.push_back(*c);
  const Palette palette = *p.choice<Palette>("palette");
  auto at = find_chart(s, p, no_chart_here);
  if (!at) return Err{std::move(at).error()};
  return with_chart(s, *at, [&](Chart& chart) -> Result<void, EngineError> {
    for (std::size_t i = 0; i < chart.series.size(); ++i)
      chart.series[i].color = colours.empty() ? palette_colour(palette, i) : colours[i % colours.size()];
    return {};
  });
}

// The Chart Design tab's type change is the chart's own property command, in one step.
Reply chart_change_type(Session& s, const Params& p) { return chart_set(s, p); }

// A series past the last changes nothing; an unreadable colour gives the series its automatic one.
Reply chart_format_selection(Session& s, const Params& p) {
  auto at = find_chart(s, p, no_chart_here);
  if (!at) return Err{std::move(at).error()};
  const std::uint32_t series = p.whole("series").value_or(0);
  const auto text = p.text("color");
  const std::optional<Color> colour = text ? Color::from_hex(*text) : std::nullopt;
  return with_chart(s, *at, [&](Chart& chart) -> Result<void, EngineError> {
    if (series < chart.series.size()) chart.series[series].color = colour;
    return {};
  });
}

}  // namespace quorvane::cmd::chart
