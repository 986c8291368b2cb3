// ChartKind and LegendPos: a chart's (or one series') type and where its legend stands.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quorvane {

enum class ChartKind : std::uint8_t {
  ColumnClustered,
  ColumnStacked,
  ColumnStacked100,
  BarClustered,
  BarStacked,
  BarStacked100,
  Line,
  LineMarkers,
  LineStacked,
  Pie,
  Doughnut,
  Area,
  AreaStacked,
  Scatter,
  ScatterLines,
  Bubble,
  Radar,
  Histogram,
  Waterfall,
  Funnel,
  Treemap,
  Sunburst,
  BoxWhisker,
  Stock,
  Combo,  // each series drawn by its own kind
};

enum class LegendPos : std::uint8_t { None, Bottom, Top, Left, Right };

std::span<const std::string_view> json_variant_names(ChartKind);
std::span<const std::string_view> json_variant_names(LegendPos);
// The label text shown by inspection: the variant name.
std::string_view label(ChartKind k);

}  // namespace quorvane
