// Category labels, value-axis labels, decimation, line runs and markers.
#include "chart/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "core/num.h"

namespace quorvane::render {
namespace {

// Turns series data into label texts and into primitives appended to the context's list. draw_runs
// cuts a gapped point list into runs of present points and passes each run of two or more to
// draw_run, which thins it with decimate and, given a clip box, replaces it by spline samples held
// inside that box. draw_markers reads the gapped list itself and thins by grid cell instead.
constexpr std::size_t run_points = 2'000;        // decimation budget of one line run
constexpr std::size_t spline_samples = 4'000;    // samples of one smoothed run
constexpr std::size_t segment_samples = 100;     // samples of one spline segment at most
constexpr std::size_t max_markers = 5'000;
constexpr float marker_radius = 3.5f;
constexpr float marker_rim = 0.75f;

bool same_point(Point a, Point b) { return a.x == b.x && a.y == b.y; }  // NaN differs from all

void draw_run(Ctx& ctx, std::vector<Point> run, Rgba color, float width, const std::optional<Box>& clip) {
  std::vector<Point> p = decimate(std::move(run), run_points);
  const std::size_t m = p.size();
  if (m < 2) return;
  if (!clip || m == 2) {
    ctx.prims.emplace_back(Prim::Polyline{std::move(p), color, width, false});
    return;
  }
  // A box may have a negative width or height; sorting its edges keeps std::clamp's lower bound at
  // or below the upper.
  const float x0 = std::min(clip->x, clip->x + clip->w), x1 = std::max(clip->x, clip->x + clip->w);
  const float y0 = std::min(clip->y, clip->y + clip->h), y1 = std::max(clip->y, clip->y + clip->h);
  auto inside = [&](Point q) { return Point{std::clamp(q.x, x0, x1), std::clamp(q.y, y0, y1)}; };
  // 50 points get 80 samples a segment, 10 points get the cap of 100. decimate can return up to
  // 8,000 points, where the division would give 0, so such runs take one sample: the point itself.
  const std::size_t samples = m > spline_samples ? 1 : std::min(spline_samples / m, segment_samples);
  std::vector<Point> out;
  out.reserve((m - 1) * samples + 1);
  for (std::size_t j = 0; j + 1 < m; ++j) {
    // The end points stand in for their missing neighbours: a equals b in the first segment, d
    // equals c in the last.
    const Point a = p[j == 0 ? 0 : j - 1], b = p[j], c = p[j + 1], d = p[j + 2 < m ? j + 2 : m - 1];
    for (std::size_t k = 0; k < samples; ++k) {
      const float s = float(k) / float(samples), s2 = s * s, s3 = s2 * s;
      auto at = [&](float p0, float p1, float p2, float p3) {
        return 0.5f * (2 * p1 + (p2 - p0) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s2 + (-p0 + 3 * p1 - 3 * p2 + p3) * s3);
      };
      // The curve can overshoot its points: 0, 10, 10, 0 reaches 11.25 midway, which the clamp
      // pulls back into the box.
      out.push_back(inside({at(a.x, b.x, c.x, d.x), at(a.y, b.y, c.y, d.y)}));
    }
  }
  // s stops short of 1, so no segment emits its own end; only the last point has to be added.
  out.push_back(inside(p[m - 1]));
  ctx.prims.emplace_back(Prim::Polyline{std::move(out), color, width, false});
}

}  // namespace

std::string cat_label(std::span<const std::string> categories, std::size_t i) {
  return i < categories.size() ? categories[i] : std::to_string(i + 1);
}

std::vector<std::pair<double, std::string>> ValAxis::labels(std::span<const double> values) const {
  std::vector<std::pair<double, std::string>> out;
  out.reserve(values.size());
  for (double v : values) out.emplace_back(v, fmt.format(v, scale.step));
  return out;
}

std::vector<Point> decimate(std::vector<Point> points, std::size_t budget) {
  if (points.size() <= budget) return points;
  std::vector<Point> kept;
  kept.reserve(std::min(points.size(), budget * 8));
  std::size_t i = 0;
  const std::size_t n = points.size();
  while (i < n) {
    // The group: consecutive points with the same floor of x (a NaN x stands alone).
    const float col = std::floor(points[i].x);
    std::size_t end = i + 1;
    if (!std::isnan(col))
      while (end < n && std::floor(points[end].x) == col) ++end;
    std::size_t lo = i, hi = i;
    for (std::size_t j = i + 1; j < end; ++j) {
      if (points[j].y < points[lo].y) lo = j;
      if (points[j].y > points[hi].y) hi = j;
    }
    std::size_t pick[4] = {i, lo, hi, end - 1};
    // Sorting the indexes restores drawing order and puts repeats side by side: 5, 8, 5, 9 becomes
    // 5, 5, 8, 9 and yields three points.
    std::sort(pick, pick + 4);
    for (std::size_t k = 0; k < 4; ++k)
      if (k == 0 || pick[k] != pick[k - 1]) kept.push_back(points[pick[k]]);
    i = end;
  }
  if (kept.size() <= 4 * budget) return kept;
  // With a budget of 2,000, 9,000 kept points give a stride of 3 and about 3,000 points. The
  // budget must be positive here.
  const std::size_t k = kept.size() / (2 * budget) + 1;
  std::vector<Point> out;
  out.reserve(kept.size() / k + 2);
  for (std::size_t j = 0; j < kept.size(); j += k) out.push_back(kept[j]);
  if (!same_point(out.back(), kept.back())) out.push_back(kept.back());
  return out;
}

void draw_runs(Ctx& ctx, const OptPoints& points, Rgba color, float width, const std::optional<Box>& clip) {
  std::vector<Point> run;
  for (const auto& p : points) {
    if (p) {
      run.push_back(*p);
      continue;
    }
    if (run.size() >= 2) draw_run(ctx, std::move(run), color, width, clip);
    // Empties the vector after the move, and also discards a lone point so it can't join the next
    // run.
    run.clear();
  }
  if (run.size() >= 2) draw_run(ctx, std::move(run), color, width, clip);
}

void draw_markers(Ctx& ctx, const OptPoints& points, Rgba color) {
  std::unordered_set<std::uint64_t> cells;
  for (const auto& p : points) {
    if (!p) continue;
    const auto cx = saturating_cast<std::int32_t>(double(p->x * 0.5f));
    const auto cy = saturating_cast<std::int32_t>(double(p->y * 0.5f));
    // Going through uint32 stops a negative cy from sign-extending over cx's half of the key.
    const std::uint64_t key = (std::uint64_t(std::uint32_t(cx)) << 32) | std::uint32_t(cy);
    if (!cells.insert(key).second) continue;
    ctx.prims.emplace_back(Prim::Circle{p->x, p->y, marker_radius, color, Stroke{white, marker_rim}});
    // Each new cell adds one circle, so the set's size is also the number of markers drawn.
    if (cells.size() == max_markers) return;
  }
}

}  // namespace quorvane::render
