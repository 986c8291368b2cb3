// The look of a cell under its sheet's styled rules: the walk, the combination of styles, the
// fifteen tests, time periods, statistics and rule formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calc/evaluate.h"
#include "core/clock.h"
#include "cf_fixture.h"
#include "formula/adjust.h"
#include "formula/parser.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cf_testing::at;
using cf_testing::Book;
using cf_testing::filled;

// Builds small workbooks in memory and checks which rules match a cell and what look they give it
// together. Fill colours tell the rules apart: where several match, the fill that comes out names
// the winner. Book's look and styled start a fresh cache on each call, so values and rules added
// between two checks are seen; the tests that hold one CfCache across cells check that its kept
// figures serve them all. The later tests also call the statistics and the formula shifting
// directly.
const Style red = filled(0xFF0000);
const Style green = filled(0x00FF00);

TEST(CfLook, NoLookWithoutACoveringRule) {
  Book b;
  b.put("A1", Value::number(1));
  EXPECT_FALSE(b.look("A1"));  // a sheet without rules
  b.rule("A1:A3", CfRule::NoErrors{red});
  EXPECT_FALSE(b.look("B1"));  // uncovered
  EXPECT_TRUE(b.look("A1"));
  EXPECT_FALSE(b.look("A1", 1));  // past the last sheet
  b.rule("C1", CfRule::Errors{red});
  EXPECT_FALSE(b.look("C1"));  // covered, but nothing matched
}

TEST(CfLook, PriorityOrderAndStopIfTrue) {
  Book b;
  b.put("A1", Value::number(5));
  b.rule("A1", CfRule::NoErrors{red}, 2);
  b.rule("A1", CfRule::NoErrors{green}, 2);
  EXPECT_EQ(b.look("A1")->style->fill, red.fill);  // equal priorities in list order
  // Added last but with the lowest number, so it wins only if the walk goes by priority before
  // list order.
  b.rule("A1", CfRule::NoErrors{filled(0x0000FF)}, 1);
  EXPECT_EQ(b.look("A1")->style->fill, filled(0x0000FF).fill);  // a lower number first

  // A styled rule with stop_if_true ends the walk, drawn rules included.
  Book s;
  s.put("A1", Value::number(5));
  Style bold;
  bold.font.bold = true;
  // All three rules would match the 5 in A1. The first ends the walk, so neither the bold of the
  // second nor the colour scale of the third may show.
  s.rule("A1", CfRule::NoErrors{red}, 1, true);
  s.rule("A1", CfRule::NoErrors{bold}, 2);
  s.rule("A1", CfRule::ColorScale{{{CfValueKind::Min{}, Color::rgb(0)}, {CfValueKind::Max{}, Color::rgb(0xFFFFFF)}}}, 3);
  auto l = s.look("A1");
  ASSERT_TRUE(l);
  EXPECT_FALSE(l->style->font.bold);
  EXPECT_FALSE(l->scale_fill);

  // A drawn rule with the flag does not stop it.
  Book d;
  d.put("A1", Value::number(5));
  // Both drawn rules carry the flag and come before the styled one, so the style at priority 3
  // shows that neither ended the walk.
  d.rule("A1", CfRule::DataBar{}, 1, true);
  d.rule("A1", CfRule::IconSet{.set = "3Arrows"}, 2, true);
  d.rule("A1", CfRule::NoErrors{red}, 3);
  l = d.look("A1");
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->bar);
  EXPECT_TRUE(l->icon);
  EXPECT_TRUE(l->style);
}

