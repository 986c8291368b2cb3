// JSON forms of charts, their series and trendlines, and the label texts of their kinds.
#include "model/features/chart.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"
#include "model/color_json.h"

namespace quorvane {
namespace {

using namespace testing_json;

// Every optional field is filled here, so a round trip has to carry each one. The two flags
// differ, which would show a swap between them, and the fractions are exact in binary, so they can
// be compared with plain equality after a trip through text.
Trendline sample_trendline(TrendlineKind kind) {
  return Trendline{kind, "Fit", 2, 0.5, -1.25, true, false, Color::rgb(0x112233), 1.5f, LineDash::SysDashDotDot};
}

// The series' own kind, LineMarkers, differs from the chart's Combo in sample_chart, so the two
// can't be mixed up unnoticed. Bubble sizes stay unset, which keeps one null among the filled
// optionals.
Series sample_series() {
  Series s;
  s.name = "Sheet1!$B$1";
  s.categories = "Sheet1!$A$2:$A$7";
  s.values = "Sheet1!$B$2:$B$7";
  s.color = Color::theme(5, 0);
  s.secondary = true;
  s.kind = ChartKind::LineMarkers;
  s.smooth = true;
  s.trendlines = {sample_trendline(TrendlineKind::Polynomial{3})};
  return s;
}

Chart sample_chart() {
  Chart c;
  c.id = 4;
  c.kind = ChartKind::Combo;
  c.anchor = Anchor{CellRef{1, 3}, 0, 0, 480, 288, AnchorMode::MoveAndSize};
  c.title = "Sales";
  // The second series has nothing but its values, an array constant with doubled quotes inside it.
  // It puts empty optionals beside the full series and makes the writer escape the quotes.
  c.series = {sample_series(), Series{std::nullopt, std::nullopt, "{1,2,\"x\"\"y\"}", std::nullopt, std::nullopt, false,
                                      std::nullopt, false, {}}};
  c.legend = LegendPos::Bottom;
  c.style = 0;
  c.source = "'My Sheet'!A1:C7";
  c.by_rows = true;
  c.pivot = "[Book1]Sheet2!PivotTable1";
  return c;
}

// Kinds without a number are written as a bare string, and Polynomial and MovingAverage as an
// object with one key. The label puts the number in brackets instead, as in "Polynomial(3)".
TEST(TrendlineKindJson, FormsAndLabels) {
  struct Case {
    TrendlineKind kind;
    std::string_view text;
    std::string_view label;
  };
  const Case cases[] = {
      {TrendlineKind::Linear{}, R"("Linear")", "Linear"},
      {TrendlineKind::Exponential{}, R"("Exponential")", "Exponential"},
      {TrendlineKind::Logarithmic{}, R"("Logarithmic")", "Logarithmic"},
      {TrendlineKind::Polynomial{3}, R"({"Polynomial":3})", "Polynomial(3)"},
      {TrendlineKind::Power{}, R"("Power")", "Power"},
      {TrendlineKind::MovingAverage{12}, R"({"MovingAverage":12})", "MovingAverage(12)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(file_form(c.kind), c.text);
    EXPECT_EQ(to_json(c.kind).dump(), c.text);
    EXPECT_EQ(read_text<TrendlineKind>(c.text).value(), c.kind);
    EXPECT_EQ(c.kind.label(), c.label);
  }
  EXPECT_EQ(read_text<TrendlineKind>(R"({"Linear": null})").value(), TrendlineKind::Linear{});
  EXPECT_EQ(read_text<TrendlineKind>(R"({"Polynomial": 9})").value(), TrendlineKind::Polynomial{9});
  EXPECT_EQ(pretty(TrendlineKind::Polynomial{3}), "{\n  \"Polynomial\": 3\n}");
  // The record keeps any order or period; drawing and chart files hold them to their ranges.
  EXPECT_EQ(TrendlineKind::Polynomial{9}.order_in_use(), 6);
  // The order in use is held to 2 to 6 and the period to 2 to 255, while values inside the range
  // pass unchanged. Only these two calls do the limiting: an order of 9 read from text just above
  // is still 9 in the record, so code that needs a usable number has to ask for it this way.
  EXPECT_EQ(TrendlineKind::Polynomial{0}.order_in_use(), 2);
  EXPECT_EQ(TrendlineKind::Polynomial{4}.order_in_use(), 4);
  EXPECT_EQ(TrendlineKind::MovingAverage{1}.period_in_use(), 2u);
  EXPECT_EQ(TrendlineKind::MovingAverage{4000}.period_in_use(), 255u);
  // The stored types set the limits on reading: 256 is one past a u8 and 4294967296 is one past a
  // u32. A fraction is refused rather than rounded, and a kind that needs a number can't be given
  // by name alone.
  const ErrorCase cases_bad[] = {
      {R"("Polynomial")", "invalid type: unit variant, expected newtype variant"},
      {R"("MovingAverage")", "invalid type: unit variant, expected newtype variant"},
      {R"({"Polynomial": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"Polynomial": 2.5})", "invalid type: floating point `2.5`, expected u8"},
      {R"({"MovingAverage": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"("linear")",
       "unknown variant `linear`, expected one of `Linear`, `Exponential`, `Logarithmic`, `Polynomial`, `Power`, "
       "`MovingAverage`"},
  };
  expect_errors<TrendlineKind>(cases_bad);
}

TEST(TrendlineJson, RoundTripAndReading) {
  for (const TrendlineKind& k : {TrendlineKind(TrendlineKind::Linear{}), TrendlineKind(TrendlineKind::MovingAverage{2}),
                                 TrendlineKind(TrendlineKind::Polynomial{6})}) {
    expect_round_trip(sample_trendline(k));
    expect_value_form_agrees(sample_trendline(k));
  }
  // Empty optionals are written as null, not left out, so the object has the same ten keys
  // whatever the trendline holds.
  const Trendline bare{TrendlineKind::Power{}, std::nullopt, 0, 0, std::nullopt, false, false, std::nullopt,
                       std::nullopt, std::nullopt};
  EXPECT_EQ(file_form(bare),
            R"({"kind":"Power","name":null,"forward":0.0,"backward":0.0,"intercept":null,"display_equation":false,)"
            R"("display_r_squared":false,"color":null,"width":null,"dash":null})");
  expect_round_trip(bare);
  // Name, intercept and colour are absent from this text and read as empty. The lengths, given as
  // plain integers, are read as floating point.
  auto dash = read_text<Trendline>(
      R"({"kind": "Linear", "forward": 2, "backward": 0, "display_equation": false, "display_r_squared": true,
          "dash": "SysDashDotDot", "width": 0.75})");
  ASSERT_TRUE(dash) << dash.error();
  // The position in the enum is pinned as well as the name: SysDashDotDot is the last of the
  // eleven dashes, hence 10.
  EXPECT_EQ(static_cast<int>(*dash->dash), 10);
  EXPECT_EQ(dash->forward, 2.0);
  EXPECT_EQ(*dash->width, 0.75f);

  // Reading stops at the first bad value, so some texts can leave out later required fields and
  // still report the value. The two range errors differ in type: 1e400 is too large for a double,
  // while 1e39 fits a double but not the float that holds the width. An array must have all ten
  // elements, even though an object may leave out its dash.
  const ErrorCase cases[] = {
      {R"({"kind": "Linear", "forward": 2, "backward": 0, "display_equation": false})",
       "missing field `display_r_squared`"},
      {R"({"kind": "Linear", "forward": 2, "backward": 0, "display_equation": false, "display_r_squared": true,
          "dash": "sysDashDotDot"})",
       "unknown variant `sysDashDotDot`, expected one of `Solid`, `Dot`, `Dash`, `LgDash`, `DashDot`, `LgDashDot`, "
       "`LgDashDotDot`, `SysDash`, `SysDot`, `SysDashDot`, `SysDashDotDot`"},
      {R"({"kind": "Linear", "forward": null})", "invalid type: null, expected f64"},
      {R"({"kind": "Linear", "forward": 1e400})", "number out of range"},
      {R"({"kind": "Linear", "forward": 1, "backward": 0, "display_equation": false, "display_r_squared": true,
          "width": 1e39})",
       "number out of range"},
      {R"(["Linear", null, 0, 0, null, false, false, null, null])",
       "invalid length 9, expected struct Trendline with 10 elements"},
      {"[]", "invalid length 0, expected struct Trendline with 10 elements"},
      {"null", "invalid type: null, expected struct Trendline"},
  };
  expect_errors<Trendline>(cases);
}

