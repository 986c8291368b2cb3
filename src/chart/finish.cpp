// Display-list finishing and the point palette.
#include "chart/finish.h"

#include <algorithm>
#include <cmath>

#include "chart/palette.h"
#include "model/theme.h"

namespace quorvane::render {
namespace {

// Holds a list of primitives to a box and picks the colours of charts coloured by point. finalize
// walks the list once; finish_one repairs each primitive in place according to its type, using
// Bounds, or rejects it, and the survivors close up towards the front. Finiteness is tested before
// coordinates are clamped, because a NaN fails every comparison and would come through a clamp
// unchanged.
constexpr float max_stroke = 50;
constexpr float min_line = 0.1f;
constexpr float min_text = 1, max_text = 200;

bool finite(float v) { return std::isfinite(v); }
bool finite_points(const std::vector<Point>& pts) {
  return std::all_of(pts.begin(), pts.end(), [](Point p) { return finite(p.x) && finite(p.y); });
}

// Neither w nor h may be negative, or std::clamp would get an upper bound below its lower one.
struct Bounds {
  float w, h;
  float cx(float x) const { return std::clamp(x, 0.0f, w); }
  float cy(float y) const { return std::clamp(y, 0.0f, h); }
  void clamp(std::vector<Point>& pts) const {
    for (Point& p : pts) p = {cx(p.x), cy(p.y)};
  }
  // The radius cut to the distances from a clamped centre to the four edges.
  float fit_radius(float x, float y, float r) const { return std::min({r, x, w - x, y, h - y}); }
};

// Cleans one primitive in place; false when it is to be dropped.
bool finish_one(Prim& prim, const Bounds& box) {
  // The last branch takes whatever type the earlier ones did not, and treats it as text; a new
  // primitive type needs its own branch before it.
  return std::visit(
      [&](auto& p) -> bool {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Prim::Rect>) {
          if (!finite(p.x) || !finite(p.y) || !finite(p.w) || !finite(p.h)) return false;
          // Clamps the two edges rather than position and size, so the visible part keeps its
          // place: x = -10 with w = 30 becomes 0 to 20. A negative width is turned round first.
          const float x0 = box.cx(std::min(p.x, p.x + p.w)), x1 = box.cx(std::max(p.x, p.x + p.w));
          const float y0 = box.cy(std::min(p.y, p.y + p.h)), y1 = box.cy(std::max(p.y, p.y + p.h));
          // A rectangle wholly outside has both edges clamped to the same value and is dropped
          // here.
          if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) return false;
          p.x = x0;
          p.y = y0;
          p.w = x1 - x0;
          p.h = y1 - y0;
          // A non-finite corner radius only costs the rounding, not the rectangle.
          p.radius = finite(p.radius) ? std::clamp(p.radius, 0.0f, 0.5f * std::min(p.w, p.h)) : 0;
          p.stroke = clamp_stroke(p.stroke);
          return true;
        } else if constexpr (std::is_same_v<P, Prim::Polyline>) {
          if (p.points.size() < 2 || !finite(p.width) || !finite_points(p.points)) return false;
          box.clamp(p.points);
          // Zero or negative widths are raised to the minimum here, whereas clamp_stroke removes
          // such an outline.
          p.width = std::clamp(p.width, min_line, max_stroke);
          return true;
        } else if constexpr (std::is_same_v<P, Prim::Polygon>) {
          if (p.points.size() < 3 || !finite_points(p.points)) return false;
          box.clamp(p.points);
          p.stroke = clamp_stroke(p.stroke);
          return true;
        } else if constexpr (std::is_same_v<P, Prim::Wedge>) {
          if (!finite(p.cx) || !finite(p.cy) || !finite(p.r) || !finite(p.inner) || !finite(p.start) || !finite(p.end))
            return false;
          p.cx = box.cx(p.cx);
          p.cy = box.cy(p.cy);
          // Needs the centre already clamped: a distance to an edge from outside the box would be
          // negative.
          p.r = box.fit_radius(p.cx, p.cy, p.r);
          if (!(p.r > 0)) return false;
          // Runs after r is cut, so the hole never exceeds the final outer radius.
          p.inner = std::min(std::max(p.inner, 0.0f), p.r);
          p.stroke = clamp_stroke(p.stroke);
          return true;
        } else if constexpr (std::is_same_v<P, Prim::Circle>) {
          if (!finite(p.cx) || !finite(p.cy) || !finite(p.r)) return false;
          p.cx = box.cx(p.cx);
          p.cy = box.cy(p.cy);
          p.r = box.fit_radius(p.cx, p.cy, p.r);
          if (!(p.r > 0)) return false;
          p.stroke = clamp_stroke(p.stroke);
          return true;
        } else {
          if (p.text.empty() || !finite(p.x) || !finite(p.y) || !finite(p.size) || !finite(p.rotation)) return false;
          p.size = std::clamp(p.size, min_text, max_text);
          p.x = box.cx(p.x);
          p.y = box.cy(p.y);
          return true;
        }
      },
      prim.variant());
}

}  // namespace

Rgba own_point_color(const SeriesData& s, std::size_t i, Rgba fallback) {
  // The binary search relies on point_colors being in ascending order of index; of equal indexes
  // the first wins.
  const auto at = std::lower_bound(s.point_colors.begin(), s.point_colors.end(), i,
                                   [](const auto& pc, std::size_t want) { return pc.first < want; });
  return at != s.point_colors.end() && at->first == i ? at->second : fallback;
}

Rgba point_color(const ChartData& data, std::size_t i) {
  if (data.series.empty()) return detail::palette_color(Theme::default_colors, i);
  const SeriesData& first = data.series.front();
  return own_point_color(first, i, i == 0 ? first.color : detail::palette_color(Theme::default_colors, i));
}

std::optional<Stroke> clamp_stroke(const std::optional<Stroke>& s) {
  if (!s || !finite(s->width) || !(s->width > 0)) return std::nullopt;
  return Stroke{s->color, std::min(s->width, max_stroke)};
}

PrimList finalize(PrimList prims, float w, float h) {
  const Bounds box{w, h};
  std::size_t kept = 0;
  for (std::size_t i = 0; i < prims.size(); ++i) {
    if (!finish_one(prims[i], box)) continue;
    // kept never passes i, so the target slot has already been examined; the test avoids moving an
    // element onto itself.
    if (kept != i) prims[kept] = std::move(prims[i]);
    ++kept;
  }
  prims.resize(kept);
  return prims;
}

}  // namespace quorvane::render
