// Colour scales, data bars and icon sets over a rule's numbers, and the thresholds they use.
#include <gtest/gtest.h>

#include <string>

#include "cf_fixture.h"

namespace quorvane {
namespace {

using cf_testing::at;
using cf_testing::Book;

const Color white = Color::rgb(0xFFFFFF);
const Color green = Color::rgb(0x00FF00);

// The outermost braces are the scale, the next its list of stops, the innermost the two stops:
// `lo` at the smallest number and `hi` at the largest.
CfRule::ColorScale two(Color lo, Color hi) { return {{{CfValueKind::Min{}, lo}, {CfValueKind::Max{}, hi}}}; }

// Gives nullopt both when nothing is drawn for the cell and when something is drawn without a
// scale colour. Tests that must tell the two apart call `look` themselves.
std::optional<RgbTriple> fill_of(Book& b, std::string_view a1) {
  auto l = b.look(a1);
  return l ? l->scale_fill : std::nullopt;
}

TEST(CfScales, TwoStopScales) {
  Book b;
  // The span runs from 0 to 100 although the numbers are not in order. A2 lies halfway, so red is
  // 255 * 0.5 = 127.5; A4 lies a quarter of the way, so red is 255 * 0.75 = 191.25. Green is 255
  // in both colours and stays put.
  b.column("A1", {0, 50, 100, 25});
  b.put("A5", Value::text("50"));
  b.put("A6", Value::boolean(true));
  b.rule("A1:A7", two(white, green));
  EXPECT_EQ(fill_of(b, "A1"), (RgbTriple{255, 255, 255}));
  EXPECT_EQ(fill_of(b, "A2"), (RgbTriple{128, 255, 128}));  // 127.5 rounds away from zero
  EXPECT_EQ(fill_of(b, "A3"), (RgbTriple{0, 255, 0}));
  EXPECT_EQ(fill_of(b, "A4"), (RgbTriple{191, 255, 191}));  // 191.25
  for (std::string_view a1 : {"A5", "A6", "A7"}) EXPECT_FALSE(b.look(a1)) << a1;  // only numbers
}

TEST(CfScales, ThreeStopsAndDegenerateStops) {
  const Color red = Color::rgb(0xFF0000), blue = Color::rgb(0x0000FF);
  // `fills` needs an entry for each number, because the loop below reads it by the same index.
  struct Case {
    std::vector<double> numbers;
    std::vector<CfStop> stops;
    std::vector<RgbTriple> fills;
  };
  // The number of stops is checked before their colours: the four-stop case has red in each stop
  // and still comes out white. In the case with both upper stops at 5, the value 5 gets the middle
  // colour and 9 the last one, so no division by the empty upper span may happen.
  const Case cases[] = {
      // the middle stop is the middle colour exactly
      {{0, 50, 100},
       {{CfValueKind::Min{}, red}, {CfValueKind::Percentile{50}, green}, {CfValueKind::Max{}, blue}},
       {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
      // three equal stops: the first colour everywhere
      {{7, 7},
       {{CfValueKind::Min{}, red}, {CfValueKind::Percentile{50}, green}, {CfValueKind::Max{}, blue}},
       {{255, 0, 0}, {255, 0, 0}}},
      // two decreasing stops: the first colour
      {{1, 5}, {{CfValueKind::Number{10}, red}, {CfValueKind::Number{0}, blue}}, {{255, 0, 0}, {255, 0, 0}}},
      // a top stop not above the middle: the last colour above the middle
      {{1, 5, 9},
       {{CfValueKind::Min{}, red}, {CfValueKind::Number{5}, green}, {CfValueKind::Number{5}, blue}},
       {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
      // one stop and four stops: white
      {{1, 5}, {{CfValueKind::Min{}, red}}, {{255, 255, 255}, {255, 255, 255}}},
      {{1, 5},
       {{CfValueKind::Min{}, red}, {CfValueKind::Min{}, red}, {CfValueKind::Max{}, red}, {CfValueKind::Max{}, red}},
       {{255, 255, 255}, {255, 255, 255}}},
      // automatic stops are white; theme colours go through the theme and the tint
      {{0, 10}, {{CfValueKind::Min{}, Color::auto_()}, {CfValueKind::Max{}, Color::theme(1)}}, {{255, 255, 255}, {0, 0, 0}}},
      {{0, 10}, {{CfValueKind::Min{}, Color::theme(12)}, {CfValueKind::Max{}, Color::theme(0, -500)}},
       {{0, 0, 0}, {128, 128, 128}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Each case gets its own book, so the rule of an earlier case cannot colour the cells of the
    // next.
    Book b;
    b.column("A1", c.numbers);
    b.rule("A1:A10", CfRule::ColorScale{c.stops});
    for (std::size_t r = 0; r < c.numbers.size(); ++r)
      EXPECT_EQ(fill_of(b, "A" + std::to_string(r + 1)), c.fills[r]) << "case " << i << " row " << r + 1;
  }
}

TEST(CfScales, DataBars) {
  struct Case {
    std::vector<double> numbers;
    CfRule::DataBar rule;
    std::vector<float> lens;
  };
  // A bar's length is its share of the span times 0.9 plus 0.1, and 0 at the base. With automatic
  // ends positive numbers are measured from 0, so 10 of 30 gives 0.4; with -10 as base, 0 lies
  // halfway and gives 0.55. When both ends are equal the bars are full, and 200 against an end of
  // 100 is cut to 1. The division is done in double and the rest in float, because lengths are
  // compared exactly.
  const Case cases[] = {
      {{10, 20, 30}, {}, {static_cast<float>(10.0 / 30) * 0.9f + 0.1f, static_cast<float>(20.0 / 30) * 0.9f + 0.1f, 1.0f}},
      {{-10, 0, 10}, {}, {0.0f, 0.55f, 1.0f}},
      {{0, 5}, {}, {0.0f, 1.0f}},  // the value at the base has no bar
      {{-3, 4}, {.min = CfValueKind::Number{0}, .max = CfValueKind::Number{0}}, {1.0f, 1.0f}},
      {{0, 50, 200}, {.min = CfValueKind::Min{}, .max = CfValueKind::Number{100}}, {0.0f, 0.55f, 1.0f}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Book b;
    b.column("A1", c.numbers);
    b.rule("A1:A10", c.rule);
    for (std::size_t r = 0; r < c.numbers.size(); ++r) {
      auto l = b.look("A" + std::to_string(r + 1));
      // A bar of length 0 is still present, so even the value at the base passes this check.
      ASSERT_TRUE(l && l->bar) << "case " << i;
      EXPECT_EQ(l->bar->len, c.lens[r]) << "case " << i << " row " << r + 1;
      EXPECT_EQ(l->bar->rgb, (RgbTriple{99, 142, 198}));  // the automatic bar colour
      EXPECT_FALSE(l->hide_value);
    }
  }
  // Ties the formula used for the expected lengths to a plain number: 10 of 30 is exactly `0.4f`.
  EXPECT_EQ(0.4f, static_cast<float>(10.0 / 30) * 0.9f + 0.1f);

  Book b;
  b.column("A1", {10, 20, 30});
  // An explicit automatic colour resolves to the same blue as a rule that names none. Designated
  // initializers must follow the order in which the fields are declared.
  b.rule("A1:A3", CfRule::DataBar{.color = Color::auto_(), .gradient = false, .show_value = false});
  auto l = b.look("A1");
  ASSERT_TRUE(l && l->bar);
  EXPECT_EQ(l->bar->rgb, (RgbTriple{99, 142, 198}));
  EXPECT_FALSE(l->bar->gradient);
  EXPECT_TRUE(l->hide_value);
}

TEST(CfScales, OnlyTheFirstOfEachDrawingKindCounts) {
  Book b;
  b.column("A1", {0, 100});
  // The last argument is the priority, and the lower number wins. Within each kind the losing rule
  // is added first, so picking by insertion order would fail the checks below.
  b.rule("A1:A2", two(Color::rgb(0x000000), Color::rgb(0x000000)), 2);
  b.rule("A1:A2", two(white, white), 1);
  b.rule("A1:A2", CfRule::DataBar{.color = Color::rgb(0x010203)}, 4);
  b.rule("A1:A2", CfRule::DataBar{.color = Color::rgb(0x040506)}, 3);
  b.rule("A1:A2", CfRule::IconSet{.set = "5Arrows"}, 6);
  b.rule("A1:A2", CfRule::IconSet{.set = "3Arrows", .show_value = false}, 5);
  auto l = b.look("A2");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->scale_fill, (RgbTriple{255, 255, 255}));
  EXPECT_EQ(l->bar->rgb, (RgbTriple{4, 5, 6}));
  EXPECT_EQ(l->icon, (cf::CfIcon{"3Arrows", 2}));
  // The winning data bar shows its value, but the winning icon set hides it, and one rule that
  // hides is enough.
  EXPECT_TRUE(l->hide_value);
  // Scales, bars and icons give the cell no conditional style.
  EXPECT_FALSE(l->style);
}

TEST(CfScales, IconBands) {
  Book b;
  std::vector<double> numbers;
  // The numbers 0 to 100 make a value equal to its percentage of the span; value v stands in row v
  // + 1.
  for (int i = 0; i <= 100; ++i) numbers.push_back(i);
  b.column("A1", numbers);
  b.rule("A1:A101", CfRule::IconSet{.set = "3Arrows"});
  b.rule("B1:B101", CfRule::IconSet{.set = "3Arrows", .reverse = true});
  auto index = [&](std::string_view col, int value) {
    const std::string a1 = std::string(col) + std::to_string(value + 1);
    if (col == "B") b.put(a1, Value::number(value));
    return b.look(a1)->icon->index;
  };
  struct Case {
    int value;
    std::uint32_t index;
  };
  // The limits belong to the band above them: 32 is in the lowest band, 33 already in the middle,
  // 66 still there and 67 in the top one.
  constexpr Case cases[] = {{0, 0}, {32, 0}, {33, 1}, {66, 1}, {67, 2}, {100, 2}};
  for (const Case& c : cases) EXPECT_EQ(index("A", c.value), c.index) << c.value;
  // Reversed, over the same numbers in B.
  for (int i = 0; i <= 100; ++i) b.put("B" + std::to_string(i + 1), Value::number(i));
  // Reversing mirrors the index: the highest of three bands becomes 0 and the lowest 2.
  EXPECT_EQ(index("B", 100), 0u);
  EXPECT_EQ(index("B", 0), 2u);

  struct Count {
    std::string set;
    std::vector<CfValueKind> thresholds;
    double value;
    std::uint32_t index;
  };
  // In the second row just 50 and 60 separate the bands, so 61 is in band 2. The third row has one
  // limit for three bands; taken at its word, 40 would be below 50 and get 0, but the default
  // limits give 1. By default the bands are even: with five of them 79 is still in band 3, as the
  // next one starts at 80. `9Things` is held to five bands, so 81 lands in the last.
  const Count counts[] = {
      {"3Arrows", {CfValueKind::Number{50}, CfValueKind::Number{60}}, 55, 1},                         // n - 1 limits
      {"3Arrows", {CfValueKind::Number{-5}, CfValueKind::Number{50}, CfValueKind::Number{60}}, 61, 2},  // n, first unused
      {"3Arrows", {CfValueKind::Number{50}}, 40, 1},                                                   // wrong count: defaults
      {"4Rating", {}, 76, 3},
      {"5Quarters", {}, 79, 3},
      {"9Things", {}, 81, 4},
      {"", {}, 70, 2},
  };
  for (const Count& c : counts) {
    Book k;
    // 0 and 100 fix the span, so that the value in A3 reads as its own percentage.
    k.column("A1", {0, 100});
    k.put("A3", Value::number(c.value));
    k.rule("A1:A3", CfRule::IconSet{.set = c.set, .thresholds = c.thresholds});
    EXPECT_EQ(k.look("A3")->icon->index, c.index) << c.set << " " << c.value;
  }
}

TEST(CfScales, Thresholds) {
  Book b;
  b.put("A1", Value::number(7));
  b.put("A2", Value::text(" 12 "));
  b.put("A3", Value::text("twelve"));
  b.put("A4", Value::boolean(true));
  const std::vector<double> four{1, 2, 3, 4}, spread{1, 2, 10}, none{};
  struct Case {
    std::vector<double> numbers;
    CfValueKind kind;
    double value;
  };
  // Percent interpolates between smallest and largest, percentile between ranks. For 1, 2, 10 at
  // 50 that is 1 + 0.5 * 9 = 5.5 against the middle number 2; for 1, 2, 3, 4 both give 2.5.
  // Percentiles beyond 0 to 100 stop at the ends. Formulas work with or without `=`: numeric text
  // is converted, TRUE is 1, a range gives its first cell, and errors, other text, blank cells and
  // unreadable formulas give 0.
  const Case cases[] = {
      {four, CfValueKind::Percentile{50}, 2.5},
      {four, CfValueKind::Percent{50}, 2.5},
      {spread, CfValueKind::Percent{50}, 5.5},
      {spread, CfValueKind::Percentile{50}, 2},
      {spread, CfValueKind::Percentile{150}, 10},
      {spread, CfValueKind::Percentile{-5}, 1},
      {none, CfValueKind::Percentile{50}, 0},
      {none, CfValueKind::Min{}, 0},
      {spread, CfValueKind::Max{}, 10},
      {spread, CfValueKind::Number{-3.5}, -3.5},
      {none, CfValueKind::Formula{"=A1"}, 7},
      {none, CfValueKind::Formula{"A2"}, 12},
      {none, CfValueKind::Formula{"=A3"}, 0},
      {none, CfValueKind::Formula{"=A4"}, 1},
      {none, CfValueKind::Formula{"=1/0"}, 0},
      {none, CfValueKind::Formula{"=A1:A2"}, 7},
      {none, CfValueKind::Formula{"=(("}, 0},
      {none, CfValueKind::Formula{"=Z99"}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cf::threshold(b.wb, 0, 5, 5, c.numbers, c.kind), c.value) << to_json(c.kind).dump();

  // A formula threshold is read as written, wherever the drawn cell lies.
  Book f;
  f.column("A1", {5, 10, 20});
  f.put("B1", Value::number(10));
  f.rule("A1:A3", CfRule::DataBar{.min = CfValueKind::Number{0}, .max = CfValueKind::Formula{"=B1"}});
  // 5 against the 10 in B1 is half, so 0.5 * 0.9 + 0.1 = 0.55. The 20 in A3 is past the end and
  // gets a full bar.
  EXPECT_EQ(f.look("A1")->bar->len, 0.55f);
  EXPECT_EQ(f.look("A3")->bar->len, 1.0f);
}

}  // namespace
}  // namespace quorvane
