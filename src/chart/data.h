// ChartData: a chart resolved against its workbook into texts, numbers, colours and kinds, the
// only data the chart renderer reads.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "chart/prim.h"
#include "model/features/chart_kind.h"
#include "model/features/series.h"

namespace quorvane {

// A list of optional numbers held as plain doubles: a missing entry is NaN. Resolution and
// cleaning leave every present entry finite, so NaN never stands for a number; half the memory
// of std::optional<double> for charts of millions of points.
using NumList = std::vector<double>;

inline constexpr double missing_num = std::numeric_limits<double>::quiet_NaN();
// Present means a finite number; an infinity in data not yet cleaned counts as missing too.
inline bool is_present(double v) { return std::isfinite(v); }

// The most series, trendlines per series and values per list that a chart resolves or draws.
inline constexpr std::size_t max_chart_series = 255;
inline constexpr std::size_t max_series_trendlines = 16;
inline constexpr std::size_t max_chart_values = 100'000;

struct TrendlineData {
  TrendlineKind kind;
  std::optional<std::string> name;  // none: the automatic name (auto_name)
  double forward = 0;               // projection past the last point, in x units
  double backward = 0;              // projection before the first point
  std::optional<double> intercept;  // a fixed intercept, as the model holds it
  bool display_equation = false;
  bool display_r_squared = false;
  // Drawn dashed: every line style but solid, and no style at all, is drawn dashed.
  bool dash = true;
  std::optional<float> width;  // points
  render::Rgba color;          // its own colour, else its series' colour; alpha 255
};

struct SeriesData {
  std::string name;  // never empty after resolution
  NumList values;
  std::optional<NumList> x_values;      // scatter and bubble series with numeric x values
  std::optional<NumList> bubble_sizes;  // when the series has a bubble-size text
  std::string num_fmt = "General";      // code of the first value cell
  render::Rgba color;                   // alpha 255
  // Colours single points carry of their own (a pie's slices as the file colours them), as
  // (point index, colour) ascending by index; the others take the series' or the palette's.
  std::vector<std::pair<std::uint32_t, render::Rgba>> point_colors;
  bool secondary = false;
  bool smooth = false;
  // Its own kind, else the chart's; in a Combo chart Combo or none becomes ColumnClustered for
  // the first series and Line for the others.
  ChartKind kind = ChartKind::ColumnClustered;
  std::vector<TrendlineData> trendlines;
};

struct ChartData {
  std::vector<std::string> categories;
  std::vector<SeriesData> series;
  // The titles linked to cells, as their cells show them now; none: the title's own text.
  std::optional<std::string> title;
  std::optional<std::string> x_title;
  std::optional<std::string> y_title;
};

}  // namespace quorvane
