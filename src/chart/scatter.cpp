// Scatter, scatter-with-lines and bubble charts over numeric axes, and stock charts.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "chart/draw.h"
#include "chart/frame.h"
#include "chart/kinds.h"
#include "chart/trendlines.h"

namespace quorvane::render {
namespace {

// Draws points over two numeric axes (scatter) and price marks over categories (stock). Both first
// gather the value range, build the scales, let frame draw the axes and return the plot box, and
// then place marks inside it. scatter runs over the points several times through point_of, and
// draws trendlines after all series because their ranges and texts belong to the whole chart. A
// chart without a drawable value returns before the frame is drawn.
constexpr std::size_t max_bubbles = 5'000;
constexpr std::size_t max_marked = 500;       // values of a line series that still get markers
constexpr std::size_t max_labelled_points = 200;
constexpr std::size_t max_stock_categories = 20'000;
constexpr Rgba stock_ink = Rgba::hex(0x404040);

// The (x, y) of entry k of a series, when its y is present and an x is available.
std::optional<XY> point_of(const CleanSeries& s, std::size_t k) {
  // k must be below the length of s.values; the x list is checked separately because it may be
  // shorter.
  if (!is_present(s.values[k])) return std::nullopt;
  // Without an x list the position counts from 1, so the third value lies at x = 3.
  if (!s.x_values) return XY{double(k + 1), s.values[k]};
  if (k >= s.x_values->size() || !is_present((*s.x_values)[k])) return std::nullopt;
  return XY{(*s.x_values)[k], s.values[k]};
}

// Starts inverted, so the first add sets both ends and empty() holds until then.
struct Range {
  double lo = INFINITY, hi = -INFINITY;
  void add(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return lo > hi; }
};

void bubbles(Ctx& ctx, const CleanSeries& s, const OptPoints& at, const Box& plot) {
  struct Bubble {
    Point p;
    double size;
  };
  std::vector<Bubble> list;
  // Without sizes each bubble has size 1 against a top of 1, so all get the full radius.
  double top = 1;
  const bool sized = s.bubble_sizes && !s.bubble_sizes->empty();
  if (sized) {
    // If no size is positive, top stays 0, but then no bubble is kept either and the division
    // below is not reached.
    top = 0;
    for (double v : *s.bubble_sizes)
      if (is_present(v)) top = std::max(top, v);
  }
  // The cap counts bubbles kept, in series order, and applies before the sort by size.
  for (std::size_t k = 0; k < at.size() && list.size() < max_bubbles; ++k) {
    if (!at[k]) continue;
    if (!sized) {
      list.push_back({*at[k], 1});
      continue;
    }
    // Bubbles with a missing, zero or negative size, or none at all, are left out.
    if (k < s.bubble_sizes->size() && is_present((*s.bubble_sizes)[k]) && (*s.bubble_sizes)[k] > 0)
      list.push_back({*at[k], (*s.bubble_sizes)[k]});
  }
  // Largest first, so that smaller bubbles are drawn over larger ones.
  std::stable_sort(list.begin(), list.end(), [](const Bubble& a, const Bubble& b) { return a.size > b.size; });
  // The fill is partly transparent, so overlapped bubbles show through.
  const Rgba fill{s.color().r, s.color().g, s.color().b, 192};
  const float side = std::min(plot.w, plot.h);
  for (const Bubble& b : list) {
    // The square root makes the area follow the size: with side 200 and top 100, size 100 gets
    // radius 24 and size 25 gets 12. Tiny ones keep a radius of 1.
    const float r = std::max(1.0f, float(std::sqrt(b.size / top)) * side * 0.12f);
    ctx.prims.emplace_back(Prim::Circle{b.p.x, b.p.y, r, fill, Stroke{white, 0.75f}});
  }
}

}  // namespace

void scatter(Ctx& ctx, const Chart& chart, std::span<const CleanSeries> series, Box box) {
  // Points are worked out again where they are needed rather than kept: a chart may hold 255
  // series of 100,000 points.
  Range xr, yr;
  for (const CleanSeries& s : series) {
    // Kept per series, since trendlines extend from the ends of their own series and not from
    // those of the chart.
    Range own;
    for (std::size_t k = 0; k < s.values.size(); ++k) {
      if (const auto p = point_of(s, k)) {
        own.add(p->x);
        yr.add(p->y);
      }
    }
    if (own.empty()) continue;
    xr.add(own.lo);
    xr.add(own.hi);
    double fwd = 0, back = 0;
    for (const TrendlineData& t : s.trendlines) {
      // A moving average adds no projection to the x range.
      if (std::holds_alternative<TrendlineKind::MovingAverage>(t.kind.variant())) continue;
      fwd = std::max(fwd, projection(t.forward));
      back = std::max(back, projection(t.backward));
    }
    if (!s.trendlines.empty()) {
      // Room for the longest projection each way: x from 1 to 10 with a forward projection of 2
      // widens the axis range to 12.
      xr.add(own.hi + fwd);
      xr.add(own.lo - back);
    }
  }
  // A point adds to both ranges, so this test covers xr too, and it proves that series.front()
  // below exists.
  if (yr.empty()) return;
  const ValAxis xa{nice_scale(xr.lo, xr.hi, false), Fmt("General")};
  const ValAxis ya{nice_scale(yr.lo, yr.hi, false), Fmt(series.front().num_fmt())};
  const Box plot = frame(ctx, box, CatAxis{{}, &xa}, ya, nullptr, false, chart.gridlines);
  if (!plot.usable()) return;
  auto place = [&](const XY& p) {
    return Point{plot.x + xa.scale.frac(p.x) * plot.w, plot.bottom() - ya.scale.frac(p.y) * plot.h};
  };
  // Reused across series and index-aligned with s.values; a position without a point stays empty,
  // so lines and labels can tell gaps.
  OptPoints at;
  for (const CleanSeries& s : series) {
    at.assign(s.values.size(), std::nullopt);
    for (std::size_t k = 0; k < at.size(); ++k)
      if (const auto p = point_of(s, k)) at[k] = place(*p);
    if (chart.kind == ChartKind::Bubble) {
      bubbles(ctx, s, at, plot);
    } else if (chart.kind == ChartKind::ScatterLines || s.kind() == ChartKind::ScatterLines) {
      draw_runs(ctx, at, s.color(), 2, s.src->smooth ? std::optional<Box>(plot) : std::nullopt);
      if (s.values.size() <= max_marked) draw_markers(ctx, at, s.color());
    } else {
      draw_markers(ctx, at, s.color());
    }
    if (chart.data_labels && s.values.size() <= max_labelled_points)
      for (std::size_t k = 0; k < at.size(); ++k)
        if (at[k])
          ctx.text(at[k]->x, at[k]->y - 6, ya.fmt.format(s.values[k], std::nullopt), label_size, label_grey,
                   Anchor::Middle, Baseline::Bottom);
  }
  std::vector<std::string> texts;
  // Trendlines go from data to fractions of the plot and then to box positions. The fractions are
  // not clamped: x = 12 on a scale from 0 to 10 gives 1.2.
  const ToFrac to_frac = [&](double x, double y) {
    return std::pair{(x - xa.scale.min) / (xa.scale.max - xa.scale.min), (y - ya.scale.min) / (ya.scale.max - ya.scale.min)};
  };
  const ToBox to_box = [&](double fx, double fy) {
    return Point{float(plot.x + fx * plot.w), float(plot.bottom() - fy * plot.h)};
  };
  std::vector<XY> pts;
  // A second pass, so that trendlines lie over the marks of all series. The same texts list is
  // handed to each call and then drawn once.
  for (const CleanSeries& s : series) {
    if (s.trendlines.empty()) continue;
    pts.clear();
    for (std::size_t k = 0; k < s.values.size(); ++k)
      if (const auto p = point_of(s, k)) pts.push_back(*p);
    draw_trendlines(ctx, s.trendlines, pts, to_frac, to_box, texts);
  }
  draw_trend_labels(ctx, plot, texts);
}

void stock(Ctx& ctx, const CleanData& data, Box box) {
  const auto& series = data.series;
  std::size_t n = data.categories.size();
  for (const CleanSeries& s : series) n = std::max(n, s.values.size());
  n = std::min(n, max_stock_categories);
  if (n == 0) return;
  Range r;
  for (const CleanSeries& s : series)
    for (double v : s.values)
      if (is_present(v)) r.add(v);
  // Once a value has been seen there is at least one series, so front() and the role cases below
  // are valid.
  if (r.empty()) return;
  std::vector<std::string> labels(n);
  for (std::size_t i = 0; i < n; ++i) labels[i] = cat_label(data.categories, i);
  const ValAxis axis{nice_scale(r.lo, r.hi, false), Fmt(series.front().num_fmt())};
  const Box plot = frame(ctx, box, CatAxis{labels, nullptr}, axis, nullptr, false, true);
  if (!plot.usable()) return;

  // Roles by the number of series: close; high and low; high, low and close; open, high, low, close.
  const CleanSeries *open = nullptr, *high = nullptr, *low = nullptr, *close = nullptr;
  switch (series.size()) {
    case 1: close = &series[0]; break;
    case 2: high = &series[0], low = &series[1]; break;
    case 3: high = &series[0], low = &series[1], close = &series[2]; break;
    // Series beyond the fourth get no role, though they still count towards the axis range and the
    // number of categories.
    default: open = &series[0], high = &series[1], low = &series[2], close = &series[3]; break;
  }
  // A role that is not filled, a short series and a missing value all come back as empty, so the
  // drawing code tests one thing.
  auto value = [](const CleanSeries* s, std::size_t k) -> std::optional<double> {
    if (!s || k >= s->values.size() || !is_present(s->values[k])) return std::nullopt;
    return s->values[k];
  };
  const float band = plot.w / float(n);
  const float box_w = std::max(0.5f * band, 1.0f), tick = std::max(0.25f * band, 1.0f);
  auto y_of = [&](double v) { return plot.bottom() - axis.scale.frac(v) * plot.h; };
  for (std::size_t k = 0; k < n; ++k) {
    const float c = plot.x + (float(k) + 0.5f) * band;
    const auto h = value(high, k), l = value(low, k), cl = value(close, k), op = value(open, k);
    if (h && l) ctx.prims.emplace_back(Prim::Polyline{{{c, y_of(*h)}, {c, y_of(*l)}}, stock_ink, 1.25f, false});
    if (!cl) continue;
    // The body spans open to close: open 10 and close 12 give a white box, open 12 and close 10 a
    // dark one. The least height of 0.75 keeps equal prices visible.
    if (op) {
      const float a = y_of(*op), b = y_of(*cl);
      ctx.prims.emplace_back(Prim::Rect{c - box_w / 2, std::min(a, b), box_w, std::max(std::abs(a - b), 0.75f), 0,
                                        *cl >= *op ? white : stock_ink, Stroke{stock_ink, 1}});
    } else if (high) {
      ctx.prims.emplace_back(Prim::Polyline{{{c, y_of(*cl)}, {c + tick, y_of(*cl)}}, stock_ink, 1.25f, false});
    } else {
      // With closes alone there is no line to attach a tick to, so a dot marks the price.
      ctx.prims.emplace_back(Prim::Circle{c, y_of(*cl), 2.5f, stock_ink, std::nullopt});
    }
  }
}

}  // namespace quorvane::render
