// The renderer's entry and furniture: box checks, background, title, legends and axis titles.
#include "chart/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace quorvane::render {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const TestMeasure measure;  // 4.5 points a character at size 9

SeriesData named(std::string name, NumList values, Rgba color = Rgba::hex(0x156082)) {
  SeriesData s;
  s.name = std::move(name);
  s.values = std::move(values);
  s.color = color;
  return s;
}

Chart chart_of(ChartKind kind, LegendPos legend = LegendPos::Right) {
  Chart c;
  c.kind = kind;
  c.legend = legend;
  return c;
}

std::vector<Prim::Text> texts(const PrimList& l) {
  std::vector<Prim::Text> out;
  for (const Prim& p : l)
    if (const auto* t = std::get_if<Prim::Text>(&p.variant())) out.push_back(*t);
  return out;
}

TEST(ChartRender, BoxesThatCannotBeDrawn) {
  const ChartData d{{"a"}, {named("S", {1})}};
  const Chart c = chart_of(ChartKind::ColumnClustered);
  // The sizes fail by being under one unit, not a number, too large and infinite. The list must be
  // wholly empty, without even a background.
  for (auto [w, h] : {std::pair{0.5f, 100.0f}, {100.0f, std::numeric_limits<float>::quiet_NaN()}, {100.0f, 2e7f},
                      {INFINITY, 100.0f}})
    EXPECT_TRUE(render(c, d, w, h, measure).empty()) << w << " " << h;
}

TEST(ChartRender, BackgroundAndNothingElseWithoutSeries) {
  const PrimList l = render(chart_of(ChartKind::ColumnClustered, LegendPos::Right), ChartData{{"a", "b"}, {}}, 480, 288,
                            measure);
  // Two categories and a legend position are given, yet without series neither axis labels nor a
  // legend may appear.
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(std::get<Prim::Rect>(l[0].variant()),
            (Prim::Rect{0, 0, 480, 288, 0, Rgba::hex(0xFFFFFF), Stroke{Rgba::hex(0xD9D9D9), 1}}));
  Chart titled = chart_of(ChartKind::Pie);
  titled.title = "  Sales 2024 ";
  const PrimList t = render(titled, ChartData{}, 480, 288, measure);
  ASSERT_EQ(t.size(), 2u);
  // 0.12 of the height is 34.56, held to 14; centred at the top margin (10).
  EXPECT_EQ(std::get<Prim::Text>(t[1].variant()),
            (Prim::Text{"Sales 2024", 240, 10, 14, Rgba::hex(0x595959), 0, false, Anchor::Middle, Baseline::Top}));
}