TEST(CfLook, StylesCombineFieldByField) {
  Book b;
  b.put("A1", Value::number(1));
  Style first = red;
  first.font.bold = true;
  Style second = green;
  second.font.italic = true;
  second.font.color = Color::rgb(0x123456);
  second.num_fmt = NumFmt("0.00");
  second.borders.top = BorderLine{BorderStyle::Thin, Color::rgb(1)};
  second.font.size = 20;
  // The first match keeps each field it has set, and later matches fill in only what it left open.
  // The red fill and the bold therefore stand against the second's green, while italic, font
  // colour, number format and top border come from the second. Font size is left out of this: the
  // second's 20 is not taken.
  b.rule("A1", CfRule::NoErrors{first}, 1);
  b.rule("A1", CfRule::NoErrors{second}, 2);
  // Copied out, because the look it belongs to is a temporary that ends with this statement.
  const Style st = *b.look("A1")->style;
  EXPECT_EQ(st.fill, red.fill);
  EXPECT_TRUE(st.font.bold);
  EXPECT_TRUE(st.font.italic);
  EXPECT_EQ(st.font.color, Color::rgb(0x123456));
  EXPECT_EQ(st.num_fmt.text(), "0.00");
  EXPECT_EQ(st.borders.top, second.borders.top);
  EXPECT_EQ(st.font.size, 11.0f);  // stays the first match's
}

TEST(CfLook, CellIsComparesWithItsOperands) {
  struct Case {
    CfOperator op;
    std::string a;
    std::optional<std::string> b;
    Value v;
    bool match;
  };
  // The bounds of Between may come in either order, and a missing second operand works as 0: with
  // 10 alone, 0 matches and -1 does not. A cell holding an error matches neither NotEqual nor
  // NotBetween, although it differs from any number. An empty cell compares as 0, so it is less
  // than 5. Operands are formulas: B1*2 gives 6, which 7 exceeds.
  const Case cases[] = {
      {CfOperator::Between, "10", "1", Value::number(1), true},
      {CfOperator::Between, "10", "1", Value::number(5), true},
      {CfOperator::Between, "10", "1", Value::number(10), true},
      {CfOperator::Between, "10", "1", Value::number(11), false},
      {CfOperator::Between, "10", std::nullopt, Value::number(0), true},
      {CfOperator::Between, "10", std::nullopt, Value::number(-1), false},
      {CfOperator::NotBetween, "10", std::nullopt, Value::number(-1), true},
      {CfOperator::NotEqual, "1", std::nullopt, Value::error(CellError::NA), false},
      {CfOperator::NotBetween, "1", "2", Value::error(CellError::Div0), false},
      {CfOperator::Less, "5", std::nullopt, Value(), true},
      {CfOperator::Equal, "\"abc\"", std::nullopt, Value::text("ABC"), true},
      {CfOperator::GreaterOrEqual, "2", std::nullopt, Value::number(2), true},
      {CfOperator::LessOrEqual, "2", std::nullopt, Value::number(2.5), false},
      {CfOperator::Greater, "B1*2", std::nullopt, Value::number(7), true},   // B1 is 3
      {CfOperator::Greater, "1/0", std::nullopt, Value::number(7), false},  // numbers sort below errors
  };
  for (const Case& c : cases) {
    Book b;
    b.put("B1", Value::number(3));
    // For the empty case A1 gets no cell at all, rather than a cell with an empty value.
    if (!c.v.is_empty()) b.put("A1", c.v);
    b.rule("A1", CfRule::CellIs{c.op, c.a, c.b, red});
    EXPECT_EQ(b.styled("A1"), c.match) << c.a << " " << static_cast<int>(c.op) << " " << c.v.display();
  }
}

