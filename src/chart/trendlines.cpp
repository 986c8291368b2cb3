// Trendline curves: sampling, cutting at the plot edges, drawing, and their label texts.
#include "chart/trendlines.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "chart/draw.h"

namespace quorvane::render {
namespace {

// Turns trendlines into polylines inside the plot and gathers their label texts. draw_trendlines
// samples each fitted curve, or takes the moving-average points, as plot fractions, then clips
// segment by segment and joins what stays visible into runs. The equation and R² texts go into the
// caller's vector, which draw_trend_labels can lay out afterwards. A sample without a value is
// kept as an empty entry, so the line breaks there instead of bridging the gap.
constexpr int curve_samples = 200;  // intervals: 201 samples
constexpr double frac_limit = 1e9;
constexpr float label_row = 11.7f;

using Frac = std::optional<std::pair<double, double>>;

// The parameter range [t0, t1] of the segment a→b inside the unit square; none when it misses.
std::optional<std::pair<double, double>> clip_unit(double ax, double ay, double bx, double by) {
  // Each edge gives a limit r on t: edges being entered raise t0, edges being left lower t1. From
  // (-0.5, 0.5) to (1.5, 0.5), dx is 2, the left edge gives 0.25 and the right edge 0.75.
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax, 1 - ax, ay, 1 - ay};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so it is either wholly outside it or not limited by
    // it; dividing by p would fail.
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) {
      if (r > t1) return std::nullopt;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return std::nullopt;
      t1 = std::min(t1, r);
    }
  }
  return std::pair{t0, t1};
}

}  // namespace

bool takes_trendlines(ChartKind k) {
  switch (k) {
    case ChartKind::ColumnClustered:
    case ChartKind::BarClustered:
    case ChartKind::Line:
    case ChartKind::LineMarkers:
    case ChartKind::Area:
    case ChartKind::Scatter:
    case ChartKind::ScatterLines:
    case ChartKind::Bubble: return true;
    default: return false;
  }
}

double projection(double v) { return std::isfinite(v) && v > 0 ? std::min(v, 1e9) : 0; }

void draw_trendlines(Ctx& ctx, std::span<const TrendlineData> lines, std::span<const XY> points, const ToFrac& to_frac,
                     const ToBox& to_box, std::vector<std::string>& texts) {
  if (points.empty()) return;
  double x_min = INFINITY, x_max = -INFINITY;
  for (const XY& p : points) {
    if (std::isnan(p.x)) continue;
    x_min = std::min(x_min, p.x);
    x_max = std::max(x_max, p.x);
  }
  std::vector<Frac> curve;
  for (const TrendlineData& line : lines.first(std::min(lines.size(), max_series_trendlines))) {
    curve.clear();
    if (const auto* ma = std::get_if<TrendlineKind::MovingAverage>(&line.kind.variant())) {
      for (const XY& p : moving_average(points, ma->period)) curve.push_back(to_frac(p.x, p.y));
    } else {
      const auto fit = fit_trendline(line, points);
      // A line that cannot be fitted adds no texts either.
      if (!fit) continue;
      const double x0 = x_min - projection(line.backward), x1 = x_max + projection(line.forward);
      if (line.display_equation) texts.push_back(fit->equation());
      if (line.display_r_squared) texts.push_back(fit->r_squared());
      const bool log_x = std::holds_alternative<TrendlineKind::Logarithmic>(line.kind.variant()) ||
                         std::holds_alternative<TrendlineKind::Power>(line.kind.variant());
      for (int i = 0; i <= curve_samples; ++i) {
        const double x = x0 + i * (x1 - x0) / curve_samples;
        // A backward projection can reach x ≤ 0, where a log fit has no value; those samples
        // become gaps.
        const auto y = log_x && !(x > 0) ? std::nullopt : fit->eval(x);
        curve.push_back(y ? Frac(to_frac(x, *y)) : std::nullopt);
      }
    }
    const float width = std::clamp(line.width && std::isfinite(*line.width) ? *line.width : 1.5f, 0.25f, 12.0f);
    std::vector<std::pair<double, double>> run;
    auto flush = [&] {
      // A run needs two points to be a line. The buffer is cleared either way, so the next run
      // starts fresh.
      if (run.size() >= 2) {
        std::vector<Point> pts;
        pts.reserve(run.size());
        for (const auto& [fx, fy] : run) pts.push_back(to_box(fx, fy));
        pts = decimate(std::move(pts), 2'000);
        if (pts.size() > 1) ctx.prims.emplace_back(Prim::Polyline{std::move(pts), line.color, width, line.dash});
      }
      run.clear();
    };
    auto finite = [](const Frac& f) { return f && std::isfinite(f->first) && std::isfinite(f->second); };
    for (std::size_t i = 1; i < curve.size(); ++i) {
      if (!finite(curve[i - 1]) || !finite(curve[i])) {
        flush();
        continue;
      }
      // Very large fractions are held to a finite size before the clipping arithmetic. The same
      // limit applies to both ends, so neighbouring segments still meet.
      const double ax = std::clamp(curve[i - 1]->first, -frac_limit, frac_limit);
      const double ay = std::clamp(curve[i - 1]->second, -frac_limit, frac_limit);
      const double bx = std::clamp(curve[i]->first, -frac_limit, frac_limit);
      const double by = std::clamp(curve[i]->second, -frac_limit, frac_limit);
      const auto t = clip_unit(ax, ay, bx, by);
      if (!t) {
        flush();
        continue;
      }
      const auto [t0, t1] = *t;
      // The segment enters the plot from outside, so a new run starts at the crossing point. With
      // t0 at 0, a non-empty run already ends at a, and a is not added twice.
      if (t0 > 0) {
        flush();
        run.emplace_back(ax + (bx - ax) * t0, ay + (by - ay) * t0);
      } else if (run.empty()) {
        run.emplace_back(ax, ay);
      }
      run.emplace_back(ax + (bx - ax) * t1, ay + (by - ay) * t1);
      // The curve left the plot within this segment; closing the run stops a later re-entry from
      // being joined across the edge.
      if (t1 < 1) flush();
    }
    flush();
  }
}

void draw_trend_labels(Ctx& ctx, const Box& plot, std::span<const std::string> texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const float top = plot.y + 4 + label_row * float(i);
    // Stops at the first row that would cross the bottom: a plot 20 high has room for one row, as
    // the second would end at 27.4.
    if (top + label_row > plot.bottom()) return;
    ctx.text(plot.right() - 4, top, ctx.fit(texts[i], label_size, plot.w - 8), label_size, label_grey, Anchor::End,
             Baseline::Top);
  }
}

}  // namespace quorvane::render
