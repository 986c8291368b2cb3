// Trendlines drawn over a series: fitted curves sampled across the data's x range and its
// projections, cut at the plot's edges, and the equation and R² texts they collect.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "chart/render.h"
#include "chart/trend.h"

namespace quorvane::render {

// Data point (x, y) → plot fractions (0..1 across the plot in each direction).
using ToFrac = std::function<std::pair<double, double>(double x, double y)>;
// Plot fractions → a point in the box.
using ToBox = std::function<Point(double fx, double fy)>;

// Draws the series' trendlines (at most 16) over its points; texts the trendlines ask for are
// appended to `texts` in drawing order.
void draw_trendlines(Ctx& ctx, std::span<const TrendlineData> lines, std::span<const XY> points, const ToFrac& to_frac,
                     const ToBox& to_box, std::vector<std::string>& texts);

// The collected texts, one row each from the plot's top right corner down, while rows fit.
void draw_trend_labels(Ctx& ctx, const Box& plot, std::span<const std::string> texts);

// The two-dimensional kinds a trendline can be fitted to: the only ones that draw trendlines,
// list them in the legend, or let a projection add category slots.
bool takes_trendlines(ChartKind k);

// A projection in x units: a positive finite number held to 1e9, else 0.
double projection(double v);

}  // namespace quorvane::render