TEST(CfLook, EmptyCellsAndTheTextRules) {
  struct Case {
    std::string_view name;
    CfRule rule;
    bool on_empty;
  };
  // Every rule is asked about the empty A2 between two cells of -5. Read as 0, A2 would be the
  // largest value and match Top10, so the negative numbers show that empty cells are left out. An
  // empty search text is found in every text, that of an empty cell included, which is why
  // NotContainsText with one does not match.
  const Case cases[] = {
      {"NotContainsText x", CfRule::NotContainsText{"x", red}, true},
      {"Blanks", CfRule::Blanks{red}, true},
      {"NoErrors", CfRule::NoErrors{red}, true},
      {"ContainsText empty", CfRule::ContainsText{"", red}, true},
      {"BeginsWith empty", CfRule::BeginsWith{"", red}, true},
      {"EndsWith empty", CfRule::EndsWith{"", red}, true},
      {"NotContainsText empty", CfRule::NotContainsText{"", red}, false},
      {"NoBlanks", CfRule::NoBlanks{red}, false},
      {"Duplicate", CfRule::Duplicate{red}, false},
      {"Unique", CfRule::Unique{red}, false},
      {"Top10", CfRule::Top10{.rank = 0, .style = red}, false},
      {"AboveAverage", CfRule::AboveAverage{.below = true, .equal = true, .style = red}, false},
      {"TimePeriod", CfRule::TimePeriod{"thisMonth", red}, false},
  };
  for (const Case& c : cases) {
    Book b;
    b.put("A1", Value::number(-5));  // numbers elsewhere in the range
    b.put("A3", Value::number(-5));
    b.rule("A1:A3", c.rule);
    EXPECT_EQ(b.styled("A2"), c.on_empty) << c.name;
  }

  struct Text {
    CfRule rule;
    Value v;
    bool match;
  };
  // The text rules read the cell as displayed, whatever its type: a true value begins with tr, a
  // division error ends in 0! and 0.25 ends in 5. Case is ignored beyond ASCII too, so ÄB is found
  // in xäbx. A cell of spaces alone counts as blank.
  const Text texts[] = {
      {CfRule::ContainsText{"ABC", red}, Value::text("xabcx"), true},
      {CfRule::BeginsWith{"tr", red}, Value::boolean(true), true},
      {CfRule::EndsWith{"0!", red}, Value::error(CellError::Div0), true},
      {CfRule::EndsWith{"5", red}, Value::number(0.25), true},
      {CfRule::ContainsText{"ÄB", red}, Value::text("xäbx"), true},
      {CfRule::Blanks{red}, Value::text("   "), true},
      {CfRule::NoBlanks{red}, Value::text("   "), false},
      {CfRule::Errors{red}, Value::error(CellError::NA), true},
      {CfRule::NoErrors{red}, Value::error(CellError::NA), false},
  };
  for (const Text& t : texts) {
    Book b;
    b.put("A1", t.v);
    b.rule("A1", t.rule);
    EXPECT_EQ(b.styled("A1"), t.match) << t.v.display();
  }
}

TEST(CfLook, DuplicatesAndUniquesCompareCellTextsWithoutCase) {
  Book b;
  b.put("A1", Value::number(1));
  b.put("A2", Value::text("1"));
  b.put("A3", Value::text("Apple"));
  b.put("A4", Value::text("APPLE"));
  b.put("A5", Value::boolean(true));
  b.put("A6", Value::text("true"));
  b.put("A7", Value::text("pear"));
  // Texts are compared, not values: the number 1 equals the text 1, and the boolean equals the
  // text true. Both rules have priority 1, which does no harm as no cell can match both. The empty
  // A8 is neither a duplicate nor unique.
  b.rule("A1:A8", CfRule::Duplicate{red});
  b.rule("A1:A8", CfRule::Unique{green});
  for (std::string_view a1 : {"A1", "A2", "A3", "A4", "A5", "A6"}) EXPECT_EQ(b.look(a1)->style->fill, red.fill) << a1;
  EXPECT_EQ(b.look("A7")->style->fill, green.fill);
  EXPECT_FALSE(b.look("A8"));

  // Figures shared by rules over the same ranges still count texts for the rule that reads them.
  Book shared;
  shared.column("A1", {5, 4, 4, 1});
  shared.rule("A1:A4", CfRule::Top10{.rank = 1, .style = green}, 1);
  shared.rule("A1:A4", CfRule::Duplicate{red}, 2);
  // One cache for all three looks. The Top10 rule needs only numbers and the Duplicate rule needs
  // text counts over the same ranges, so figures kept for the first must also hold what the second
  // reads. A1 holds the top value 5, A2 one of two 4s, and A4 a single 1 that matches neither
  // rule.
  cf::CfCache cache;
  EXPECT_EQ(cache.look(shared.wb, 0, 0, 0)->style->fill, green.fill);
  EXPECT_EQ(cache.look(shared.wb, 0, 1, 0)->style->fill, red.fill);
  EXPECT_FALSE(cache.look(shared.wb, 0, 3, 0));

  // A cell inside two ranges of one rule counts twice.
  Book twice;
  twice.put("A1", Value::text("solo"));
  twice.rule("A1,A1:A2", CfRule::Duplicate{red});
  EXPECT_TRUE(twice.styled("A1"));
}

