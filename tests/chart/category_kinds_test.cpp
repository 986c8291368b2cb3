// Category, ring, radar, funnel and treemap charts: the geometry and caps their goldens do not
// show at a glance.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "chart/render.h"

namespace quorvane::render {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const TestMeasure measure;

template <class P>
std::vector<P> all(const PrimList& l) {
  std::vector<P> out;
  for (const Prim& p : l)
    if (const auto* x = std::get_if<P>(&p.variant())) out.push_back(*x);
  return out;
}

SeriesData series(NumList values, ChartKind kind = ChartKind::ColumnClustered, std::string name = "") {
  SeriesData s;
  s.values = std::move(values);
  s.kind = kind;
  s.name = std::move(name);
  s.color = Rgba::hex(0x156082);
  return s;
}

PrimList draw(ChartKind kind, std::vector<SeriesData> s, std::vector<std::string> cats = {}, bool labels = false,
              float w = 480, float h = 288) {
  Chart c;
  c.kind = kind;
  c.legend = LegendPos::None;
  c.data_labels = labels;
  return render(c, ChartData{std::move(cats), std::move(s)}, w, h, measure);
}

// The bars of a series colour, in drawing order.
std::vector<Prim::Rect> bars(const PrimList& l, Rgba color) {
  std::vector<Prim::Rect> out;
  for (const auto& r : all<Prim::Rect>(l))
    if (r.fill == color && !r.stroke) out.push_back(r);
  return out;
}

TEST(ChartCategoryKinds, PieOfMixedSigns) {
  const PrimList l = draw(ChartKind::Pie, {series({1, -1, 2})});
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(std::get<Prim::Rect>(l[0].variant()),
            (Prim::Rect{0, 0, 480, 288, 0, Rgba::hex(0xFFFFFF), Stroke{Rgba::hex(0xD9D9D9), 1}}));
  const float pi = std::numbers::pi_v<float>;
  // From twelve o'clock, clockwise: in the wedge's measure from π/2 downwards.
  const float ends[][2] = {{pi / 2, 0}, {0, -pi / 2}, {-pi / 2, -3 * pi / 2}};
  const Rgba fills[] = {Rgba::hex(0x156082), Rgba::hex(0xE97132), Rgba::hex(0x196B24)};
  const auto wedges = all<Prim::Wedge>(l);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(wedges[i].cx, 240);
    EXPECT_FLOAT_EQ(wedges[i].cy, 144);
    EXPECT_FLOAT_EQ(wedges[i].r, 123.28f);
    EXPECT_EQ(wedges[i].inner, 0);
    EXPECT_NEAR(wedges[i].start, ends[i][0], 1e-5);
    EXPECT_NEAR(wedges[i].end, ends[i][1], 1e-5);
    EXPECT_EQ(wedges[i].fill, fills[i]);
    EXPECT_EQ(wedges[i].stroke, (Stroke{Rgba::hex(0xFFFFFF), 1.5f}));
  }
  const auto labelled = all<Prim::Text>(draw(ChartKind::Pie, {series({1, -1, 2})}, {}, true));
  ASSERT_EQ(labelled.size(), 3u);
  EXPECT_EQ(labelled[1].text, "-1");
  // The first slice, a quarter, is the one between twelve and three o'clock, its label with it;
  // the second sits below it on the right, the half on the left.
  EXPECT_GT(labelled[0].x, 240);
  EXPECT_LT(labelled[0].y, 144);
  EXPECT_GT(labelled[1].x, 240);
  EXPECT_GT(labelled[1].y, 144);
  EXPECT_LT(labelled[2].x, 240);
  NumList many(250, 1.0);
  EXPECT_TRUE(all<Prim::Text>(draw(ChartKind::Pie, {series(many)}, {}, true)).empty());
  EXPECT_EQ(draw(ChartKind::Pie, {series({missing_num, 0})}).size(), 1u);
}

TEST(ChartCategoryKinds, RingLabels) {
  // A doughnut's hole is half its radius and its labels sit midway across the ring.
  const PrimList d = draw(ChartKind::Doughnut, {series({1, 1})}, {}, true);
  const auto w = all<Prim::Wedge>(d);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_FLOAT_EQ(w[0].inner, w[0].r / 2);
  const auto t = all<Prim::Text>(d);
  ASSERT_EQ(t.size(), 2u);
  // The first half runs from twelve o'clock to six on the right: its label at three o'clock.
  EXPECT_NEAR(t[0].x - 240, 0.75f * w[0].r, 1e-3);
  EXPECT_NEAR(t[0].y, 144, 1e-3);
  // A sunburst of 150 values labels with category texts without data labels, where they fit.
  std::vector<std::string> cats;
  NumList vals;
  for (int i = 0; i < 150; ++i) {
    cats.push_back("c" + std::to_string(i));
    vals.push_back(i == 0 ? 500 : 1);
  }
  const auto s = all<Prim::Text>(draw(ChartKind::Sunburst, {series(vals)}, cats));
  ASSERT_EQ(s.size(), 1u);  // only the large slice has room
  EXPECT_EQ(s[0].text, "c0");
}