// JSON has no infinity or NaN, and a null is refused for a required number such as forward. A
// non-finite forward therefore comes back as 0, while the optional intercept and width come back
// empty. The rest of the trendline must stay readable, so one bad number doesn't cost the user the
// file.
TEST(TrendlineJson, NonFiniteNumbersStillWriteReadableFiles) {
  Trendline t = sample_trendline(TrendlineKind::Linear{});
  t.forward = std::numeric_limits<double>::infinity();
  t.intercept = std::numeric_limits<double>::quiet_NaN();
  t.width = std::numeric_limits<float>::infinity();
  auto back = read_text<Trendline>(file_form(t));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->forward, 0.0);
  EXPECT_EQ(back->intercept, std::nullopt);
  EXPECT_EQ(back->width, std::nullopt);
}

// Only values and secondary are required in an object. A missing smooth reads as false and missing
// trendlines as an empty list, and the unknown key "marker" is skipped together with its nested
// object.
TEST(SeriesJson, DefaultsAndOptionals) {
  auto s = read_text<Series>(R"({"values": "Sheet1!$B$2:$B$4", "secondary": false, "marker": {"x": 1}})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, (Series{std::nullopt, std::nullopt, "Sheet1!$B$2:$B$4", std::nullopt, std::nullopt, false,
                        std::nullopt, false, {}}));
  EXPECT_EQ(file_form(*s), R"({"name":null,"categories":null,"values":"Sheet1!$B$2:$B$4","bubble_sizes":null,)"
                           R"("color":null,"secondary":false,"kind":null,"smooth":false,"trendlines":[]})");
  auto combo = read_text<Series>(R"({"values": "x", "secondary": true, "kind": "Combo"})");
  ASSERT_TRUE(combo);
  EXPECT_EQ(combo->kind, ChartKind::Combo);
  EXPECT_EQ(read_text<Series>(R"({"values": "x", "secondary": true, "kind": null})").value().kind, std::nullopt);
  // In an array, only the elements after the seventh, smooth and trendlines, may be left off. Six
  // elements are refused because the place of kind has to be present, even if it holds null.
  auto seven = read_text<Series>(R"([null, null, "x", null, null, false, null])");
  ASSERT_TRUE(seven) << seven.error();
  EXPECT_FALSE(seven->smooth);

  const ErrorCase cases[] = {
      {R"({"secondary": false})", "missing field `values`"},
      {R"({"values": "x"})", "missing field `secondary`"},
      {R"([null, null, "x", null, null, false])", "invalid length 6, expected struct Series with 9 elements"},
      {R"({"values": "x", "values": "y"})", "duplicate field `values`"},
      {"5", "invalid type: integer `5`, expected struct Series"},
  };
  expect_errors<Series>(cases);
  expect_round_trip(sample_series());
  expect_value_form_agrees(sample_series());
}