TEST(CfLook, TopAndBottomValues) {
  struct Case {
    std::vector<double> numbers;
    CfRule::Top10 rule;
    std::vector<bool> match;
  };
  // The rank sets a limit value, and everything level with it matches: in 5, 5, 5, 1 the second
  // lowest is 5, so bottom 2 takes all four. A rank of 0 works as 1, and one beyond the count
  // takes every number. Percentages round down but give at least one: 10 percent of five numbers
  // is 0.5 and marks one, 25 percent of ten is 2.5 and marks two.
  const Case cases[] = {
      {{1, 9, 9, 3}, {.rank = 0, .style = red}, {false, true, true, false}},
      {{1, 2, 3, 4, 5}, {.percent = true, .rank = 10, .style = red}, {false, false, false, false, true}},
      {{5, 5, 5, 1}, {.rank = 1, .style = red}, {true, true, true, false}},
      {{5, 5, 5, 1}, {.bottom = true, .rank = 2, .style = red}, {true, true, true, true}},
      {{1, 2, 3, 4}, {.bottom = true, .rank = 1, .style = red}, {true, false, false, false}},
      {{1, 2, 3, 4}, {.rank = 40, .style = red}, {true, true, true, true}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {.percent = true, .rank = 25, .style = red},
       {false, false, false, false, false, false, false, false, true, true}},
  };
  for (const Case& c : cases) {
    Book b;
    b.column("A1", c.numbers);
    // The range is longer than the numbers, so a percentage must be taken of the numbers and not
    // of the cells: 10 percent of twenty cells would mark two values instead of one.
    b.rule("A1:A20", c.rule);
    for (std::size_t i = 0; i < c.numbers.size(); ++i)
      EXPECT_EQ(b.styled("A" + std::to_string(i + 1)), c.match[i]) << "rank " << c.rule.rank << " row " << i + 1;
  }
  Book text;
  text.put("A1", Value::text("9"));
  text.rule("A1:A2", CfRule::Top10{.rank = 1, .style = red});
  EXPECT_FALSE(text.styled("A1"));  // only numbers take part
}

TEST(CfLook, AboveAndBelowAverage) {
  struct Case {
    CfRule::AboveAverage rule;
    std::vector<bool> match;  // for 1, 2, 3
  };
  // The mean is 2 and the comparison is strict unless equal is set, so only then does the 2 match.
  // With one deviation of about 0.816 the limits are about 2.816 and 1.184, which 3 and 1 pass.
  // Dividing by n - 1 would give a deviation of 1 and a limit of 3, and the 3 would no longer
  // match.
  const Case cases[] = {
      {{.style = red}, {false, false, true}},
      {{.equal = true, .style = red}, {false, true, true}},
      {{.below = true, .style = red}, {true, false, false}},
      {{.std_dev = 1, .style = red}, {false, false, true}},
      {{.below = true, .std_dev = 1, .style = red}, {true, false, false}},
  };
  for (const Case& c : cases) {
    Book b;
    b.column("A1", {1, 2, 3});
    b.rule("A1:A3", c.rule);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(b.styled("A" + std::to_string(i + 1)), c.match[i]);
  }
  // Population deviation: the limit with one deviation is 2.8165, so 2.81 stays under it.
  Book b;
  b.column("A1", {1, 2, 3});
  const cf::RuleStats st = cf::rule_stats(b.wb.sheet(0), CondFormat{{*RangeRef::parse("A1:A3")}, CfRule::Blanks{}});
  EXPECT_EQ(st.mean, 2.0);
  // Squared distances from the mean are 1, 0 and 1, divided by the three values.
  EXPECT_EQ(st.deviation, std::sqrt(2.0 / 3.0));
  EXPECT_NEAR(st.mean + st.deviation, 2.8165, 1e-4);
}

