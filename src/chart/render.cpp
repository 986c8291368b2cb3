// The renderer's entry: box check, cleaning, background, title, legend, the kind's drawing and
// the final clipping pass.
#include "chart/render.h"

#include <algorithm>
#include <cmath>

#include "chart/finish.h"
#include "chart/frame.h"
#include "chart/kinds.h"

namespace quorvane::render {
namespace {

// Turns a chart into a display list by passing one Ctx and one working area through fixed steps:
// background, title, legend, then the kind's drawing. The room left is checked after the legend
// and again after the axis titles, so a cramped box loses its plot but keeps what was drawn
// before. The collected list is handed to finalize at the end.
constexpr float max_box_side = 10'000'000;

bool box_side(float v) { return std::isfinite(v) && v >= 1 && v <= max_box_side; }

// The kind's own drawing into the working area, after the axis titles where it has axes.
void draw_kind(Ctx& ctx, const Chart& chart, const CleanData& data, Box area) {
  // These kinds return before axis_titles_step, so their axis titles are not drawn.
  switch (chart.kind) {
    case ChartKind::Pie:
    case ChartKind::Doughnut:
    case ChartKind::Sunburst:
    case ChartKind::Radar:
    case ChartKind::Funnel:
    case ChartKind::Treemap: draw_round_kind(ctx, chart, data, area); return;
    default: break;
  }
  axis_titles_step(ctx, chart, area);
  if (!area.usable()) return;
  switch (chart.kind) {
    case ChartKind::BarClustered:
    case ChartKind::BarStacked:
    case ChartKind::BarStacked100: cartesian(ctx, chart, data, area, true); return;
    case ChartKind::Scatter:
    case ChartKind::ScatterLines:
    case ChartKind::Bubble: scatter(ctx, chart, data.series, area); return;
    case ChartKind::Histogram: histogram(ctx, chart.data_labels, chart.gridlines, data.series, area); return;
    case ChartKind::Waterfall: waterfall(ctx, chart.data_labels, chart.gridlines, data, area); return;
    case ChartKind::BoxWhisker: box_whisker(ctx, data.series, area); return;
    case ChartKind::Stock: stock(ctx, data, area); return;
    // Kinds not named above, such as ColumnClustered, Line and Combo, share cartesian with the
    // bars, which pass true instead.
    default: cartesian(ctx, chart, data, area, false); return;
  }
}

}  // namespace

PrimList render(const Chart& chart_in, const ChartData& data, float width, float height, const Measure& measure) {
  if (!box_side(width) || !box_side(height)) return {};
  // Titles linked to cells show what their cells show now.
  const bool linked = (chart_in.title && data.title) || (chart_in.x_title && data.x_title) || (chart_in.y_title && data.y_title);
  // The chart is copied only when a linked title has to replace its own text.
  std::optional<Chart> shown;
  if (linked) {
    shown = chart_in;
    if (shown->title && data.title) shown->title = *data.title;
    if (shown->x_title && data.x_title) shown->x_title = *data.x_title;
    if (shown->y_title && data.y_title) shown->y_title = *data.y_title;
  }
  const Chart& chart = shown ? *shown : chart_in;
  const CleanData clean(data);
  Ctx ctx(measure);
  // Goes in first so that everything later paints over it; it stays even when no series is drawn.
  ctx.prims.emplace_back(Prim::Rect{0, 0, width, height, 0, white, Stroke{rule_grey, 1}});
  // A 300 by 200 box gives 8, leaving an area of 284 by 184; a 40 by 30 box gives 1.2, raised to
  // 2.
  const float margin = std::clamp(0.04f * std::min(width, height), 2.0f, 10.0f);
  Box area{margin, margin, width - 2 * margin, height - 2 * margin};
  title_step(ctx, chart, clean, width, height, margin, area);
  legend_step(ctx, chart, clean, area);
  if (area.usable() && !clean.series.empty()) draw_kind(ctx, chart, clean, area);
  return finalize(std::move(ctx.prims), width, height);
}

}  // namespace quorvane::render
