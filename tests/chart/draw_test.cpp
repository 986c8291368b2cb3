// Series drawing: category labels, value-axis labels, decimation, runs with gaps and smoothing,
// markers, text fitting and data cleaning.
#include "chart/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/text.h"

namespace quorvane::render {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const Rgba blue = Rgba::hex(0x156082);
const TestMeasure measure;

// Widths that differ by character, so shortening is not a matter of counting.
class UnevenMeasure final : public Measure {
 public:
  float text_width(std::string_view text, float size, Font) const override {
    float w = 0;
    // Widths are summed over bytes. At size 9 an "a" (97 % 7 + 1 = 7) is 6.3 wide and the three
    // bytes of "…" make 10.8. The + 1 keeps each byte wider than zero, so a longer prefix is
    // wider, which a bisection over lengths depends on.
    for (unsigned char c : text) w += float(c % 7 + 1) * size * 0.1f;
    return w;
  }
};

TEST(ChartDraw, CategoryLabels) {
  const std::vector<std::string> cats = {"a", "", "c"};
  // Without categories the label is the position counted from 1, as it is for an index past the
  // end. An entry that exists but is empty stays empty.
  EXPECT_EQ(cat_label({}, 0), "1");
  EXPECT_EQ(cat_label(cats, 1), "");
  EXPECT_EQ(cat_label(cats, 7), "8");
}

TEST(ChartDraw, ValueAxisLabels) {
  const ValAxis axis{Scale{0, 1, 0.2}, Fmt("General")};
  const std::vector<double> ticks = axis.scale.ticks();
  const auto labels = axis.labels(ticks);
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_EQ(labels[0].second, "0");
  EXPECT_EQ(labels[5].second, "1.0");
  // In doubles 3 · 0.2 is 0.6000000000000001, so a label written from the raw product would show
  // the error.
  EXPECT_EQ(labels[3].second, "0.6");
}

TEST(ChartDraw, Decimation) {
  std::vector<Point> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({float(i), float(i % 3)});
  EXPECT_EQ(decimate(ten, 10), ten);

  // One whole-unit column: first, lowest, highest and last, in input order.
  const std::vector<Point> column = {{3.0f, 5}, {3.1f, 9}, {3.2f, 1}, {3.3f, 4}, {3.5f, 9}, {3.9f, 6}};
  // The six x values share the whole unit 3. The limit of 2 starts the thinning but does not cap
  // it, as four points come out. Of the two highest, at 3.1 and 3.5, the earlier stays.
  EXPECT_EQ(decimate(column, 2), (std::vector<Point>{{3.0f, 5}, {3.1f, 9}, {3.2f, 1}, {3.9f, 6}}));
  const std::vector<Point> first_is_low = {{3.0f, 1}, {3.2f, 9}, {3.4f, 5}};
  EXPECT_EQ(decimate(first_is_low, 2), first_is_low);  // no point twice

  std::vector<Point> wide;
  // Each point has a whole unit to itself, so thinning by column would drop nothing and a stride
  // must do it. Multiples of 26 up to 99,996 give 3,847 points, and index 99,999 makes 3,848.
  for (int i = 0; i < 100'000; ++i) wide.push_back({float(i), float(i % 17)});
  const std::vector<Point> thin = decimate(wide, 2'000);
  ASSERT_EQ(thin.size(), 100'000u / 26 + 2);  // every 26th, then the last
  EXPECT_EQ(thin[1], wide[26]);
  EXPECT_EQ(thin.back(), wide.back());
}

TEST(ChartDraw, RunsBreakAtGaps) {
  Ctx ctx(measure);
  draw_runs(ctx, {Point{0, 0}, std::nullopt, Point{2, 2}, Point{3, 1}}, blue, 2, std::nullopt);
  // The point before the gap is a run of one, which leaves no primitive.
  ASSERT_EQ(ctx.prims.size(), 1u);
  EXPECT_EQ(std::get<Prim::Polyline>(ctx.prims[0].variant()), (Prim::Polyline{{{2, 2}, {3, 1}}, blue, 2, false}));
}

TEST(ChartDraw, SmoothedRuns) {
  const Box clip{0, 0, 100, 100};
  Ctx two(measure);
  draw_runs(two, {Point{10, 10}, Point{20, 20}}, blue, 2, clip);
  EXPECT_EQ(std::get<Prim::Polyline>(two.prims.at(0).variant()).points.size(), 2u);

  Ctx three(measure);
  draw_runs(three, {Point{10, 90}, Point{50, 0}, Point{90, 90}}, blue, 2, clip);
  const auto& curve = std::get<Prim::Polyline>(three.prims.at(0).variant()).points;
  // Two segments of 100 steps plus the starting point make 201, so index 100 falls on the middle
  // data point, through which the curve must pass.
  ASSERT_EQ(curve.size(), 2u * 100 + 1);
  EXPECT_EQ(curve.front(), (Point{10, 90}));
  EXPECT_EQ(curve[100], (Point{50, 0}));
  EXPECT_EQ(curve.back(), (Point{90, 90}));
  for (Point p : curve) EXPECT_GE(p.y, 0);  // the overshoot above the peak is held inside

  OptPoints many;
  for (int i = 0; i < 3000; ++i) many.push_back(Point{float(i) * 0.03f, float(i % 50)});
  Ctx long_run(measure);
  draw_runs(long_run, many, blue, 2, clip);
  // At 100 steps a segment, 2,999 segments would give 299,901 points, so a long run has to come
  // out far coarser.
  EXPECT_LE(std::get<Prim::Polyline>(long_run.prims.at(0).variant()).points.size(), 4'001u);
}

TEST(ChartDraw, MarkersOnePerCell) {
  Ctx ctx(measure);
  draw_markers(ctx, {Point{10.2f, 10.2f}, Point{11.5f, 11.9f}, std::nullopt, Point{12.1f, 10}}, blue);
  // The first two points share a cell two units wide, from 10 to 12, so the second gets no marker;
  // 12.1 falls in the next cell.
  ASSERT_EQ(ctx.prims.size(), 2u);
  EXPECT_EQ(std::get<Prim::Circle>(ctx.prims[0].variant()),
            (Prim::Circle{10.2f, 10.2f, 3.5f, blue, Stroke{Rgba::hex(0xFFFFFF), 0.75f}}));
  OptPoints grid;
  for (int i = 0; i < 6000; ++i) grid.push_back(Point{float(i % 100) * 2, float(i / 100) * 2});
  Ctx full(measure);
  draw_markers(full, grid, blue);
  EXPECT_EQ(full.prims.size(), 5'000u);
}

TEST(ChartDraw, Fitting) {
  Ctx ctx(measure);  // 4.5 points a character at size 9
  EXPECT_EQ(ctx.fit("Seventh", 9, 1), "");
  EXPECT_EQ(ctx.fit("fits  ", 9, 27), "fits  ");
  EXPECT_EQ(ctx.fit("abcdef", 9, 18), "abc…");
  EXPECT_EQ(ctx.fit("abcdef", 9, 8), "");  // "a…" is 9 wide; a lone "…" is never the answer
  const std::string long_text(1000, 'x');
  const std::string cut = ctx.fit(long_text, 9, 4000);
  // By width alone 888 characters would fit, so the 400, with "…" counted, comes from a limit on
  // length.
  EXPECT_EQ(utf8_length(cut), 400u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "…");
  EXPECT_EQ(ctx.fit("ééé", 9, 13.4f), "é…");  // cut between characters, not bytes

  // Bisection finds what trying every length from the longest down finds.
  const UnevenMeasure uneven;
  Ctx u(uneven);
  const std::string text = "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs";
  for (float max = 0; max < 60; max += 0.7f) {
    std::string want;
    if (max >= u.width(text, 9)) {
      want = text;
    } else {
      // The test runs before the decrement, so the body sees k from size − 1 down to 0. The text
      // is ASCII, so any byte count is a valid cut.
      for (std::size_t k = text.size(); k-- > 0;) {
        const std::string t = text.substr(0, k) + "…";
        if (max >= u.width(t, 9)) {
          want = k == 0 ? "" : t;
          break;
        }
      }
    }
    EXPECT_EQ(u.fit(text, 9, max), want) << max;
  }
}

TEST(ChartDraw, Cleaning) {
  SeriesData s;
  s.values = {INFINITY, missing_num, 1e308, -1e308, 2};
  s.x_values = NumList(150'000, 1.0);
  s.trendlines.resize(20);
  const SeriesData c = sanitize(s);
  EXPECT_TRUE(std::isnan(c.values[0]));
  EXPECT_TRUE(std::isnan(c.values[1]));
  EXPECT_EQ(c.values[2], 1e300);
  EXPECT_EQ(c.values[3], -1e300);
  EXPECT_EQ(c.values[4], 2);
  EXPECT_EQ(c.x_values->size(), max_chart_values);
  EXPECT_EQ(c.trendlines.size(), max_series_trendlines);
  EXPECT_FALSE(c.bubble_sizes);

  ChartData d;
  d.series.resize(300, s);
  d.series[1].values = {1, 2};
  d.categories.resize(150'000, "c");
  const CleanData clean(d);
  EXPECT_EQ(clean.series.size(), max_chart_series);
  EXPECT_EQ(clean.categories.size(), max_categories);
  // Equal data pointers mean that the cleaned series refers to the storage of `d`, so `d` must
  // outlive `clean` and keep its values unchanged.
  EXPECT_EQ(clean.series[1].values.data(), d.series[1].values.data());  // clean already: read in place
  // The comparison starts at index 2 because the first two entries are NaN, which is not equal to
  // itself.
  EXPECT_EQ(std::vector<double>(clean.series[0].values.begin() + 2, clean.series[0].values.end()),
            (std::vector<double>{1e300, -1e300, 2}));
  EXPECT_EQ(clean.series[0].trendlines.size(), max_series_trendlines);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::render
