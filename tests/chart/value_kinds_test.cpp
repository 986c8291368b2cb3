// Scatter, bubble, stock, waterfall, histogram and box-and-whisker charts: the rules their goldens
// do not show at a glance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chart/kinds.h"

namespace quorvane::render {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const TestMeasure measure;
const Rgba ink = Rgba::hex(0x404040);

template <class P>
std::vector<P> all(const PrimList& l) {
  std::vector<P> out;
  for (const Prim& p : l)
    if (const auto* x = std::get_if<P>(&p.variant())) out.push_back(*x);
  return out;
}

SeriesData series(NumList values, std::optional<NumList> x = std::nullopt, ChartKind kind = ChartKind::Scatter) {
  SeriesData s;
  s.values = std::move(values);
  s.x_values = std::move(x);
  s.kind = kind;
  s.color = Rgba::hex(0x156082);
  return s;
}

PrimList draw(ChartKind kind, std::vector<SeriesData> s, std::vector<std::string> cats = {}, bool labels = false) {
  Chart c;
  c.kind = kind;
  c.legend = LegendPos::None;
  c.data_labels = labels;
  return render(c, ChartData{std::move(cats), std::move(s)}, 480, 288, measure);
}

// The texts under the plot (x tick or category labels), left to right.
std::vector<std::string> bottom_texts(const PrimList& l) {
  std::vector<std::string> out;
  for (const auto& t : all<Prim::Text>(l))
    if (t.anchor == Anchor::Middle && t.baseline == Baseline::Top && t.size == 9) out.push_back(t.text);
  return out;
}

std::vector<Prim::Circle> markers(const PrimList& l) {
  std::vector<Prim::Circle> out;
  for (const auto& c : all<Prim::Circle>(l))
    if (c.r == 3.5f) out.push_back(c);
  return out;
}

TEST(ChartValueKinds, ScatterPoints) {
  // Without x values the points stand at x = 1, 2, 3; the x axis runs 0 to 3.5 by 0.5.
  const auto plain = markers(draw(ChartKind::Scatter, {series({5, 6, 7})}));
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_NEAR(plain[1].cx - plain[0].cx, plain[2].cx - plain[1].cx, 1e-3);
  EXPECT_EQ(bottom_texts(draw(ChartKind::Scatter, {series({5, 6, 7})})).back(), "3.5");
  // Points past a shorter x list are dropped.
  EXPECT_EQ(markers(draw(ChartKind::Scatter, {series({5, 6, 7, 8}, NumList{1, 2})})).size(), 2u);
  // ScatterLines: markers up to 500 values, present or not.
  NumList five_hundred(500, missing_num), five_hundred_one(501, missing_num);
  for (std::size_t i = 0; i < 10; ++i) five_hundred[i] = five_hundred_one[i] = double(i % 3);
  EXPECT_EQ(markers(draw(ChartKind::ScatterLines, {series(five_hundred)})).size(), 10u);
  EXPECT_TRUE(markers(draw(ChartKind::ScatterLines, {series(five_hundred_one)})).empty());
  // In a scatter chart a series of its own kind ScatterLines is drawn with lines.
  std::size_t lines = 0;
  for (const auto& p : all<Prim::Polyline>(draw(ChartKind::Scatter, {series({1, 3, 2}, std::nullopt, ChartKind::ScatterLines)})))
    lines += p.width == 2;
  EXPECT_EQ(lines, 1u);
}

TEST(ChartValueKinds, ProjectionWidensOnlyX) {
  NumList y;
  for (int i = 1; i <= 10; ++i) y.push_back(i * 2.0);
  SeriesData s = series(y);
  EXPECT_EQ(bottom_texts(draw(ChartKind::Scatter, {s})).back(), "12");
  s.trendlines.resize(1);
  s.trendlines[0].forward = 5;
  const PrimList l = draw(ChartKind::Scatter, {s});
  EXPECT_EQ(bottom_texts(l).back(), "16");  // x reaches 15 before the scale is chosen
  std::string top;
  for (const auto& t : all<Prim::Text>(l))
    if (t.anchor == Anchor::End) top = t.text;
  EXPECT_EQ(top, "25");  // y still 0 to 25 for values up to 20
}

TEST(ChartValueKinds, Bubbles) {
  // Without sizes every bubble is 0.12 of the plot's shorter side.
  const auto plain = all<Prim::Circle>(draw(ChartKind::Bubble, {series({1, 2}, NumList{1, 2})}));
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_NEAR(plain[0].r, 0.12f * 245.1f, 1e-3);  // the plot is 245.1 high: 268 less the frame's 22.9
  SeriesData sized = series({1, 2, 3, 4, 5}, NumList{1, 2, 3, 4, 5});
  sized.bubble_sizes = NumList{4, 1, 0, -1, missing_num};
  const auto b = all<Prim::Circle>(draw(ChartKind::Bubble, {sized}));
  ASSERT_EQ(b.size(), 2u);
  EXPECT_NEAR(b[0].r, 2 * b[1].r, 1e-3);
  EXPECT_EQ(b[0].fill, (Rgba{0x15, 0x60, 0x82, 192}));
  NumList many(6000, 1.0);
  EXPECT_EQ(all<Prim::Circle>(draw(ChartKind::Bubble, {series(many)})).size(), 5000u);
}

TEST(ChartValueKinds, StockRoles) {
  const std::vector<std::string> days = {"d1", "d2"};
  const SeriesData a = series({10, 12}), b = series({14, 15}), c = series({9, 11}), d = series({12, 12});
  auto count = [](const PrimList& l) {
    std::size_t dots = 0, ticks = 0, ranges = 0, boxes = 0;
    for (const auto& p : all<Prim::Circle>(l)) dots += p.fill == ink;
    for (const auto& p : all<Prim::Polyline>(l)) (p.points[0].x == p.points[1].x ? ranges : ticks) += p.color == ink;
    for (const auto& r : all<Prim::Rect>(l)) boxes += r.stroke && r.stroke->color == ink;
    return std::vector<std::size_t>{dots, ticks, ranges, boxes};
  };
  EXPECT_EQ(count(draw(ChartKind::Stock, {a}, days)), (std::vector<std::size_t>{2, 0, 0, 0}));
  EXPECT_EQ(count(draw(ChartKind::Stock, {b, c}, days)), (std::vector<std::size_t>{0, 0, 2, 0}));
  EXPECT_EQ(count(draw(ChartKind::Stock, {b, c, d}, days)), (std::vector<std::size_t>{0, 2, 2, 0}));
  const PrimList four = draw(ChartKind::Stock, {a, b, c, d}, days);
  EXPECT_EQ(count(four), (std::vector<std::size_t>{0, 0, 2, 2}));
  const auto boxes = all<Prim::Rect>(four);
  EXPECT_EQ(boxes[1].fill, Rgba::hex(0xFFFFFF));  // close 12 over open 10
  EXPECT_EQ(boxes[2].fill, Rgba::hex(0xFFFFFF));  // open equals close
  EXPECT_EQ(boxes[2].h, 0.75f);
}

TEST(ChartValueKinds, WaterfallTotals) {
  auto bars = [](const PrimList& l) {
    std::vector<Prim::Rect> out;
    for (const auto& r : all<Prim::Rect>(l))
      if (!r.stroke && r.w > 8) out.push_back(r);
    return out;
  };
  SeriesData s = series({4, 2, 0});
  // "Grand TOTAL" of 0 shows the running total; of 100, 0 to 100.
  const auto zero = bars(draw(ChartKind::Waterfall, {s}, {"a", "b", "Grand TOTAL"}));
  ASSERT_EQ(zero.size(), 3u);
  EXPECT_NEAR(zero[2].h, zero[0].h + zero[1].h, 1e-3);
  EXPECT_EQ(zero[2].fill, s.color);
  s.values[2] = 100;
  const auto hundred = bars(draw(ChartKind::Waterfall, {s}, {"a", "b", "Grand TOTAL"}));
  ASSERT_EQ(hundred.size(), 3u);
  EXPECT_NEAR(hundred[2].h, hundred[0].h * 25, 1e-2);
  // "Subtotal" in the middle is an ordinary bar; a total is appended.
  const PrimList sub = draw(ChartKind::Waterfall, {series({4, 2, -1})}, {"a", "Subtotal", "b"});
  EXPECT_EQ(bottom_texts(sub), (std::vector<std::string>{"a", "Subtotal", "b", "Total"}));
  EXPECT_EQ(bars(sub)[1].fill, Rgba::hex(0x3E9B5F));
  // Data labels show the changes and the total.
  std::vector<std::string> labels;
  for (const auto& t : all<Prim::Text>(draw(ChartKind::Waterfall, {series({10, 5, -3})}, {"Start", "Up", "Down"}, true)))
    if (t.baseline == Baseline::Bottom) labels.push_back(t.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"10", "5", "-3", "12"}));
}

