// Trendlines on a plot: sampling range and projections, line style, cutting at the plot's edges,
// and the equation and R² rows.
#include "chart/trendlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorvane::render {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Checks how trendlines are fitted, sampled, cut and drawn on a plot, and how their label rows are
// placed. draw runs draw_trendlines in a fresh context through two fixed mappings: to_frac turns
// data into fractions of the plot, and to_box turns those into points. The tests compare the
// resulting polylines with coordinates worked out by hand. Equation and R² texts are collected in
// a separate list, which draw_trend_labels takes as its rows.
const TestMeasure measure;

// x 0..20 and y 0..40 across a 100 × 100 plot.
const ToFrac to_frac = [](double x, double y) { return std::pair{x / 20, y / 40}; };
// Fractions count up from the bottom while box points count down from the top, hence the 100
// minus. The data point (10, 20) lands at (50, 50), and y = 40 lands on the top edge at 0.
const ToBox to_box = [](double fx, double fy) { return Point{float(fx * 100), float(100 - fy * 100)}; };

std::vector<XY> line_points(int n) {
  std::vector<XY> pts;
  for (int x = 1; x <= n; ++x) pts.push_back({double(x), 2.0 * x + 1});
  return pts;
}

// Width and dash are left at their defaults, which the tests below see as 1.5 and dashed.
TrendlineData linear(double forward = 0, double backward = 0) {
  TrendlineData t;
  t.kind = TrendlineKind::Linear{};
  t.forward = forward;
  t.backward = backward;
  t.color = Rgba::hex(0xAA0000);
  return t;
}

// std::get throws if anything but a polyline was drawn, so each use also checks that no other
// shape appears. Texts go to a local list when the caller does not ask for them.
std::vector<Prim::Polyline> draw(std::vector<TrendlineData> lines, std::vector<XY> pts,
                                 std::vector<std::string>* texts = nullptr) {
  Ctx ctx(measure);
  std::vector<std::string> collected;
  draw_trendlines(ctx, lines, pts, to_frac, to_box, texts ? *texts : collected);
  std::vector<Prim::Polyline> out;
  for (const Prim& p : ctx.prims) out.push_back(std::get<Prim::Polyline>(p.variant()));
  return out;
}

TEST(ChartTrendlines, SampledOverTheProjectedRange) {
  // The points span x 1 to 10, so the projections stretch the line from 0.5 to 12, walked in 200
  // equal steps with a point at both ends.
  const auto l = draw({linear(2, 0.5)}, line_points(10));
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].points.size(), 201u);
  EXPECT_FLOAT_EQ(l[0].points.front().x, 0.5f / 20 * 100);
  EXPECT_FLOAT_EQ(l[0].points.back().x, 12.0f / 20 * 100);
  EXPECT_TRUE(l[0].dashed);
  EXPECT_EQ(l[0].color, Rgba::hex(0xAA0000));
  // A negative, NaN or zero projection adds nothing, and the line ends at its last point, x = 10.
  for (double f : {-3.0, std::numeric_limits<double>::quiet_NaN(), 0.0}) {
    const auto n = draw({linear(f)}, line_points(10));
    EXPECT_FLOAT_EQ(n.at(0).points.back().x, 10.0f / 20 * 100) << f;
  }
  // Large projections are held to 1e9, but an infinite one counts as none and is not held to that
  // limit.
  EXPECT_EQ(projection(5e9), 1e9);
  EXPECT_EQ(projection(INFINITY), 0);
}

TEST(ChartTrendlines, LineStyle) {
  TrendlineData thin = linear(), thick = linear(), solid = linear();
  thin.width = 0.1f;
  thick.width = 20;
  solid.dash = false;
  const auto l = draw({thin, thick, linear(), solid}, line_points(5));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].width, 0.25f);
  EXPECT_EQ(l[1].width, 12);
  EXPECT_EQ(l[2].width, 1.5f);
  EXPECT_FALSE(l[3].dashed);
  // Of seventeen lines only the first sixteen are drawn.
  EXPECT_EQ(draw(std::vector<TrendlineData>(17, linear()), line_points(5)).size(), 16u);
  EXPECT_TRUE(draw({linear()}, {}).empty());
  EXPECT_TRUE(draw({linear()}, {{1, 1}}).empty());  // no fit, nothing drawn
}

