// Charts without an axis frame: pie, doughnut and sunburst rings, radar, funnel and treemap.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "chart/axis.h"
#include "chart/draw.h"
#include "chart/finish.h"
#include "chart/kinds.h"

namespace quorvane::render {
namespace {

// Draws the chart kinds that fill their box without axes by appending primitives to ctx.prims,
// where later ones are painted over earlier ones. draw_round_kind picks a drawing function from
// chart.kind, which measures the cleaned values, scales them to the box and emits shapes and
// texts. Ring, funnel and treemap read the first series; radar draws all series but takes its
// number format from the first, so data.series must not be empty. A ring, funnel or treemap with
// no positive share to draw returns before adding anything.
constexpr float two_pi = 2 * std::numbers::pi_v<float>;
constexpr std::size_t max_ring_values = 20'000;
constexpr std::size_t max_ring_labels = 200;
constexpr std::size_t max_spokes = 1'000;
// Caps the spoke lines and their labels alone; the series outlines keep a point for each of up to
// max_spokes positions.
constexpr std::size_t max_drawn_spokes = 72;
constexpr std::size_t max_funnel_rows = 20'000;
constexpr std::size_t max_tiles = 5'000;
constexpr std::size_t measured = 2'000;  // category texts measured for the widest
constexpr float slice_rim = 1.5f;

// Names past the first 2,000 do not widen the label column, so callers still pass each name
// through ctx.fit when they draw it.
float widest_category(const Ctx& ctx, std::span<const std::string> cats, std::size_t n) {
  float w = 0;
  for (std::size_t i = 0; i < std::min(n, measured); ++i) w = std::max(w, ctx.width(cat_label(cats, i), label_size));
  return w;
}

// Pie (hole 0), doughnut (0.5) and sunburst (0.2, labelled with category texts).
void ring(Ctx& ctx, const Chart& chart, const CleanData& data, Box a, float hole, bool sunburst) {
  const CleanSeries& s = data.series.front();
  const std::size_t count = std::min(s.values.size(), max_ring_values);
  std::vector<double> vals(count);
  double total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Shares are magnitudes: -3 takes the same angle as 3, and a missing value takes none.
    vals[i] = is_present(s.values[i]) ? std::abs(s.values[i]) : 0;
    total += vals[i];
  }
  // Written as a negation so that a NaN total also returns; past this point the division by total
  // is sound.
  if (!(total > 0) || !std::isfinite(total)) return;
  const float r = std::min(a.w, a.h) * 0.5f * 0.92f;
  if (r < 2) return;
  const float cx = a.x + a.w / 2, cy = a.y + a.h / 2;
  const float r0 = hole * r;
  // Labels sit mid-band on a ring and at 0.65 of the radius on a pie. With r = 100 and hole 0.5,
  // r0 is 50 and rl is 75.
  const float rl = r0 > 0 ? (r + r0) / 2 : 0.65f * r;
  const float thickness = r - r0;
  const Fmt fmt(s.num_fmt());
  std::vector<Prim> labels;
  // The first slice starts at twelve o'clock and the slices run clockwise, as the files' own
  // first-slice angle (0, from twelve o'clock, clockwise) and every reader draw them: in the
  // wedge's angles (three o'clock, counter-clockwise) that is from a quarter turn downwards.
  constexpr float top = two_pi / 4;
  float angle = top;
  for (std::size_t i = 0; i < count; ++i) {
    const float sweep = float(vals[i] / total) * two_pi;
    // Slivers below this angle get no wedge or label, but the angle still moves on below, so the
    // later slices keep their places.
    if (sweep > 0.0001f) {
      const Rgba fill = point_color(*data.src, i);
      // Values 1 and 3 give a first wedge from a quarter turn down to 0 and a second from 0 down
      // to minus three quarters. The max stops summed rounding from carrying the last wedge past
      // one full turn.
      ctx.prims.emplace_back(
          Prim::Wedge{cx, cy, r, r0, angle, std::max(angle - sweep, top - two_pi), fill, Stroke{white, slice_rim}});
      std::string text;
      if (sunburst && count <= max_ring_labels)
        text = cat_label(data.categories, i);
      else if (chart.data_labels && count <= max_ring_labels)
        text = fmt.format(is_present(s.values[i]) ? s.values[i] : 0, std::nullopt);
      const float arc = sweep * rl;
      // A label needs an arc of at least 9 at its radius and must fit either along that arc or
      // across the band; otherwise it is dropped, not shortened.
      if (!text.empty() && arc >= 9 && ctx.width(text, label_size) <= std::max(arc, thickness)) {
        const float mid = angle - sweep / 2;
        // The sine is subtracted because y grows downwards while wedge angles run
        // counter-clockwise.
        labels.emplace_back(Prim::Text{std::move(text), cx + std::cos(mid) * rl, cy - std::sin(mid) * rl, label_size,
                                       contrast_text(fill), 0, false, Anchor::Middle, Baseline::Middle});
      }
    }
    angle -= sweep;
  }
  // Labels wait until all wedges are out, so that a neighbouring slice cannot cover them.
  for (Prim& p : labels) ctx.prims.push_back(std::move(p));
}

// The spoke count is the longest of the category list and the series, capped at max_spokes. One
// scale over all present values turns each value into a distance from the centre, and a series
// becomes a closed outline through its spokes.
void radar(Ctx& ctx, const Chart& chart, const CleanData& data, Box a) {
  std::size_t n = data.categories.size();
  for (const CleanSeries& s : data.series) n = std::max(n, s.values.size());
  n = std::min(n, max_spokes);
  if (n == 0) return;
  const float lw = std::min(widest_category(ctx, data.categories, n), 0.2f * a.w);
  // Room is kept for a label and a gap of 8 on both sides, and 37.2 of height. A 300 × 200 box
  // with lw = 40 gives min(204, 162.8) / 2 = 81.4.
  const float r = std::max(0.0f, std::min(a.w - 2 * (lw + 8), a.h - 37.2f) / 2);
  if (!(r >= 5)) return;
  const float cx = a.x + a.w / 2, cy = a.y + a.h / 2;
  // Spoke i points i/n of a turn clockwise from twelve o'clock.
  auto at = [&](double turn, float d) {
    const double t = turn * 2 * std::numbers::pi;
    return Point{cx + float(std::sin(t)) * d, cy - float(std::cos(t)) * d};
  };
  double lo = INFINITY, hi = -INFINITY;
  for (const CleanSeries& s : data.series)
    for (double v : s.values)
      if (is_present(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  // With no present value the range is still inverted; collapsing it to 0 lets the grid and spokes
  // be drawn anyway.
  if (lo > hi) lo = hi = 0;
  const Scale scale = nice_scale(lo, hi, true);
  const Fmt fmt(data.series.front().num_fmt());
  const std::vector<double> ticks = scale.ticks();
  const float spacing = std::max(r / float(std::max<std::size_t>(ticks.size(), 2) - 1), 0.001f);
  // Tick labels are thinned to stay at least 11.7 apart. With r = 60 and 7 ticks the spacing is
  // 10, so every second tick is labelled.
  const std::size_t every = std::max<std::size_t>(ceil_count(11.7f / spacing), 1);
  for (std::size_t j = 0; j < ticks.size(); ++j) {
    const float rt = scale.frac(ticks[j]) * r;
    if (rt > 0.5f && chart.gridlines) {
      std::vector<Point> ring;
      if (n >= 3) {
        // The index wraps at n, which repeats the first corner and closes the polygon.
        for (std::size_t i = 0; i <= n; ++i) ring.push_back(at(double(i % n) / double(n), rt));
      } else {
        // One or two spokes span no polygon, so the grid line becomes a circle of 48 short
        // segments.
        for (int i = 0; i <= 48; ++i) ring.push_back(at(i / 48.0, rt));
      }
      ctx.prims.emplace_back(Prim::Polyline{std::move(ring), rule_grey, 0.75f, false});
    }
    if (j % every == 0)
      ctx.text(cx - 3, cy - rt, fmt.format(ticks[j], scale.step), 8.1f, label_grey, Anchor::End, Baseline::Middle);
  }
  // A stride that keeps at most 72 spokes: 100 categories give 2, hence 50 spokes drawn.
  const std::size_t q = std::max<std::size_t>(ceil_count(double(n) / double(max_drawn_spokes)), 1);
  for (std::size_t i = 0; i < n; i += q) {
    const double turn = double(i) / double(n);
    ctx.prims.emplace_back(Prim::Polyline{{{cx, cy}, at(turn, r)}, rule_grey, 0.75f, false});
    const double t = turn * 2 * std::numbers::pi;
    const float sn = float(std::sin(t)), cs = float(std::cos(t));
    const Point p = at(turn, r + 6);
    // The text is anchored on the side facing the centre, so it grows outwards: right-hand labels
    // start at the point, left-hand ones end there, and those near the vertical are centred.
    ctx.text(p.x, p.y, ctx.fit(cat_label(data.categories, i), label_size, std::max(lw, 20.0f)), label_size, label_grey,
             sn > 0.1f ? Anchor::Start : sn < -0.1f ? Anchor::End : Anchor::Middle,
             cs > 0.1f ? Baseline::Bottom : cs < -0.1f ? Baseline::Top : Baseline::Middle);
  }
  for (const CleanSeries& s : data.series) {
    std::vector<Point> pts;
    pts.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
      // A missing value, or one past the end of a shorter series, takes the scale's minimum, so
      // the outline stays whole instead of breaking.
      const double v = i < s.values.size() && is_present(s.values[i]) ? s.values[i] : scale.min;
      pts.push_back(at(double(i) / double(n), scale.frac(v) * r));
    }
    pts.push_back(pts.front());
    ctx.prims.emplace_back(Prim::Polyline{std::move(pts), s.color(), 2, false});
  }
}

// Each row holds a centred bar whose width is its share of the largest magnitude, with the
// category name in a column on the left. Rows without a value keep their place and get no bar.
void funnel(Ctx& ctx, const CleanData& data, Box a) {
  const CleanSeries& s = data.series.front();
  const std::size_t n = std::min(std::max(data.categories.size(), s.values.size()), max_funnel_rows);
  if (n == 0) return;
  std::vector<double> v(n, 0.0);
  double vmax = 0;
  // The inner assignment stores the magnitude for the row while the maximum is being found.
  for (std::size_t i = 0; i < std::min(n, s.values.size()); ++i)
    if (is_present(s.values[i])) vmax = std::max(vmax, v[i] = std::abs(s.values[i]));
  if (!(vmax > 0)) return;
  // The name column may take at most 35% of the box; ctx.fit below handles longer names.
  const float lw = std::min(widest_category(ctx, data.categories, n) + 8, 0.35f * a.w);
  const float x = a.x + lw, w = a.w - lw;
  if (!std::isfinite(w) || !(w > 4)) return;
  const float b = a.h / float(n);
  const Rgba color = s.color();
  const Fmt fmt(s.num_fmt());
  for (std::size_t i = 0; i < n; ++i) {
    // The bar fills 85% of its row with equal margins: a row 20 high has 1.5 above, a bar of 17
    // and 1.5 below.
    const float top = a.y + float(i) * b + 0.075f * b, thick = 0.85f * b;
    const float bw = float(v[i] / vmax) * w;
    if (bw > 0) ctx.prims.emplace_back(Prim::Rect{x + (w - bw) / 2, top, bw, thick, 0, color, std::nullopt});
    // Rows lower than 8.1 have no room for text and keep just their bar.
    if (b < 8.1f) continue;
    const float mid = top + thick / 2;
    std::string value = fmt.format(i < s.values.size() && is_present(s.values[i]) ? s.values[i] : 0, std::nullopt);
    // The value is centred on the bar; when the bar is too narrow to hold it with 4 to spare, it
    // spills onto the background and grey is used instead of the contrast colour.
    const Rgba tc = bw >= ctx.width(value, label_size) + 4 ? contrast_text(color) : label_grey;
    ctx.text(x + w / 2, mid, std::move(value), label_size, tc, Anchor::Middle, Baseline::Middle);
    ctx.text(x - 6, mid, ctx.fit(cat_label(data.categories, i), label_size, lw - 8), label_size, label_grey, Anchor::End,
             Baseline::Middle);
  }
}

// The index is the position in the series, carried through sorting so that colour, name and value
// still match. The area starts as the raw value and is scaled to box units before layout.
struct Tile {
  std::size_t index;
  double area;
};

// Lays the areas (largest first) into the box in rows of tiles whose sides stay close to square.
std::vector<std::pair<std::size_t, Box>> squarify(const std::vector<Tile>& items, Box rect) {
  std::vector<std::pair<std::size_t, Box>> out;
  out.reserve(items.size());
  std::vector<Tile> row;
  double rx = rect.x, ry = rect.y, rw = rect.w, rh = rect.h;
  // Gives the worst side ratio in a row laid along side, 1 being square. In a 6 × 4 box the side
  // is 4: areas 6 and 6 give 1.5, and adding 4 would give 4, so the row closes at two tiles.
  auto worst = [](double sum, double largest, double smallest, double side) {
    if (!(side > 0) || !(sum > 0)) return double(INFINITY);
    return std::max(side * side * largest / (sum * sum), sum * sum / (side * side * smallest));
  };
  // Places the row across the shorter side of the free box, then cuts that strip off. In the 6 × 4
  // case the row of 12 becomes a column 3 wide holding two tiles 2 high, leaving 3 × 4. The floors
  // of 1e-6 prevent division by zero.
  auto lay_out = [&] {
    double s = 0;
    for (const Tile& t : row) s += t.area;
    if (s > 0) {
      if (rw >= rh) {
        const double c = s / std::max(rh, 1e-6);
        double y = ry;
        for (const Tile& t : row) {
          const double th = t.area / std::max(c, 1e-6);
          out.push_back({t.index, Box{float(rx), float(y), float(c), float(th)}});
          y += th;
        }
        rx += c;
        rw = std::max(rw - c, 0.0);
      } else {
        const double c = s / std::max(rw, 1e-6);
        double x = rx;
        for (const Tile& t : row) {
          const double tw = t.area / std::max(c, 1e-6);
          out.push_back({t.index, Box{float(x), float(ry), float(tw), float(c)}});
          x += tw;
        }
        ry += c;
        rh = std::max(rh - c, 0.0);
      }
    }
    row.clear();
  };
  double sum = 0, largest = 0, smallest = INFINITY;
  for (std::size_t k = 0; k < items.size();) {
    const Tile& t = items[k];
    const double side = std::min(rw, rh);
    const bool joins = row.empty() || worst(sum + t.area, std::max(largest, t.area), std::min(smallest, t.area), side) <=
                                          worst(sum, largest, smallest, side);
    if (joins) {
      row.push_back(t);
      sum += t.area;
      largest = std::max(largest, t.area);
      smallest = std::min(smallest, t.area);
      ++k;
    } else {
      // The index k stays put here: the row is now empty, so the same tile joins on the next pass
      // and the loop moves on.
      lay_out();
      sum = 0;
      largest = 0;
      smallest = INFINITY;
    }
  }
  // The last row is still pending when the loop ends.
  lay_out();
  return out;
}

void treemap(Ctx& ctx, const Chart& chart, const CleanData& data, Box a) {
  const CleanSeries& s = data.series.front();
  std::vector<Tile> items;
  // The cap counts entries looked at, before missing, zero and negative values are dropped.
  for (std::size_t i = 0; i < std::min(s.values.size(), max_tiles); ++i)
    if (is_present(s.values[i]) && s.values[i] > 0) items.push_back({i, s.values[i]});
  // Largest first is what squarify needs; the stable sort keeps equal values in series order.
  std::stable_sort(items.begin(), items.end(), [](const Tile& x, const Tile& y) { return x.area > y.area; });
  double total = 0;
  for (const Tile& t : items) total += t.area;
  const double room = double(a.w) * double(a.h);
  if (!(room > 0) || !(total > 0) || !std::isfinite(total)) return;
  // Makes the areas add up to the box, as the layout requires: values 3 and 1 in a box of area 400
  // become 300 and 100.
  for (Tile& t : items) t.area *= room / total;
  const Fmt fmt(s.num_fmt());
  for (const auto& [i, tile] : squarify(items, a)) {
    const Rgba fill = point_color(*data.src, i);
    ctx.prims.emplace_back(Prim::Rect{tile.x, tile.y, tile.w, tile.h, 0, fill, Stroke{white, slice_rim}});
    if (!(tile.w > 24) || !(tile.h > 14.4f)) continue;
    const Rgba tc = contrast_text(fill);
    ctx.text(tile.x + 4, tile.y + 4, ctx.fit(cat_label(data.categories, i), label_size, tile.w - 8), label_size, tc,
             Anchor::Start, Baseline::Top);
    if (tile.h > 28.8f && chart.data_labels)
      ctx.text(tile.x + 4, tile.y + 16.6f, ctx.fit(fmt.format(s.values[i], std::nullopt), label_size, tile.w - 8),
               label_size, tc, Anchor::Start, Baseline::Top);
  }
}

}  // namespace

// The hole argument is a fraction of the outer radius. A kind outside this list draws nothing.
void draw_round_kind(Ctx& ctx, const Chart& chart, const CleanData& data, Box area) {
  switch (chart.kind) {
    case ChartKind::Pie: ring(ctx, chart, data, area, 0, false); return;
    case ChartKind::Doughnut: ring(ctx, chart, data, area, 0.5f, false); return;
    case ChartKind::Sunburst: ring(ctx, chart, data, area, 0.2f, true); return;
    case ChartKind::Radar: radar(ctx, chart, data, area); return;
    case ChartKind::Funnel: funnel(ctx, data, area); return;
    case ChartKind::Treemap: treemap(ctx, chart, data, area); return;
    default: return;
  }
}

}  // namespace quorvane::render