TEST(ChartRender, TitleStep) {
  const ChartData one{{}, {named("Sales", {1})}};
  const ChartData two{{}, {named("Sales", {1}), named("Costs", {1})}};
  struct Case {
    const char* what;
    // Unset and blank differ: with no title the name of a single series steps in, while a title of
    // blanks suppresses it.
    std::optional<std::string> title;
    const ChartData* data;
    std::string want;  // "" for no title
  };
  const Case cases[] = {
      {"the single series names the chart", std::nullopt, &one, "Sales"},
      {"two series: no title", std::nullopt, &two, ""},
      {"blanks: no title", std::string("   "), &one, ""},
      {"own title", std::string("Q"), &two, "Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chart chart = chart_of(ChartKind::Line);
    chart.title = c.title;
    const CleanData clean(*c.data);
    Ctx ctx(measure);
    Box area{10, 10, 460, 268};
    // The title is sized from the chart's height of 100, not from the area's 268. It takes 12 ·
    // 1.3 + 4 = 19.6 off the top, leaving y at 29.6 and a height of 248.4.
    title_step(ctx, chart, clean, 480, 100, 10, area);
    if (c.want.empty()) {
      EXPECT_TRUE(ctx.prims.empty());
      EXPECT_EQ(area.h, 268);  // the plot keeps the full height
    } else {
      ASSERT_EQ(ctx.prims.size(), 1u);
      EXPECT_EQ(std::get<Prim::Text>(ctx.prims[0].variant()).text, c.want);
      EXPECT_FLOAT_EQ(area.y, 10 + 12 * 1.3f + 4);  // size 0.12 · 100
      EXPECT_FLOAT_EQ(area.h, 268 - (12 * 1.3f + 4));
    }
  }
}

TEST(ChartRender, LegendEntries) {
  // The first series has three values but there are two categories, so the third pie entry falls
  // back to its position, "3".
  ChartData d{{"x", "y"}, {named("Amt", {10, 5, -3}, Rgba::hex(0x112233)), named("B", {1})}};
  d.series[0].trendlines.resize(2);
  d.series[0].trendlines[0].color = Rgba::hex(0xAA0000);
  d.series[0].trendlines[1].name = "Mine";
  d.series[0].trendlines[1].kind = TrendlineKind::MovingAverage{3};
  const CleanData clean(d);
  auto names = [&](ChartKind k, LegendPos pos = LegendPos::Right) {
    std::vector<std::string> out;
    for (const auto& e : legend_entries(chart_of(k, pos), clean)) out.push_back(e.name);
    return out;
  };
  EXPECT_EQ(names(ChartKind::Waterfall), (std::vector<std::string>{"Increase", "Decrease", "Total"}));
  // "Total" takes the colour of the first series.
  EXPECT_EQ(legend_entries(chart_of(ChartKind::Waterfall), clean)[2].color, Rgba::hex(0x112233));
  EXPECT_EQ(names(ChartKind::Pie), (std::vector<std::string>{"x", "y", "3"}));
  EXPECT_TRUE(names(ChartKind::Histogram).empty());
  EXPECT_TRUE(names(ChartKind::Funnel).empty());
  EXPECT_TRUE(names(ChartKind::Line, LegendPos::None).empty());
  // Trendlines follow after the last series instead of sitting beside their own. One without a
  // name is called by its kind and series, as in "Linear (Amt)"; a given name replaces that.
  EXPECT_EQ(names(ChartKind::Line), (std::vector<std::string>{"Amt", "B", "Linear (Amt)", "Mine"}));
  EXPECT_EQ(names(ChartKind::ColumnStacked), (std::vector<std::string>{"Amt", "B"}));  // no trendlines shown
  const auto line = legend_entries(chart_of(ChartKind::Line), clean);
  EXPECT_EQ(line[2].swatch, Swatch::Line);
  EXPECT_EQ(line[2].color, Rgba::hex(0xAA0000));
  EXPECT_EQ(legend_entries(chart_of(ChartKind::LineMarkers), clean)[0].swatch, Swatch::LineMarker);
  EXPECT_EQ(legend_entries(chart_of(ChartKind::Scatter), clean)[0].swatch, Swatch::Marker);
  EXPECT_EQ(legend_entries(chart_of(ChartKind::Radar), clean)[0].swatch, Swatch::Line);
  EXPECT_EQ(legend_entries(chart_of(ChartKind::AreaStacked), clean)[0].swatch, Swatch::Box);

  ChartData combo = d;
  // In a combo chart the swatch and the trendlines follow the kind of the series, not of the
  // chart. A series that is itself marked Combo is shown as a line.
  combo.series[0].kind = ChartKind::ColumnClustered;
  combo.series[1].kind = ChartKind::Combo;
  const CleanData cc(combo);
  const auto c = legend_entries(chart_of(ChartKind::Combo), cc);
  ASSERT_EQ(c.size(), 4u);  // the column series shows its trendlines
  EXPECT_EQ(c[0].swatch, Swatch::Box);
  EXPECT_EQ(c[1].swatch, Swatch::Line);
}

TEST(ChartRender, LegendsOnEverySide) {
  // Two entries "A" and "B" with line-and-dot swatches: each 18.4 + 4.5 = 22.9 wide. The working
  // area of a 480 × 288 chart is (10, 10, 460, 268).
  ChartData d{{}, {named("A", {1}), named("B", {2}, Rgba::hex(0xE97132))}};
  d.series[0].kind = d.series[1].kind = ChartKind::LineMarkers;
  struct Case {
    LegendPos pos;
    float ax, ay, bx, by;  // swatch left edges and centres
  };
  // Two entries of 22.9 with a gap of 11.7 make 57.5, centred in 460: the row starts at 211.25.
  const float row_start = 10 + (460 - 57.5f) / 2;
  // A row is 14.4 high, so its centre is 7.2 inside the area: 278 − 7.2 = 270.8 at the bottom and
  // 17.2 at the top. On the right the column starts at 470 − 22.9 = 447.1. Two rows around the
  // middle height of 144 have their centres at 136.8 and 151.2.
  const Case cases[] = {
      {LegendPos::Bottom, row_start, 270.8f, row_start + 22.9f + 11.7f, 270.8f},
      {LegendPos::Top, row_start, 17.2f, row_start + 22.9f + 11.7f, 17.2f},
      {LegendPos::Right, 447.1f, 136.8f, 447.1f, 151.2f},
      {LegendPos::Left, 10, 136.8f, 10, 151.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.pos));
    Chart chart = chart_of(ChartKind::LineMarkers, c.pos);
    Ctx ctx(measure);
    const CleanData clean(d);
    Box area{10, 10, 460, 268};
    legend_step(ctx, chart, clean, area);
    ASSERT_EQ(ctx.prims.size(), 6u);  // per entry: line, dot, text
    const auto& line = std::get<Prim::Polyline>(ctx.prims[0].variant());
    EXPECT_NEAR(line.points[0].x, c.ax, 1e-3);
    EXPECT_NEAR(line.points[0].y, c.ay, 1e-3);
    EXPECT_NEAR(line.points[1].x, c.ax + 14.4f, 1e-3);
    EXPECT_EQ(line.width, 2);
    const auto& dot = std::get<Prim::Circle>(ctx.prims[1].variant());
    EXPECT_NEAR(dot.cx, c.ax + 7.2f, 1e-3);
    EXPECT_FLOAT_EQ(dot.r, 2.52f);
    const auto& text = std::get<Prim::Text>(ctx.prims[2].variant());
    EXPECT_EQ(text.text, "A");
    EXPECT_NEAR(text.x, c.ax + 18.4f, 1e-3);
    EXPECT_EQ(text.anchor, Anchor::Start);
    EXPECT_EQ(text.baseline, Baseline::Middle);
    // Index 4 is the dot of the second entry, as each entry adds three primitives.
    const auto& second = std::get<Prim::Circle>(ctx.prims[4].variant());
    EXPECT_NEAR(second.cx, c.bx + 7.2f, 1e-3);
    EXPECT_NEAR(second.cy, c.by, 1e-3);
    EXPECT_EQ(second.fill, Rgba::hex(0xE97132));
    // A legend above or below takes one row and a gap, 14.4 + 4. One at the side takes the widest
    // entry and a gap, 22.9 + 8 = 30.9. A legend at the top or left also moves the origin of the
    // remaining area.
    const Box want = c.pos == LegendPos::Bottom ? Box{10, 10, 460, 268 - 18.4f}
                     : c.pos == LegendPos::Top  ? Box{10, 28.4f, 460, 268 - 18.4f}
                     : c.pos == LegendPos::Right ? Box{10, 10, 460 - 30.9f, 268}
                                                 : Box{40.9f, 10, 460 - 30.9f, 268};
    EXPECT_NEAR(area.x, want.x, 1e-3);
    EXPECT_NEAR(area.y, want.y, 1e-3);
    EXPECT_NEAR(area.w, want.w, 1e-3);
    EXPECT_NEAR(area.h, want.h, 1e-3);
  }
}

