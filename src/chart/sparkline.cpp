// Sparkline drawing: lines with optional markers, columns and win/loss bars.
#include "chart/sparkline.h"

#include <algorithm>
#include <cmath>

#include "chart/data.h"
#include "chart/finish.h"

namespace quorvane {
namespace {

using render::Point;
using render::Prim;

// Turns one list of numbers into primitives for a cell-sized box. render_sparkline checks the box,
// copies and cleans the values, finds their range and builds the Plot that both drawing helpers
// share; the line or bar helper then appends its shapes, and finalize finishes the list. The
// helpers rely on that cleaning: at least one value is present, and lo and hi are finite.
constexpr render::Rgba negative_bar = {214, 79, 69, 255};
constexpr float line_width = 1.25f;
constexpr float least_bar = 0.5f;
constexpr float max_box = 1'000'000;
constexpr std::size_t max_run = 4'000;     // points a line run keeps whole
constexpr std::size_t run_budget = 2'000;  // a longer run keeps every (length div this)-th point
constexpr std::size_t marker_spread = 500;

// p is the padding and thus the left edge, wp and hp the drawable width and height, and b the y of
// the bottom edge.
struct Plot {
  float p, wp, hp, b;
  // y of v between lo and hi; mid-height when the values do not vary.
  float y_of(double v, double lo, double hi) const {
    if (!(hi > lo)) return b - hp / 2;
    return b - hp * static_cast<float>((v - lo) / (hi - lo));
  }
};

void draw_line(render::PrimList& out, std::span<const double> vals, double lo, double hi, const Plot& pl,
               render::Rgba color, bool markers, float height) {
  const std::size_t n = vals.size();
  auto x_of = [&](std::size_t i) {
    // A single value sits in the middle, which also avoids dividing by n - 1 = 0.
    return n == 1 ? pl.p + pl.wp / 2 : pl.p + pl.wp * static_cast<float>(double(i) / double(n - 1));
  };
  std::size_t i = 0;
  while (i < n) {
    if (!is_present(vals[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && is_present(vals[end])) ++end;
    const std::size_t len = end - i;
    // A gap ends the run, and a lone value between gaps makes no line.
    if (len >= 2) {
      // A run of 10,000 values gets a stride of 5 and keeps 2,000 points; one of 4,000 is kept
      // whole.
      const std::size_t k = len > max_run ? len / run_budget : 1;
      Prim::Polyline line{{}, color, line_width, false};
      line.points.reserve(len / k + 1);
      for (std::size_t j = i; j < end; j += k) line.points.push_back({x_of(j), pl.y_of(vals[j], lo, hi)});
      out.push_back(std::move(line));
    }
    i = end;
  }
  // A one-value sparkline has no line, so its dot is drawn even with markers off.
  if (markers || n == 1) {
    const float r = std::clamp(0.08f * height, 1.0f, 3.0f);
    const std::size_t s = std::max<std::size_t>(1, n / marker_spread);
    for (std::size_t j = 0; j < n; j += s)
      if (is_present(vals[j])) out.emplace_back(Prim::Circle{x_of(j), pl.y_of(vals[j], lo, hi), r, color, std::nullopt});
  }
}

void draw_bars(render::PrimList& out, std::span<const double> vals, double lo, double hi, const Plot& pl,
               render::Rgba color, bool win_loss) {
  const std::size_t n = vals.size();
  const float slot = pl.wp / static_cast<float>(n);
  const float bar = std::max(0.8f * slot, 0.25f);
  // The fixed range makes all win/loss bars half the height, whatever their values.
  if (win_loss) {
    lo = -1;
    hi = 1;
  } else {
    // Zero must be in range because bars grow from it. Values 3 and -1 over a height of 20 put the
    // baseline 5 above the bottom.
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  auto y_of = [&](double v) { return hi > lo ? pl.b - pl.hp * static_cast<float>((v - lo) / (hi - lo)) : pl.b; };
  const float y0 = y_of(0);
  for (std::size_t i = 0; i < n; ++i) {
    double v = vals[i];
    if (!is_present(v)) continue;
    if (win_loss) {
      // A zero is neither win nor loss and gets no bar, while in a column sparkline it shows as a
      // bar of the least height.
      if (v == 0) continue;
      v = v > 0 ? 1 : -1;
    }
    const float y = y_of(v);
    const float x = pl.p + static_cast<float>(i) * slot + (slot - bar) / 2;
    out.emplace_back(Prim::Rect{x, std::min(y, y0), bar, std::max(std::abs(y - y0), least_bar), 0,
                             v < 0 ? negative_bar : color, std::nullopt});
  }
}

}  // namespace

render::PrimList render_sparkline(SparklineKind kind, std::span<const double> values, render::Rgba color,
                                  bool markers, float width, float height) {
  render::PrimList out;
  auto ok = [](float v) { return std::isfinite(v) && v >= 1 && v <= max_box; };
  if (!ok(width) || !ok(height)) return out;
  std::vector<double> vals(values.begin(), values.begin() + std::min(values.size(), max_chart_values));
  double lo = 0, hi = 0;
  bool any = false;
  for (double& v : vals) {
    if (!is_present(v)) {
      v = missing_num;
      continue;
    }
    // Limits the values so that hi - lo is at most 2e300 and cannot overflow to infinity.
    v = std::clamp(v, -1e300, 1e300);
    lo = any ? std::min(lo, v) : v;
    hi = any ? std::max(hi, v) : v;
    any = true;
  }
  if (!any) return out;
  // A box 20 high gets a padding of 2; the floors below keep the drawable area positive in a box
  // of side 1.
  const float p = std::clamp(0.1f * height, 0.5f, 2.0f);
  const float wp = std::max(width - 2 * p, 0.5f), hp = std::max(height - 2 * p, 0.5f);
  const Plot pl{p, wp, hp, p + hp};
  if (kind == SparklineKind::Line)
    draw_line(out, vals, lo, hi, pl, color, markers, height);
  else
    draw_bars(out, vals, lo, hi, pl, color, kind == SparklineKind::WinLoss);
  return render::finalize(std::move(out), width, height);
}

}  // namespace quorvane