// This pins the exact layout: key order, two-space indent, nulls written out, and nested records
// opened line by line. Whole numbers held as floating point keep their ".0", as in the forward of
// 2.0.
TEST(SeriesJson, GoldenFileForm) {
  Series s;
  s.values = "Sheet1!$B$2:$B$7";
  s.trendlines = {Trendline{TrendlineKind::Polynomial{3}, std::nullopt, 2, 0, std::nullopt, true, false,
                            std::nullopt, 0.75f, LineDash::Dash}};
  EXPECT_EQ(pretty(s), R"({
  "name": null,
  "categories": null,
  "values": "Sheet1!$B$2:$B$7",
  "bubble_sizes": null,
  "color": null,
  "secondary": false,
  "kind": null,
  "smooth": false,
  "trendlines": [
    {
      "kind": {
        "Polynomial": 3
      },
      "name": null,
      "forward": 2.0,
      "backward": 0.0,
      "intercept": null,
      "display_equation": true,
      "display_r_squared": false,
      "color": null,
      "width": 0.75,
      "dash": "Dash"
    }
  ]
})");
}

// Fields not set here show their defaults in the expected text: gridlines are on, while data
// labels and by_rows are off. An empty series list stays on one line as [].
TEST(ChartJson, GoldenFileForm) {
  Chart c;
  c.id = 2;
  c.kind = ChartKind::Pie;
  c.anchor = Anchor{CellRef{0, 0}, 0, 0, 480, 288, AnchorMode::MoveOnly};
  c.legend = LegendPos::Right;
  c.style = 2;
  EXPECT_EQ(pretty(c), R"({
  "id": 2,
  "kind": "Pie",
  "anchor": {
    "cell": {
      "row": 0,
      "col": 0
    },
    "dx": 0.0,
    "dy": 0.0,
    "width": 480.0,
    "height": 288.0,
    "mode": "MoveOnly"
  },
  "title": null,
  "series": [],
  "legend": "Right",
  "data_labels": false,
  "gridlines": true,
  "style": 2,
  "x_title": null,
  "y_title": null,
  "source": null,
  "by_rows": false,
  "pivot": null
})");
}