TEST(ChartRender, CrowdedLegends) {
  ChartData d;
  for (int i = 0; i < 30; ++i) d.series.push_back(named("A rather long series name " + std::to_string(i), {1}));
  const CleanData clean(d);
  Ctx ctx(measure);
  Box area{10, 10, 460, 100};  // floor(0.3 · 100 / 14.4) = 2 rows
  legend_step(ctx, chart_of(ChartKind::ColumnClustered, LegendPos::Bottom), clean, area);
  const auto shown = texts(ctx.prims);
  // Two rows of three entries are drawn; the other 24 are left out instead of taking more height
  // from the plot.
  EXPECT_EQ(shown.size(), 6u);  // three entries of 141.7 points to a row of 460
  EXPECT_EQ(area.h, 100 - 2 * 14.4f - 4);

  Ctx side(measure);
  Box right{10, 10, 100, 268};
  legend_step(side, chart_of(ChartKind::ColumnClustered, LegendPos::Right), clean, right);
  const auto names = texts(side.prims);
  // 268 / 14.4 is 18.6, so 18 whole rows fit and 12 of the 30 entries get no text.
  ASSERT_EQ(names.size(), 18u);  // floor(268 / 14.4) rows
  // The column is 35 wide, 11.2 of it for the swatch: 24.3 points take four characters and "…".
  EXPECT_EQ(names[0].text, "A ra…");
}

TEST(ChartRender, AxisTitles) {
  Chart c = chart_of(ChartKind::ColumnClustered, LegendPos::None);
  c.x_title = " Quarter ";
  c.y_title = "Revenue";
  Ctx ctx(measure);
  Box area{10, 10, 460, 268};
  axis_titles_step(ctx, c, area);
  const auto t = texts(ctx.prims);
  ASSERT_EQ(t.size(), 2u);
  // 240 is the middle of the full width of 460, so the x title must be placed before the y title
  // cuts the area on the left.
  EXPECT_EQ(t[0], (Prim::Text{"Quarter", 240, 278, 10, Rgba::hex(0x595959), 0, false, Anchor::Middle, Baseline::Bottom}));
  EXPECT_EQ(t[1].text, "Revenue");
  EXPECT_EQ(t[1].x, 10);
  // The y title is centred on the 252 left after the x title has taken 16 from the bottom, which
  // puts it at 136. Swapping the two steps would move both titles.
  EXPECT_EQ(t[1].y, 10 + 252 / 2.0f);
  EXPECT_FLOAT_EQ(t[1].rotation, -std::numbers::pi_v<float> / 2);
  EXPECT_EQ(t[1].baseline, Baseline::Top);
  // The y title takes 16 as well, here from the left: x goes from 10 to 26 and the width from 460
  // to 444.
  EXPECT_EQ(area.x, 26);
  EXPECT_EQ(area.w, 444);
  EXPECT_EQ(area.h, 252);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::render
