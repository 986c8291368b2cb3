// Finishing display lists against their box, the stroke clamp and the point palette.
#include "chart/finish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/color.h"

namespace quorvane::render {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const Rgba red = Rgba::hex(0xFF0000);

// A wrong count is recorded but does not stop the test by itself; `at(0)` then throws on an empty
// list, and `std::get` throws if the primitive is of another kind.
template <class P>
P only(const PrimList& l) {
  EXPECT_EQ(l.size(), 1u);
  return std::get<P>(l.at(0).variant());
}

// The box is 100 wide and 50 high. The expected numbers in the shape and text tests below come
// from these two sides.
PrimList one(Prim p) { return finalize(PrimList{std::move(p)}, 100, 50); }

// Shapes filled red without outline, and plain texts of rotation `turn`.
Prim::Circle disc(float cx, float cy, float r) { return {cx, cy, r, red, std::nullopt}; }
Prim::Wedge slice(float cx, float cy, float r, float inner, float end) {
  return {cx, cy, r, inner, 0, end, red, std::nullopt};
}
Prim::Text label(std::string t, float x, float y, float size, float turn = 0) {
  return {std::move(t), x, y, size, red, turn, false, Anchor::Start, Baseline::Top};
}

TEST(ChartFinish, Rectangles) {
  struct Case {
    Prim::Rect in;
    bool kept;
    float x, w;
  };
  // Here -10 to 20 is cut to 0 to 20, and a width of -20 from 50 is turned round to start at 30.
  // Boxes that lie outside, have no width or hold a NaN are dropped; their x and w are
  // placeholders that the loop skips.
  const Case cases[] = {
      {{-10, 0, 30, 10, 0, red, std::nullopt}, true, 0, 20},
      {{120, 0, 10, 10, 0, red, std::nullopt}, false, 0, 0},
      {{50, 0, -20, 10, 0, red, std::nullopt}, true, 30, 20},
      {{0, 0, 0, 10, 0, red, std::nullopt}, false, 0, 0},
      {{NAN, 0, 10, 10, 0, red, std::nullopt}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.x);
    const PrimList out = one(c.in);
    ASSERT_EQ(out.size(), c.kept ? 1u : 0u);
    if (!c.kept) continue;
    EXPECT_EQ(only<Prim::Rect>(out).x, c.x);
    EXPECT_EQ(only<Prim::Rect>(out).w, c.w);
  }
  // From y 45 only 5 units remain above the bottom edge at 50, and from x 70 only 30 remain to the
  // right, so the radius is held to 5 / 2. The stroke of 80 is held to 50.
  const auto r = only<Prim::Rect>(one(Prim::Rect{70, 45, 40, 20, 40, red, Stroke{red, 80}}));
  EXPECT_EQ(r.h, 5);
  EXPECT_EQ(r.radius, 2.5f);  // half the smaller clamped side
  EXPECT_EQ(r.stroke->width, 50);
  // A NaN radius counts as square corners and a stroke of width 0 is removed; neither costs the
  // rectangle itself, unlike a NaN in its position.
  const auto thin = only<Prim::Rect>(one(Prim::Rect{0, 0, 10, 10, NAN, red, Stroke{red, 0}}));
  EXPECT_EQ(thin.radius, 0);
  EXPECT_EQ(thin.fill, red);
  EXPECT_FALSE(thin.stroke);
}

TEST(ChartFinish, LinesAndPolygons) {
  EXPECT_TRUE(one(Prim::Polyline{{{1, 1}}, red, 1}).empty());
  EXPECT_TRUE(one(Prim::Polyline{{{1, 1}, {NAN, 2}}, red, 1}).empty());
  EXPECT_TRUE(one(Prim::Polyline{{{1, 1}, {2, 2}}, red, INFINITY}).empty());
  // A line's width of 0 is raised to 0.1, where an outline of width 0 would be removed. Points are
  // clamped one coordinate at a time, not cut where the line crosses the edge: (-5, 1) becomes (0,
  // 1), though the line itself meets x = 0 near y = 2.9.
  const auto l = only<Prim::Polyline>(one(Prim::Polyline{{{-5, 1}, {200, 80}}, red, 0, true}));
  EXPECT_EQ(l.width, 0.1f);
  EXPECT_EQ(l.points, (std::vector<Point>{{0, 1}, {100, 50}}));
  EXPECT_TRUE(l.dashed);
  EXPECT_EQ(only<Prim::Polyline>(one(Prim::Polyline{{{1, 1}, {2, 2}}, red, 100})).width, 50);
  const auto tri = only<Prim::Polygon>(one(Prim::Polygon{{{0, 0}, {10, -50}, {20, 10}}, red, Stroke{red, -1}}));
  EXPECT_EQ(tri.points[1], (Point{10, 0}));
  EXPECT_FALSE(tri.stroke);
  EXPECT_TRUE(one(Prim::Polygon{{{0, 0}, {10, 10}}, red, std::nullopt}).empty());
}

TEST(ChartFinish, RoundShapes) {
  // The radius shrinks to the distance from the centre to the nearest edge, here 2 on the left. A
  // centre on the edge leaves 0, and the circle goes.
  EXPECT_EQ(only<Prim::Circle>(one(disc(2, 20, 5))).r, 2);
  EXPECT_TRUE(one(disc(0, 20, 5)).empty());  // a marker on the edge
  EXPECT_TRUE(one(disc(10, 20, NAN)).empty());
  EXPECT_TRUE(one(disc(-30, 20, 5)).empty());  // moved onto the edge, so no room
}

TEST(ChartFinish, Wedges) {
  // The centre is 5 from the right edge, so 20 becomes 5.
  const auto w = only<Prim::Wedge>(one(slice(95, 25, 20, 12, 1)));
  EXPECT_EQ(w.r, 5);
  EXPECT_EQ(w.inner, 5);  // the hole is cut to the new radius
  EXPECT_EQ(only<Prim::Wedge>(one(slice(50, 25, 10, -3, 1))).inner, 0);
  EXPECT_TRUE(one(slice(50, 25, 10, 0, INFINITY)).empty());
}

TEST(ChartFinish, Texts) {
  // An anchor point outside the box is moved onto its edge and the text is kept. Sizes are held
  // between 1 and 200.
  const auto t = only<Prim::Text>(one(label("x", -5, 70, 500)));
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 50);
  EXPECT_EQ(t.size, 200);
  EXPECT_EQ(only<Prim::Text>(one(label("x", 1, 1, 0.2f))).size, 1);
  EXPECT_TRUE(one(label("", 1, 1, 9)).empty());
  EXPECT_TRUE(one(label("x", 1, 1, 9, NAN)).empty());
}