TEST(ChartJson, EveryKindRoundTripsAndWritersAgree) {
  Chart c = sample_chart();
  // ChartKind has 25 values, numbered from 0, and Combo is the last. A new kind needs this bound
  // raised, or it goes untested. The remainder by 5 walks through the five legend positions at the
  // same time, so each one occurs five times.
  for (std::size_t k = 0; k < 25; ++k) {
    c.kind = static_cast<ChartKind>(k);
    c.legend = static_cast<LegendPos>(k % 5);
    SCOPED_TRACE(label(c.kind));
    expect_round_trip(c);
    expect_value_form_agrees(c);
  }
  EXPECT_EQ(label(ChartKind::BoxWhisker), "BoxWhisker");
  EXPECT_EQ(label(ChartKind::Combo), "Combo");
}

TEST(ChartJson, ReadsAndRefuses) {
  const std::string anchor = R"({"cell": {"row": 0, "col": 0}, "dx": 0, "dy": 0, "width": 1, "height": 1})";
  // The braces are left off so that each case can add its own. The text uses the object form of a
  // kind, leaves out the anchor's mode and the optional titles, and carries an unknown "layout"
  // key, which is skipped on reading and must not come back on writing.
  const std::string base = R"("id": 1, "kind": {"Pie": null}, "anchor": )" + anchor +
                           R"(, "series": [], "legend": "None", "data_labels": false, "gridlines": false,
                              "style": 0, "by_rows": false, "layout": 3)";
  auto c = read_text<Chart>("{" + base + "}");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->kind, ChartKind::Pie);
  EXPECT_EQ(c->legend, LegendPos::None);
  EXPECT_EQ(c->style, 0u);
  EXPECT_EQ(c->title, std::nullopt);
  EXPECT_EQ(file_form(*c).find("layout"), std::string::npos);

  // Thirteen elements run from id to by_rows, and the bracket is left open so that a pivot can be
  // added as the fourteenth. The pivot is optional, so the array may end without it.
  const std::string thirteen = "[1, \"Line\", " + anchor + R"(, null, [], "Top", true, true, 3, null, null, null, false)";
  auto from_array = read_text<Chart>(thirteen + "]");
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(from_array->pivot, std::nullopt);
  auto fourteen = read_text<Chart>(thirteen + R"(, "Sheet1!P"])");
  ASSERT_TRUE(fourteen);
  EXPECT_EQ(fourteen->pivot, "Sheet1!P");

  // Each bad text is the good one with a single piece replaced. The lengths 6, 13 and 7 are those
  // of the pieces searched for, and they have to change with them, or the edit would leave broken
  // JSON and test the wrong error.
  std::string null_legend = "{" + base + "}";
  null_legend.replace(null_legend.find(R"("None")"), 6, "null");
  std::string bad_kind = "{" + base + "}";
  bad_kind.replace(bad_kind.find(R"({"Pie": null})"), 13, R"("column")");
  std::string big_id = "{" + base + "}";
  big_id.replace(big_id.find(R"("id": 1)"), 7, R"("id": 4294967296)");
  // Without by_rows the array is too short: that flag is required, unlike the pivot after it.
  const std::string twelve = "[1, \"Line\", " + anchor + R"(, null, [], "Top", true, true, 3, null, null, null])";
  const ErrorCase cases[] = {
      {null_legend, "expected value"},
      {bad_kind,
       "unknown variant `column`, expected one of `ColumnClustered`, `ColumnStacked`, `ColumnStacked100`, "
       "`BarClustered`, `BarStacked`, `BarStacked100`, `Line`, `LineMarkers`, `LineStacked`, `Pie`, `Doughnut`, "
       "`Area`, `AreaStacked`, `Scatter`, `ScatterLines`, `Bubble`, `Radar`, `Histogram`, `Waterfall`, `Funnel`, "
       "`Treemap`, `Sunburst`, `BoxWhisker`, `Stock`, `Combo`"},
      {big_id, "invalid value: integer `4294967296`, expected u32"},
      {twelve, "invalid length 12, expected struct Chart with 20 elements"},
      {R"({"id": 1})", "missing field `kind`"},
      {R"("Pie")", "invalid type: string \"Pie\", expected struct Chart"},
  };
  expect_errors<Chart>(cases);
  // The legend is also read on its own, outside a chart, and its names match by exact case.
  const ErrorCase legend_cases[] = {
      {R"("bottom")", "unknown variant `bottom`, expected one of `None`, `Bottom`, `Top`, `Left`, `Right`"},
  };
  expect_errors<LegendPos>(legend_cases);
}

}  // namespace
}  // namespace quorvane