TEST(ChartValueKinds, HistogramBins) {
  const auto nine = bottom_texts(draw(ChartKind::Histogram, {series({9, 1, 2, 3, 4, 5, 6, 7, 8})}));
  EXPECT_EQ(nine, (std::vector<std::string>{"[1.0, 3.7]", "(3.7, 6.3]", "(6.3, 9.0]"}));
  EXPECT_EQ(bottom_texts(draw(ChartKind::Histogram, {series({3, 3, 3})})), (std::vector<std::string>{"[3.0, 3.0]"}));
  NumList many;
  for (int i = 0; i < 20'000; ++i) many.push_back(i % 1000);
  std::size_t bins = 0;
  for (const auto& r : all<Prim::Rect>(draw(ChartKind::Histogram, {series(many)}))) bins += r.stroke && r.stroke->width == 0.75f;
  EXPECT_EQ(bins, 100u);
  const Fmt general("General");
  EXPECT_EQ(bin_text(0, 3, 1, 4.5, 1.2, general), "[1.0, 2.2]");
  EXPECT_EQ(bin_text(1, 3, 1, 4.5, 1.2, general), "(2.2, 3.4]");
  EXPECT_EQ(bin_text(2, 3, 1, 4.5, 1.2, general), "(3.4, 4.5]");  // the last bin ends at the maximum
  EXPECT_TRUE(draw(ChartKind::Histogram, {series({missing_num})}).size() == 1u);  // no axes either
}

TEST(ChartValueKinds, BoxSummaries) {
  std::vector<double> five = {100, 3, 1, 4, 2};
  const BoxSummary s = box_summary(five);
  EXPECT_EQ(s.q1, 2);
  EXPECT_EQ(s.median, 3);
  EXPECT_EQ(s.q3, 4);
  EXPECT_EQ(s.low_fence, -1);
  EXPECT_EQ(s.high_fence, 7);
  EXPECT_EQ(s.low_end, 1);
  EXPECT_EQ(s.high_end, 4);
  EXPECT_EQ(s.mean, 22);
  // Selection gives what sorting gives, for every count from 1 up.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(-50, 50);
  for (std::size_t m = 1; m < 40; ++m) {
    std::vector<double> v(m);
    for (double& x : v) x = std::floor(dist(rng));
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    auto q = [&](double f) {
      const double p = double(m - 1) * f;
      const std::size_t j = std::size_t(p);
      const double after = j + 1 < m ? sorted[j + 1] : sorted[j];
      return sorted[j] + (after - sorted[j]) * (p - double(j));
    };
    const BoxSummary b = box_summary(v);
    EXPECT_EQ(b.q1, q(0.25)) << m;
    EXPECT_EQ(b.median, q(0.5)) << m;
    EXPECT_EQ(b.q3, q(0.75)) << m;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::render