TEST(ChartFinish, KeepsOrder) {
  // The circle has no room at the corner and the fourth text is empty. Both sit between kept
  // entries, so removing them must close the gaps without reordering "a", "b" and "c".
  PrimList in{label("a", 1, 1, 9), disc(0, 0, 1), label("b", 1, 1, 9), label("", 1, 1, 9), label("c", 1, 1, 9)};
  const PrimList out = finalize(std::move(in), 10, 10);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(std::get<Prim::Text>(out[2].variant()).text, "c");
}

TEST(ChartFinish, StrokeClamp) {
  EXPECT_FALSE(clamp_stroke(std::nullopt));
  EXPECT_FALSE(clamp_stroke(Stroke{red, 0}));
  EXPECT_FALSE(clamp_stroke(Stroke{red, NAN}));
  EXPECT_EQ(clamp_stroke(Stroke{red, 70})->width, 50);
  EXPECT_EQ(clamp_stroke(Stroke{red, 0.3f})->width, 0.3f);
}

TEST(ChartFinish, PointColours) {
  ChartData d;
  EXPECT_EQ(point_color(d, 0), Rgba::hex(0x156082));  // no series: the palette
  d.series.resize(1);
  d.series[0].color = red;
  EXPECT_EQ(point_color(d, 0), red);
  EXPECT_EQ(point_color(d, 1), Rgba::hex(0xE97132));
  const RgbTriple light = apply_tint({0x15, 0x60, 0x82}, 0.4);
  // The palette has six colours, so index 6 starts a second round with the first colour tinted by
  // 0.4. It ignores the series colour, which applies to index 0 here. After six rounds, at index
  // 36, the untinted colours return.
  EXPECT_EQ(point_color(d, 6), (Rgba{light.r, light.g, light.b, 255}));
  EXPECT_EQ(point_color(d, 36), Rgba::hex(0x156082));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::render
