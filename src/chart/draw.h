// Series drawing shared by the kind renderers: category labels, value axes, thinning of long
// point lists, line runs with gaps and smoothing, and point markers.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "chart/axis.h"
#include "chart/render.h"

namespace quorvane::render {

// A point list with gaps: an absent entry breaks a line.
using OptPoints = std::vector<std::optional<Point>>;

// Category i's text, or the decimal text of i + 1 past the end of the list.
std::string cat_label(std::span<const std::string> categories, std::size_t i);

// A value axis: its scale and number formatter.
struct ValAxis {
  Scale scale;
  Fmt fmt;
  // Each value with its text in axis mode, on the scale's step.
  std::vector<std::pair<double, std::string>> labels(std::span<const double> values) const;
};

// Thins a point list to about its budget: of each whole-unit column of x the first, lowest,
// highest and last points, in order; beyond four times the budget, every k-th point of those and
// the last. A list within its budget is returned as it is.
std::vector<Point> decimate(std::vector<Point> points, std::size_t budget);

// Polylines over the runs of present points (a run of one point draws nothing), each thinned
// to 2,000 points. With a clip box, runs of more than two points are smoothed by a Catmull-Rom
// spline kept inside it.
void draw_runs(Ctx& ctx, const OptPoints& points, Rgba color, float width, const std::optional<Box>& clip);

// A filled circle of radius 3.5 with a white rim at each present point, one per 2 × 2 cell of
// the box, at most 5,000.
void draw_markers(Ctx& ctx, const OptPoints& points, Rgba color);

}  // namespace quorvane::render
