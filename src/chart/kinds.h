// The kind renderers that render hands its working area to.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "chart/axis.h"
#include "chart/render.h"

namespace quorvane::render {

// Columns, bars, lines, areas and combos; bar charts (horizontal) run their categories up the
// left side.
void cartesian(Ctx& ctx, const Chart& chart, const CleanData& data, Box box, bool horizontal);
// Scatter, scatter-with-lines and bubble charts over numeric x and y axes.
void scatter(Ctx& ctx, const Chart& chart, std::span<const CleanSeries> series, Box box);
// High-low lines, close ticks and open-close boxes, by the number of series.
void stock(Ctx& ctx, const CleanData& data, Box box);
// Bins of the first series' values.
void histogram(Ctx& ctx, bool data_labels, bool gridlines, std::span<const CleanSeries> series, Box box);
// Running totals of the first series, with a total bar.
void waterfall(Ctx& ctx, bool data_labels, bool gridlines, const CleanData& data, Box box);
// One box of quartiles, whiskers, outliers and mean per series.
void box_whisker(Ctx& ctx, std::span<const CleanSeries> series, Box box);
// A box-and-whisker summary: quartiles, fences at 1.5 interquartile ranges, whisker ends (the
// most extreme values within the fences) and the mean.
struct BoxSummary {
  double q1, median, q3, low_fence, high_fence, low_end, high_end, mean;
};
// The summary of finite values (at least one); they are reordered.
BoxSummary box_summary(std::vector<double>& values);
// The end of histogram bin i of k from lo in steps of `width`: its start plus the width, the last
// ending at the larger of hi and its start. A bin holds the values above the previous bin's end
// up to its own, the first from lo.
double bin_end(std::size_t i, std::size_t k, double lo, double hi, double width);
// The text of histogram bin i of k: "[a, b]" for the first, "(a, b]" for the others, b its
// bin_end; both bounds in axis mode on a tenth of the width.
std::string bin_text(std::size_t i, std::size_t k, double lo, double hi, double width, const Fmt& fmt);

// Pie, doughnut, sunburst, radar, funnel and treemap charts: drawn without an axis frame.
void draw_round_kind(Ctx& ctx, const Chart& chart, const CleanData& data, Box area);

}  // namespace quorvane::render
