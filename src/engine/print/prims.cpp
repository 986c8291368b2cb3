// The display-list painter.
#include "engine/print/prims.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "pdf/document.h"
#include "pdf/fonts.h"

namespace quorvane::print {
namespace {

using render::Point;
using render::Prim;
using render::Rgba;
using render::Stroke;

// Paints a display list on a PDF page in list order, so later primitives cover earlier ones.
// draw_prims visits the variant and overload resolution picks the paint function for the shape it
// holds. The overloads share one pattern: the Xf turns list units into page points, over_white
// makes colours opaque, and stroke widths are scaled and then raised to the minimum.
constexpr double min_stroke = 0.1;    // points: hairlines stay visible
constexpr double wedge_step = 0.08726647;  // radians per wedge segment, about 5 degrees
constexpr std::size_t min_segments = 2, max_segments = 400;

double stroke_width(const Xf& xf, double width) {
  const double w = xf.scale * width;
  // NaN is tested first because std::max(NaN, min_stroke) would hand the NaN back. A width of 1 at
  // scale 0.75 gives 0.75 points, a width of 0 gives 0.1.
  return std::isnan(w) ? min_stroke : std::max(w, min_stroke);
}

std::optional<Stroke> placed(const std::optional<Stroke>& s, const Xf& xf) {
  if (!s) return std::nullopt;
  return Stroke{over_white(s->color), static_cast<float>(stroke_width(xf, s->width))};
}

void paint(pdf::Page& page, const Prim::Rect& r, const Xf& xf) {
  const double x = xf.dx + xf.scale * r.x, y = xf.dy + xf.scale * r.y;
  const double w = xf.scale * r.w, h = xf.scale * r.h;
  // Fill goes before stroke, so the outline stays visible on top of it.
  if (r.fill) page.fill_rect(x, y, w, h, over_white(*r.fill));
  if (r.stroke) page.rect_stroke(x, y, w, h, stroke_width(xf, r.stroke->width), over_white(r.stroke->color));
}

void paint(pdf::Page& page, const Prim::Polyline& p, const Xf& xf) {
  // Three list units on and two off, scaled with the drawing so the pattern keeps its proportions;
  // the span passed below points into this array.
  const float dash[2] = {static_cast<float>(3 * xf.scale), static_cast<float>(2 * xf.scale)};
  page.polyline(xf.pts(p.points), stroke_width(xf, p.width), over_white(p.color),
                p.dashed ? std::span<const float>(dash) : std::span<const float>());
}

void paint(pdf::Page& page, const Prim::Polygon& p, const Xf& xf) {
  page.polygon(xf.pts(p.points), over_white(p.fill), placed(p.stroke, xf));
}

void paint(pdf::Page& page, const Prim::Wedge& w, const Xf& xf) {
  page.polygon(xf.pts(wedge_points(w)), over_white(w.fill), placed(w.stroke, xf));
}

void paint(pdf::Page& page, const Prim::Circle& c, const Xf& xf) {
  page.circle(xf.dx + xf.scale * c.cx, xf.dy + xf.scale * c.cy, xf.scale * c.r,
              c.fill ? std::optional<Rgba>(over_white(*c.fill)) : std::nullopt, placed(c.stroke, xf));
}

void paint(pdf::Page& page, const Prim::Text& t, const Xf& xf) {
  const double size = xf.scale * t.size;
  const render::Font face = t.face();
  const double w = pdf::text_width(face, static_cast<float>(size), t.text);
  // a and b lead from the anchor point to the start of the baseline, in the text's own unrotated
  // frame: a along the line, b downwards. At size 10, Top puts the baseline 7.8 below the point
  // and Middle 3.5 below; otherwise it lies 2.1 above.
  const double a = t.anchor == render::Anchor::Middle ? -w / 2 : t.anchor == render::Anchor::End ? -w : 0.0;
  const double b = t.baseline == render::Baseline::Top      ? size * 0.78
                   : t.baseline == render::Baseline::Middle ? size * 0.35
                                                            : size * -0.21;
  const bool finite = std::isfinite(t.rotation);
  const double cos = finite ? std::cos(t.rotation) : 1.0, sin = finite ? std::sin(t.rotation) : 0.0;
  // The offset is turned with the text, so it rotates about its anchor point. With a = -20, b = 0
  // and a quarter turn, the text starts 20 points above the point.
  const double x = xf.dx + xf.scale * t.x + cos * a - sin * b;
  const double y = xf.dy + xf.scale * t.y + sin * a + cos * b;
  page.text_rotated(x, y, size, face, over_white(t.color), t.text, finite ? t.rotation : 0.0);
}

}  // namespace

std::vector<Point> Xf::pts(std::span<const Point> points) const {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points)
    out.push_back(Point{static_cast<float>(dx + scale * p.x), static_cast<float>(dy + scale * p.y)});
  return out;
}

Rgba over_white(Rgba c) {
  // Computed in int, where 255 * 255 fits. Black at alpha 128 gives 255 * 127 / 255 = 127; alpha 0
  // gives white.
  const auto mix = [&](std::uint8_t v) { return static_cast<std::uint8_t>((v * c.a + 255 * (255 - c.a)) / 255); };
  return Rgba{mix(c.r), mix(c.g), mix(c.b), 255};
}

std::vector<Point> wedge_points(const Prim::Wedge& w) {
  const double start = w.start, end = w.end;
  const double sweep = std::min(std::abs(end - start), 2 * std::numbers::pi);
  const double steps = std::ceil(sweep / wedge_step);
  // Finiteness is checked before the cast, since converting NaN or infinity to an integer is
  // undefined. A quarter turn gives 18 segments, an empty sweep the minimum of 2.
  const std::size_t n = std::isfinite(steps) ? std::clamp(static_cast<std::size_t>(std::max(steps, 0.0)), min_segments,
                                                          max_segments)
                                             : min_segments;
  std::vector<Point> out;
  out.reserve(2 * (n + 1));
  const auto arc = [&](double r, std::size_t i) {
    const double t = start + (end - start) * static_cast<double>(i) / static_cast<double>(n);
    // Sine is subtracted because y grows down the page.
    out.push_back(Point{static_cast<float>(w.cx + r * std::cos(t)), static_cast<float>(w.cy - r * std::sin(t))});
  };
  for (std::size_t i = 0; i <= n; ++i) arc(w.r, i);
  if (w.inner > 0) {
    // Running the inner arc backwards keeps the outline from crossing itself. The test comes
    // before the decrement, so the unsigned index goes from n to 0 without wrapping in the body.
    for (std::size_t i = n + 1; i-- > 0;) arc(w.inner, i);
  } else {
    out.push_back(Point{w.cx, w.cy});
  }
  return out;
}

void draw_prims(pdf::Page& page, std::span<const Prim> prims, const Xf& xf) {
  for (const Prim& p : prims) std::visit([&](const auto& v) { paint(page, v, xf); }, p.variant());
}

}  // namespace quorvane::print