TEST(ChartCategoryKinds, ClusterSlots) {
  // Three series of two categories: clustered, each bar is band / 4.5 with 0.75 of a bar free on
  // each side of the cluster; stacked, one bar of band / 2.5.
  struct Case {
    ChartKind kind;
    float bar;        // bar width over band
    std::size_t last;  // index (among the bars) of the last series' first bar
  };
  const Case cases[] = {{ChartKind::ColumnClustered, 1 / 4.5f, 4}, {ChartKind::ColumnStacked, 1 / 2.5f, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    const auto all_bars = all<Prim::Rect>(draw(c.kind, {series({1, 2}), series({2, 3}), series({3, 1})}, {"a", "b"}));
    ASSERT_EQ(all_bars.size(), 7u);  // background and six bars
    const Prim::Rect &first = all_bars[1], &second = all_bars[2], &last = all_bars[1 + c.last];
    const float band = second.x - first.x;  // series 0 in categories a and b
    EXPECT_NEAR(first.w, c.bar * band, 1e-3);
    const float centre = (first.x + last.x + last.w) / 2;
    EXPECT_NEAR(first.x - (centre - band / 2), 0.75f * c.bar * band, 1e-3);
  }
}

TEST(ChartCategoryKinds, DataLabelsUpTo200Categories) {
  for (std::size_t n : {200u, 201u}) {
    SCOPED_TRACE(n);
    const PrimList l = draw(ChartKind::ColumnClustered, {series(NumList(n, 1.0))}, {}, true, 4000, 300);
    std::size_t labels = 0;
    for (const auto& t : all<Prim::Text>(l)) labels += t.text == "1" && t.baseline == Baseline::Bottom;
    EXPECT_EQ(labels, n == 200 ? 200u : 0u);
  }
}

TEST(ChartCategoryKinds, ForwardProjectionAddsSlots) {
  SeriesData s = series({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  s.trendlines.resize(1);
  s.trendlines[0].forward = 2.4;
  const PrimList l = draw(ChartKind::ColumnClustered, {s});
  const auto b = bars(l, s.color);
  ASSERT_EQ(b.size(), 10u);
  const float band = b[1].x - b[0].x;
  EXPECT_NEAR(band * 13, 441, 1e-2);  // 13 slots across the plot, the last three empty
  std::size_t category_texts = 0;
  for (const auto& t : all<Prim::Text>(l)) category_texts += t.baseline == Baseline::Top && t.anchor == Anchor::Middle;
  EXPECT_EQ(category_texts, 10u);
}

TEST(ChartCategoryKinds, KindsAndAxes) {
  // A line chart draws every series as a line, whatever its own kind says.
  const PrimList line = draw(ChartKind::Line, {series({1, 2}, ChartKind::ColumnClustered)}, {"a", "b"});
  EXPECT_TRUE(bars(line, Rgba::hex(0x156082)).empty());
  std::size_t thick = 0;
  for (const auto& p : all<Prim::Polyline>(line)) thick += p.width == 2.25f;
  EXPECT_EQ(thick, 1u);
  // Every series flagged secondary: one value axis, on the left.
  SeriesData a = series({1, 2}), b = series({10, 20}, ChartKind::Line);
  a.secondary = b.secondary = true;
  for (const auto& t : all<Prim::Text>(draw(ChartKind::Combo, {a, b}, {"a", "b"})))
    EXPECT_NE(t.anchor, Anchor::Start) << t.text;  // no secondary tick texts
  b.secondary = false;
  std::size_t right = 0;
  for (const auto& t : all<Prim::Text>(draw(ChartKind::Combo, {a, b}, {"a", "b"}))) right += t.anchor == Anchor::Start;
  EXPECT_GT(right, 0u);
  // Bar charts never get one.
  a.kind = ChartKind::BarClustered;
  for (const auto& t : all<Prim::Text>(draw(ChartKind::BarClustered, {a, series({1, 2})}, {"a", "b"})))
    EXPECT_NE(t.anchor, Anchor::Start) << t.text;
}

TEST(ChartCategoryKinds, LineMarkersNeedRoom) {
  const auto few = all<Prim::Circle>(draw(ChartKind::LineMarkers, {series({1, missing_num, 2, missing_num, 3})}));
  EXPECT_EQ(few.size(), 3u);  // also on the lone point between gaps
  const auto crowded = all<Prim::Circle>(draw(ChartKind::LineMarkers, {series(NumList(200, 1.0))}));
  EXPECT_TRUE(crowded.empty());  // bands under 3 points
}

TEST(ChartCategoryKinds, Radar) {
  // Four spokes: spoke 0 points up, spoke 1 right.
  const PrimList four = draw(ChartKind::Radar, {series({4, 4, missing_num, 4})}, {"N", "E", "S", "W"});
  const auto spokes = all<Prim::Polyline>(four);
  std::vector<Prim::Polyline> rays;
  for (const auto& p : spokes)
    if (p.points.size() == 2) rays.push_back(p);
  ASSERT_EQ(rays.size(), 4u);
  EXPECT_NEAR(rays[0].points[1].x, rays[0].points[0].x, 1e-3);
  EXPECT_LT(rays[0].points[1].y, rays[0].points[0].y);
  EXPECT_NEAR(rays[1].points[1].y, rays[1].points[0].y, 1e-3);
  EXPECT_GT(rays[1].points[1].x, rays[1].points[0].x);
  // The missing value stands at the scale minimum: the centre.
  const auto shape = spokes.back();
  ASSERT_EQ(shape.points.size(), 5u);
  EXPECT_NEAR(shape.points[2].x, rays[0].points[0].x, 1e-3);
  EXPECT_NEAR(shape.points[2].y, rays[0].points[0].y, 1e-3);

  // Two spokes: the rings are circles of 48 segments.
  std::size_t circles = 0;
  for (const auto& p : all<Prim::Polyline>(draw(ChartKind::Radar, {series({2, 5})}, {"a", "b"})))
    circles += p.points.size() == 49;
  EXPECT_GT(circles, 0u);

  // 200 spokes: every third is drawn and labelled.
  std::vector<std::string> cats;
  for (int i = 0; i < 200; ++i) cats.push_back("s" + std::to_string(i));
  const PrimList many = draw(ChartKind::Radar, {series(NumList(200, 1.0))}, cats, false, 800, 800);
  std::size_t rays200 = 0;
  for (const auto& p : all<Prim::Polyline>(many)) rays200 += p.points.size() == 2;
  EXPECT_EQ(rays200, 67u);
  std::size_t spoke_texts = 0;
  for (const auto& t : all<Prim::Text>(many)) spoke_texts += t.text.starts_with("s");
  EXPECT_EQ(spoke_texts, 67u);
}

TEST(ChartCategoryKinds, Funnel) {
  const PrimList l = draw(ChartKind::Funnel, {series({100, -50})}, {"a", "b"});
  const auto b = bars(l, Rgba::hex(0x156082));
  ASSERT_EQ(b.size(), 2u);
  EXPECT_NEAR(b[1].w, b[0].w / 2, 1e-3);  // the absolute value
  std::vector<std::string> t;
  for (const auto& x : all<Prim::Text>(l)) t.push_back(x.text);
  EXPECT_EQ(t, (std::vector<std::string>{"100", "a", "-50", "b"}));
  // Rows thinner than 8.1 points get no texts.
  EXPECT_TRUE(all<Prim::Text>(draw(ChartKind::Funnel, {series(NumList(40, 1.0))})).empty());
}

TEST(ChartCategoryKinds, Treemap) {
  const auto one = all<Prim::Rect>(draw(ChartKind::Treemap, {series({5})}));
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[1].x, 10);  // the whole working area
  EXPECT_EQ(one[1].y, 10);
  EXPECT_EQ(one[1].w, 460);
  EXPECT_EQ(one[1].h, 268);
  const auto twins = all<Prim::Rect>(draw(ChartKind::Treemap, {series({6, 0, -2, 6})}, {"a", "b", "c", "d"}));
  ASSERT_EQ(twins.size(), 3u);  // no tiles for 0 and −2
  EXPECT_EQ(twins[1].fill, Rgba::hex(0x156082));  // index 0 first
  EXPECT_EQ(twins[2].fill, Rgba::hex(0x0F9ED5));  // then index 3
  EXPECT_LT(twins[1].x, twins[2].x);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::render
