// Finishing display lists against their box, the stroke clamp and the point palette.
#include "chart/finish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/color.h"

namespace quorvane::render {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const Rgba red = Rgba::hex(0xFF0000);

template <class P>
P only(const PrimList& l) {
  EXPECT_EQ(l.size(), 1u);
  return std::get<P>(l.at(0).variant());
}

PrimList one(Prim p) { return finalize(PrimList{std::move(p)}, 100, 50); }

TEST(ChartFinish, Rectangles) {
  struct Case {
    Prim::Rect in;
    bool kept;
    float x, w;
  };
  const Case cases[] = {
      {{-10, 0, 30, 10}, true, 0, 20},
      {{120, 0, 10, 10}, false, 0, 0},
      {{50, 0, -20, 10}, true, 30, 20},
      {{0, 0, 0, 10}, false, 0, 0},
      {{NAN, 0, 10, 10}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.x);
    const PrimList out = one(c.in);
    ASSERT_EQ(out.size(), c.kept ? 1u : 0u);
    if (!c.kept) continue;
    EXPECT_EQ(only<Prim::Rect>(out).x, c.x);
    EXPECT_EQ(only<Prim::Rect>(out).w, c.w);
  }
  const auto r = only<Prim::Rect>(one(Prim::Rect{70, 45, 40, 20, 40, red, Stroke{red, 80}}));
  EXPECT_EQ(r.h, 5);
  EXPECT_EQ(r.radius, 2.5f);  // half the smaller clamped side
  EXPECT_EQ(r.stroke->width, 50);
  const auto thin = only<Prim::Rect>(one(Prim::Rect{0, 0, 10, 10, NAN, red, Stroke{red, 0}}));
  EXPECT_EQ(thin.radius, 0);
  EXPECT_EQ(thin.fill, red);
  EXPECT_FALSE(thin.stroke);
}

TEST(ChartFinish, LinesAndPolygons) {
  EXPECT_TRUE(one(Prim::Polyline{{{1, 1}}, red, 1}).empty());
  EXPECT_TRUE(one(Prim::Polyline{{{1, 1}, {NAN, 2}}, red, 1}).empty());
  EXPECT_TRUE(one(Prim::Polyline{{{1, 1}, {2, 2}}, red, INFINITY}).empty());
  const auto l = only<Prim::Polyline>(one(Prim::Polyline{{{-5, 1}, {200, 80}}, red, 0, true}));
  EXPECT_EQ(l.width, 0.1f);
  EXPECT_EQ(l.points, (std::vector<Point>{{0, 1}, {100, 50}}));
  EXPECT_TRUE(l.dashed);
  EXPECT_EQ(only<Prim::Polyline>(one(Prim::Polyline{{{1, 1}, {2, 2}}, red, 100})).width, 50);
  const auto tri = only<Prim::Polygon>(one(Prim::Polygon{{{0, 0}, {10, -50}, {20, 10}}, red, Stroke{red, -1}}));
  EXPECT_EQ(tri.points[1], (Point{10, 0}));
  EXPECT_FALSE(tri.stroke);
  EXPECT_TRUE(one(Prim::Polygon{{{0, 0}, {10, 10}}, red}).empty());
}

TEST(ChartFinish, RoundShapes) {
  EXPECT_EQ(only<Prim::Circle>(one(Prim::Circle{2, 20, 5, red})).r, 2);
  EXPECT_TRUE(one(Prim::Circle{0, 20, 5, red}).empty());  // a marker on the edge
  EXPECT_TRUE(one(Prim::Circle{10, 20, NAN, red}).empty());
  EXPECT_TRUE(one(Prim::Circle{-30, 20, 5, red}).empty());  // moved onto the edge, so no room
}

TEST(ChartFinish, Wedges) {
  const auto w = only<Prim::Wedge>(one(Prim::Wedge{95, 25, 20, 12, 0, 1, red}));
  EXPECT_EQ(w.r, 5);
  EXPECT_EQ(w.inner, 5);  // the hole is cut to the new radius
  EXPECT_EQ(only<Prim::Wedge>(one(Prim::Wedge{50, 25, 10, -3, 0, 1, red})).inner, 0);
  EXPECT_TRUE(one(Prim::Wedge{50, 25, 10, 0, 0, INFINITY, red}).empty());
}

TEST(ChartFinish, Texts) {
  const auto t = only<Prim::Text>(one(Prim::Text{"x", -5, 70, 500}));
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 50);
  EXPECT_EQ(t.size, 200);
  EXPECT_EQ(only<Prim::Text>(one(Prim::Text{"x", 1, 1, 0.2f})).size, 1);
  EXPECT_TRUE(one(Prim::Text{"", 1, 1, 9}).empty());
  EXPECT_TRUE(one(Prim::Text{"x", 1, 1, 9, red, NAN}).empty());
}

TEST(ChartFinish, KeepsOrder) {
  PrimList in{Prim::Text{"a", 1, 1}, Prim::Circle{0, 0, 1, red}, Prim::Text{"b", 1, 1}, Prim::Text{"", 1, 1},
              Prim::Text{"c", 1, 1}};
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
  EXPECT_EQ(point_color(d, 6), (Rgba{light.r, light.g, light.b, 255}));
  EXPECT_EQ(point_color(d, 36), Rgba::hex(0x156082));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::render
