// Sparklines: line runs and markers, columns around a baseline, win/loss bars, and the box.
#include "chart/sparkline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chart/data.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using render::Point;
using render::Prim;
using render::Rgba;

const Rgba blue = Rgba::hex(0x156082);
const Rgba red = {214, 79, 69, 255};
constexpr double gap = missing_num;

// A 100 × 20 box: inset 2, plot 96 × 16, bottom at 18.
render::PrimList draw(SparklineKind kind, std::vector<double> v, bool markers = false) {
  return render_sparkline(kind, v, blue, markers, 100, 20);
}

template <class P>
std::vector<P> all(const render::PrimList& l) {
  std::vector<P> out;
  for (const Prim& p : l)
    if (const auto* x = std::get_if<P>(&p.variant())) out.push_back(*x);
  return out;
}

void expect_bar(const Prim::Rect& r, float x, float y, float w, float h, Rgba fill) {
  EXPECT_NEAR(r.x, x, 1e-3);
  EXPECT_NEAR(r.y, y, 1e-3);
  EXPECT_NEAR(r.w, w, 1e-3);
  EXPECT_NEAR(r.h, h, 1e-3);
  EXPECT_EQ(r.fill, fill);
  EXPECT_FALSE(r.stroke);
}

TEST(ChartSparkline, NothingToDraw) {
  EXPECT_TRUE(render_sparkline(SparklineKind::Line, std::vector<double>{1, 2}, blue, false, 0.5f, 10).empty());
  EXPECT_TRUE(render_sparkline(SparklineKind::Line, std::vector<double>{1, 2}, blue, false, INFINITY, 10).empty());
  EXPECT_TRUE(render_sparkline(SparklineKind::Column, std::vector<double>{1}, blue, false, 10, 2e6).empty());
  EXPECT_TRUE(draw(SparklineKind::Line, {gap, INFINITY}).empty());
  EXPECT_TRUE(draw(SparklineKind::Column, {}).empty());
}

TEST(ChartSparkline, Lines) {
  const auto single = draw(SparklineKind::Line, {5});
  ASSERT_EQ(single.size(), 1u);
  const auto dot = std::get<Prim::Circle>(single[0].variant());
  EXPECT_EQ(dot.cx, 50);  // the centre of the plot
  EXPECT_EQ(dot.cy, 10);
  EXPECT_NEAR(dot.r, 1.6, 1e-6);
  EXPECT_EQ(dot.fill, blue);
  EXPECT_FALSE(dot.stroke);

  const auto broken = draw(SparklineKind::Line, {1, gap, 2, 3});
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(std::get<Prim::Polyline>(broken[0].variant()),
            (Prim::Polyline{{{66, 10}, {98, 2}}, blue, 1.25f, false}));
  const auto marked = draw(SparklineKind::Line, {1, gap, 2, 3}, true);
  ASSERT_EQ(marked.size(), 4u);  // the line first, then markers on the present values
  EXPECT_EQ(std::get<Prim::Circle>(marked[1].variant()).cx, 2);
  EXPECT_EQ(std::get<Prim::Circle>(marked[1].variant()).cy, 18);
  EXPECT_EQ(std::get<Prim::Circle>(marked[2].variant()).cx, 66);

  const auto flat = all<Prim::Polyline>(draw(SparklineKind::Line, {4, 4, 4}));
  ASSERT_EQ(flat.size(), 1u);
  for (Point p : flat[0].points) EXPECT_EQ(p.y, 10);
}

TEST(ChartSparkline, LongLinesAreThinned) {
  std::vector<double> v(1000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = double(i % 7);
  const auto markers = all<Prim::Circle>(draw(SparklineKind::Line, v, true));
  EXPECT_EQ(markers.size(), 500u);  // every second entry
  v.resize(5000, 1);
  const auto line = all<Prim::Polyline>(draw(SparklineKind::Line, v));
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].points.size(), 2500u);  // every second point, from the first
  EXPECT_EQ(line[0].points[0].x, 2);
}

TEST(ChartSparkline, Columns) {
  const auto bars = all<Prim::Rect>(draw(SparklineKind::Column, {3, -1, 0}));
  ASSERT_EQ(bars.size(), 3u);
  // The range −1..3 puts the baseline a quarter of the plot above its bottom (y 14).
  expect_bar(bars[0], 5.2f, 2, 25.6f, 12, blue);
  expect_bar(bars[1], 37.2f, 14, 25.6f, 4, red);
  expect_bar(bars[2], 69.2f, 14, 25.6f, 0.5f, blue);
}

TEST(ChartSparkline, WinLoss) {
  const auto bars = all<Prim::Rect>(draw(SparklineKind::WinLoss, {5, -2, 0, 7, gap}));
  ASSERT_EQ(bars.size(), 3u);
  const float slot = 96.0f / 5, bar = 0.8f * slot;
  expect_bar(bars[0], 2 + (slot - bar) / 2, 2, bar, 8, blue);
  expect_bar(bars[1], 2 + slot + (slot - bar) / 2, 10, bar, 8, red);  // below the middle line
  expect_bar(bars[2], 2 + 3 * slot + (slot - bar) / 2, 2, bar, 8, blue);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