TEST(CfLook, StatisticsClipToTheUsedRange) {
  Book b;
  b.put("C3", Value::number(2));
  b.put("D4", Value::text("Hi"));
  b.put("B2", Value::number(-1));
  // All columns, then D4 once more. Only the used cells are to be walked, as whole columns span
  // over a million rows each.
  const cf::RuleStats st = cf::rule_stats(b.wb.sheet(0), CondFormat{{RangeRef::cols(0, 16383), RangeRef::cell(at("D4"))},
                                                              CfRule::Blanks{}});
  // The order is that of the sheet, B2 before C3, not the order the cells were put in.
  EXPECT_EQ(st.numbers, (std::vector<double>{-1, 2}));
  // Counted once for each range that covers D4, under its lower-case text. Numbers are counted by
  // their text as well, but texts take no part in the mean: (-1 + 2) / 2 is 0.5.
  EXPECT_EQ(st.text_counts.at("hi"), 2u);
  EXPECT_EQ(st.text_counts.at("-1"), 1u);
  EXPECT_EQ(st.mean, 0.5);
}

// 2026-12-13, a Sunday, at noon UTC.
constexpr double sunday_ms = 20800 * 86'400'000.0 + 43'200'000.0;
// The same day as a cell's date number: day 20800 since 1970 plus 25569, the date number of
// 1970-01-01.
constexpr double sunday = 46369;

TEST(CfLook, TimePeriodsFollowTheClock) {
  struct Case {
    std::string_view period;
    double clock_ms;
    double value;
    bool match;
  };
  const double saturday_ms = sunday_ms + 6 * 86'400'000.0;
  // Weeks run from Sunday to Saturday, so both clocks give the same week, sunday to sunday + 6;
  // last week then starts at sunday - 7 and next week ends at sunday + 13. The last seven days are
  // today and the six before it. The month before January lies in the year before: the clock
  // stands at 2026-01-15 and 46022 is 2025-12-31. Period names must match in case, and an unknown
  // one matches nothing.
  const Case cases[] = {
      {"today", sunday_ms, sunday + 0.75, true},  // the time of day does not count
      {"yesterday", sunday_ms, sunday - 1, true},
      {"tomorrow", sunday_ms, sunday + 1, true},
      {"thisWeek", sunday_ms, sunday, true},
      {"thisWeek", sunday_ms, sunday + 6, true},
      {"thisWeek", sunday_ms, sunday + 7, false},
      {"thisWeek", sunday_ms, sunday - 1, false},
      {"thisWeek", saturday_ms, sunday, true},
      {"thisWeek", saturday_ms, sunday + 6, true},
      {"thisWeek", saturday_ms, sunday + 7, false},
      {"lastWeek", saturday_ms, sunday - 7, true},
      {"nextWeek", saturday_ms, sunday + 13, true},
      {"last7Days", sunday_ms, sunday, true},
      {"last7Days", sunday_ms, sunday - 6, true},
      {"last7Days", sunday_ms, sunday - 7, false},
      {"last7Days", sunday_ms, sunday + 1, false},
      {"thisMonth", sunday_ms, 46357, true},   // 2026-12-01
      {"nextMonth", sunday_ms, 46388, true},   // 2027-01-01
      {"lastMonth", sunday_ms, 46356, true},   // 2026-11-30
      {"lastMonth", 20468 * 86'400'000.0, 46022, true},  // from January back to December 2025
      {"ThisMonth", sunday_ms, 46357, false},
      {"someday", sunday_ms, sunday, false},
  };
  for (const Case& c : cases) {
    const ScopedClock clock(c.clock_ms);
    Book b;
    b.put("A1", Value::number(c.value));
    b.rule("A1", CfRule::TimePeriod{std::string(c.period), red});
    EXPECT_EQ(b.styled("A1"), c.match) << c.period << " " << c.value;
  }
  const ScopedClock clock(sunday_ms);
  Book b;
  b.put("A1", Value::text("2026-12-13"));
  b.rule("A1", CfRule::TimePeriod{"today", red});
  EXPECT_FALSE(b.styled("A1"));  // a text that looks like a date
  // Declared inside the scope of the Sunday clock and takes over from it. With no time given,
  // today is day 46302, 67 days before that Sunday.
  const ScopedClock before_1970(std::nullopt);
  b.put("A1", Value::number(46302));
  EXPECT_TRUE(b.styled("A1"));
}