TEST(ChartTrendlines, CutAtTheEdges) {
  // y = 50 − (x − 10)² / 2 on x 2..18 leaves through the top (y 40) and comes back.
  TrendlineData quad;
  quad.kind = TrendlineKind::Polynomial{2};
  std::vector<XY> pts;
  // The curve meets y = 40 where (x - 10)² = 20, at about x 5.53 and 14.47. Those crossings fall
  // between samples, so the cut ends have to be worked out to land on the edge. At x = 2 the curve
  // is at 50 - 32 = 18, inside the plot.
  for (int x = 2; x <= 18; ++x) pts.push_back({double(x), 50 - (x - 10.0) * (x - 10.0) / 2});
  const auto l = draw({quad}, pts);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_NEAR(l[0].points.back().y, 0, 1e-4);   // ends exactly on the top edge
  EXPECT_NEAR(l[1].points.front().y, 0, 1e-4);  // and starts there again
  EXPECT_NEAR(l[0].points.front().y, 100 - 18 / 40.0 * 100, 1e-3);  // starts inside at x = 2

  TrendlineData log;
  log.kind = TrendlineKind::Logarithmic{};
  // This stretches the range back to x = -4, where the logarithm has no value. Samples there are
  // skipped without losing the rest of the line.
  log.backward = 5;
  std::vector<XY> lp;
  for (int x = 1; x <= 10; ++x) lp.push_back({double(x), 10 + 3 * std::log(double(x))});
  const auto g = draw({log}, lp);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_GT(g[0].points.front().x, 0);  // from the first sample above x = 0
  EXPECT_LT(g[0].points.front().x, 100 * 0.06f);
}

TEST(ChartTrendlines, MovingAverages) {
  TrendlineData ma;
  ma.kind = TrendlineKind::MovingAverage{3};
  ma.display_equation = true;
  std::vector<std::string> texts;
  // The first average is (4 + 8 + 12) / 3 = 8 at x = 3, which maps to (15, 80).
  const auto l = draw({ma}, {{1, 4}, {2, 8}, {3, 12}, {4, 16}, {5, 20}}, &texts);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].points, (std::vector<Point>{{15, 80}, {20, 70}, {25, 60}}));
  EXPECT_TRUE(texts.empty());  // averages show no equation
}

TEST(ChartTrendlines, LabelTexts) {
  TrendlineData both = linear(), r2 = linear();
  both.display_equation = both.display_r_squared = true;
  r2.display_r_squared = true;
  std::vector<std::string> texts;
  draw({both, r2}, line_points(4), &texts);
  // Rows follow the order of the lines, and within a line the equation comes before R².
  EXPECT_EQ(texts, (std::vector<std::string>{"y = 2x + 1", "R² = 1", "R² = 1"}));

  Ctx ctx(measure);
  const std::vector<std::string> rows = {"first", "second", "third", "fourth"};
  draw_trend_labels(ctx, Box{10, 20, 100, 40}, rows);
  ASSERT_EQ(ctx.prims.size(), 3u);  // tops at 24, 35.7 and 47.4; a fourth row would pass the bottom
  const auto& last = std::get<Prim::Text>(ctx.prims[2].variant());
  EXPECT_FLOAT_EQ(last.y, 20 + 4 + 2 * 11.7f);
  // Rows are set against the right edge: 10 + 100 less a margin of 4 is 106, where the text ends.
  EXPECT_EQ(last.x, 106);
  EXPECT_EQ(last.anchor, Anchor::End);
  EXPECT_EQ(last.baseline, Baseline::Top);
  // In a box 30 wide the equation does not fit, so it is shortened and closed with an ellipsis.
  Ctx narrow(measure);
  draw_trend_labels(narrow, Box{0, 0, 30, 40}, std::vector<std::string>{"y = 12345x + 6"});
  EXPECT_EQ(std::get<Prim::Text>(narrow.prims.at(0).variant()).text, "y =…");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::render