TEST(CfLook, ExpressionsMoveFromTheTopLeftCell) {
  Book b;
  b.column("A1", {1, -1, 2});
  // The formula is written for A1, the top left cell, and its relative references move with the
  // cell tested. An empty cell counts as 0, so B1 fails the test.
  b.rule("A1:B3", CfRule::Expression{"A1>0", red});
  b.rule("C1:C3", CfRule::Expression{"$A$1>0", red});
  // A formula that does not parse makes a rule that matches nothing, not an error.
  b.rule("D2:D3", CfRule::Expression{"not a formula(", red});
  // The result is the text true, not a boolean, and still counts as a match.
  b.rule("E1", CfRule::Expression{"\"true\"", red});
  EXPECT_TRUE(b.styled("A1"));
  EXPECT_FALSE(b.styled("A2"));  // tests A2>0
  EXPECT_TRUE(b.styled("A3"));
  EXPECT_FALSE(b.styled("B1"));  // tests B1>0
  EXPECT_TRUE(b.styled("C2"));
  EXPECT_TRUE(b.styled("C3"));
  EXPECT_FALSE(b.styled("D3"));
  EXPECT_TRUE(b.styled("E1"));

  // The arguments are the row and column the formula was written for, then those of the cell it is
  // wanted at, all zero-based. With no distance between them the text comes back as it was, equals
  // sign included.
  EXPECT_EQ(cf::relative("=A1>0", 0, 0, 0, 0), "=A1>0");
  // One row down and two columns right turn A1 into C2; both leading equals signs are dropped.
  EXPECT_EQ(cf::relative("==A1>0", 0, 0, 1, 2), "C2>0");
  // Three rows down and one column right: only the parts without a dollar sign move, so $A1
  // becomes $A4 and B$1 becomes C$1.
  EXPECT_EQ(cf::relative("$A1+B$1", 0, 0, 3, 1), "$A4+C$1");
  EXPECT_EQ(cf::relative("A2", 1, 0, 0, 0), "A1");
  // A text that does not parse is returned unchanged.
  EXPECT_EQ(cf::relative("nope(", 0, 0, 1, 1), "nope(");
}

TEST(CfLook, ShiftedTreesEvaluateAsTheirPrintedTexts) {
  Book b;
  b.column("A1", {1, 2, 3, 4});
  b.put("B1", Value::text("x"));
  // Besides plain values these include functions that need the reference itself, such as OFFSET,
  // ISREF and ROW, and references to the last row and column, which any move down or right pushes
  // off the grid.
  const std::string_view formulas[] = {"A1*2", "SUM(A1:A2)", "A1+$B$1", "==A2", "OFFSET(A1,1,0)", "A1048576",
                                       "XFD1+1", "Sheet1!A1:B1", "\"text\"&A1",
                                       "SUM(A1:B2)+COUNT(1:1)", "ISREF(A1)", "ROW(A1)+COLUMN(B2)"};
  // Shared by all formulas and cells below, so whatever it keeps from one cell must still be right
  // for the next distance.
  cf::CfCache cache;
  // A later range may lie above or left of the first one, moving references off the grid.
  for (CellRef top : {CellRef{0, 0}, CellRef{2, 2}})
    for (std::string_view f : formulas)
      for (CellRef cell : {CellRef{0, 0}, CellRef{2, 1}, CellRef{1, 3}}) {
        // The slower path taken as the standard: the moved formula is printed as text and
        // evaluated afresh. From C3 to A1 the distance is two up and two left, which puts A1
        // itself off the grid, and both paths must show the same result there too.
        const std::string moved = cf::relative(f, top.row, top.col, cell.row, cell.col);
        const Value by_text = calc::evaluate(b.wb, 0, cell.row, cell.col, moved);
        const Value by_tree = cache.eval_rule_formula(b.wb, 0, std::string(f), top, cell.row, cell.col);
        EXPECT_EQ(by_tree.display(), by_text.display()) << f << " from " << top.a1() << " at " << cell.a1();
      }
}

}  // namespace
}  // namespace quorvane
