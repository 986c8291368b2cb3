// Chart data resolution: series names, values, colours, kinds, categories, caps and trendlines.
#include "chart/resolve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/style.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Checks how a chart's stored formula texts become drawable data when they are resolved against a
// workbook. The helpers build a workbook in memory, put values and formats into cells by address,
// and wrap series in a chart; the tests then hand it to resolve, or call nums, parse_ref,
// value_text and series_color directly. Sheet indexes follow the order of the names passed to
// book_with, and the index given to resolve, nums and parse_ref is the sheet that an address
// without a sheet name belongs to. Tests that need a workbook build their own, so none depends on
// another.
Workbook book_with(std::initializer_list<const char*> sheet_names) {
  Workbook wb = Workbook::without_sheets();
  for (const char* n : sheet_names) wb.sheets.push_back(Workbook::share(Sheet(n)));
  return wb;
}

// ASSERT_TRUE can only be used in a function returning void. On a bad address it leaves this
// helper alone; the calling test is marked failed but runs on without the cell.
void put(Workbook& wb, std::size_t sheet, const char* a1, Value v) {
  const auto at = CellRef::parse(a1);
  ASSERT_TRUE(at);
  wb.sheet_mut(sheet)->set_value(at->row, at->col, std::move(v));
}

// The cell stores only the id that interning returned, and that id belongs to this workbook's own
// style table. The style differs from a default one in its number format alone.
void style(Workbook& wb, std::size_t sheet, const char* a1, const char* code) {
  Style st;
  st.num_fmt = NumFmt(code);
  const StyleId id = wb.styles.intern(st);
  const auto at = CellRef::parse(a1);
  wb.sheet_mut(sheet)->set_style(at->row, at->col, id);
}

// An absent name or category list is a different input from an empty text, so both stay optional.
// Tests pass {} for the name to reach the third argument with no name set.
Series series(std::string values, std::optional<std::string> name = std::nullopt,
              std::optional<std::string> categories = std::nullopt) {
  Series s;
  s.values = std::move(values);
  s.name = std::move(name);
  s.categories = std::move(categories);
  return s;
}

Chart chart_of(ChartKind kind, std::vector<Series> s) {
  Chart c;
  c.kind = kind;
  c.series = std::move(s);
  return c;
}

// Values as texts, "-" for a missing entry, so a whole list compares at once.
std::string show(const NumList& v) {
  std::string out;
  for (double x : v) {
    if (!out.empty()) out += ' ';
    out += is_present(x) ? number_to_text(x) : "-";
  }
  return out;
}

TEST(ChartResolve, SeriesNames) {
  Workbook wb = book_with({"Sheet1", "My Sheet", "It's"});
  put(wb, 0, "A1", Value::text("Alpha"));
  put(wb, 1, "A1", Value::text("Beta"));
  put(wb, 2, "A1", Value::text("Gamma"));
  put(wb, 0, "B1", Value::text("a"));
  // B2 stays empty on purpose: B1:B3 must read "a b", with no second space for the empty cell.
  put(wb, 0, "B3", Value::text("b"));
  // Twenty texts are more than a name takes: the case for C1:C20 stops after t8.
  for (int r = 1; r <= 20; ++r) put(wb, 0, ("C" + std::to_string(r)).c_str(), Value::text("t" + std::to_string(r)));
  put(wb, 0, "E1", Value::number(12.5));
  struct Case {
    std::optional<std::string> name;
    std::string want;
  };
  // Inside quotes a doubled mark stands for a single one, for sheet names and for string constants
  // alike: 'It''s' finds the sheet It's, and "Say ""hi""" gives Say "hi". A name that evaluates to
  // an error shows the error's text, while one that yields no text at all falls back to the
  // automatic name.
  const Case cases[] = {
      {"Q1", "Q1"},  // a bare address is taken literally
      {"=Sheet1!A1", "Alpha"},
      {"Sheet1!A1", "Alpha"},
      {"  sheet1!A1 ", "Alpha"},
      {"'My Sheet'!A1", "Beta"},
      {"'It''s'!A1", "Gamma"},
      {"Nope!A1", "Nope!A1"},  // no such sheet: not a reference, so the text itself
      {"\"Say \"\"hi\"\"\"", "Say \"hi\""},
      {"=Sheet1!B1:B3", "a b"},
      {"=Sheet1!C1:C20", "t1 t2 t3 t4 t5 t6 t7 t8"},
      {"=Sheet1!E1", "12.5"},
      {"=Sheet1!D1:D4", "Series1"},  // only empty texts
      {"=1/0", "#DIV/0!"},
      {"", "Series1"},
      {"   ", "Series1"},
      {"\"\"", "Series1"},
      {std::nullopt, "Series1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.value_or("<none>"));
    const ChartData d = resolve(wb, 0, chart_of(ChartKind::ColumnClustered, {series("(1)", c.name)}));
    ASSERT_EQ(d.series.size(), 1u);
    EXPECT_EQ(d.series[0].name, c.want);
  }
  // The automatic number is the series' index plus one, so index 1 gives Series2 and index 2 gives
  // Series3, whether the name is empty or only a space.
  const ChartData three =
      resolve(wb, 0, chart_of(ChartKind::Line, {series("(1)"), series("(1)", ""), series("(1)", " ")}));
  EXPECT_EQ(three.series[1].name, "Series2");
  EXPECT_EQ(three.series[2].name, "Series3");
}

// A parenthesised list is split at its outer commas and each piece adds its own values. A piece
// that yields no number still adds one missing entry, whereas an empty piece, as in (1,,2), adds
// nothing.
TEST(ChartResolve, ValueLists) {
  Workbook wb = book_with({"Sheet1"});
  put(wb, 0, "A1", Value::number(4));
  put(wb, 0, "A2", Value::text("12"));
  put(wb, 0, "A3", Value::boolean(true));
  put(wb, 0, "A4", Value::error(CellError::Div0));
  put(wb, 0, "A5", Value::number(7));
  struct Case {
    std::string text;
    std::string want;
  };
  // Commas inside braces or a function call do not split: {1,2} stays one array and SUM(A1,A5) is
  // 4 + 7 = 11. In the deeply nested case four splits peel off 6, 5, 4 and 3; the remaining (1,2)
  // is evaluated as one formula and gives a single missing entry in front of them.
  const Case cases[] = {
      {"(1,2,3)", "1 2 3"},
      {"((1,2),(3,4))", "1 2 3 4"},
      {"((1,2))", "-"},                      // one piece: evaluated whole, a union of constants
      {"(((((1,2),3),4),5),6)", "- 3 4 5 6"},  // the fifth level is one formula
      {"({1,2},A5)", "1 2 7"},
      {"Sheet1!$A$1:$A$5", "4 - - - 7"},     // a text, a boolean and an error are no numbers
      {"=SUM(A1,A5)", "11"},
      {"=SUM(A1:A5)", "-"},  // the error in A4
      {"(1,,2)", "1 2"},
      {"", ""},
      {"Nope!A1:A3", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(show(nums(wb, 0, c.text)), c.want);
  }
  // A reference to a sheet that does not exist has no first cell to take a format from, so the
  // series gets General. An empty formula gives an empty list, not a list with one missing entry.
  const ChartData d = resolve(wb, 0, chart_of(ChartKind::Line, {series("Nope!A1:A3"), series("")}));
  EXPECT_EQ(d.series[0].num_fmt, "General");
  EXPECT_TRUE(d.series[1].values.empty());
}

TEST(ChartResolve, ListsStopAtTheirCap) {
  Workbook wb = book_with({"Sheet1"});
  // Each row holds its own zero-based index, so a value in a result tells which row it was read
  // from.
  for (std::uint32_t r = 0; r < 120'000; ++r) wb.sheet_mut(0)->set_value(r, 0, Value::number(r));
  EXPECT_EQ(nums(wb, 0, "A1:A120000").size(), max_chart_values);
  // The cap holds for the whole list, not for each piece. The first piece fills entries 0 to
  // 59,999, so entry 60,000 is row 0 of the second piece, and the last entry is 39,999: 60,000 +
  // 40,000 = 100,000 values.
  const NumList two = nums(wb, 0, "(A1:A60000,A1:A60000)");
  ASSERT_EQ(two.size(), max_chart_values);
  EXPECT_EQ(two[60'000], 0);
  EXPECT_EQ(two.back(), 39'999);
}

TEST(ChartResolve, Colours) {
  using render::Rgba;
  const auto& theme = Theme::default_colors;
  EXPECT_EQ(series_color(theme, 0), Rgba::hex(0x156082));
  EXPECT_EQ(series_color(theme, 5), Rgba::hex(0x4EA72E));
  // Index 6 starts over with the first accent, lightened by 0.4, so that it can be told from index
  // 0. By index 36 the plain accent is back.
  const RgbTriple lighter = apply_tint({0x15, 0x60, 0x82}, 0.4);
  EXPECT_EQ(series_color(theme, 6), (Rgba{lighter.r, lighter.g, lighter.b, 255}));
  EXPECT_EQ(series_color(theme, 36), Rgba::hex(0x156082));

  Workbook wb = book_with({"Sheet1"});
  // Series 1 takes its colour from slot 5. Changing only that slot shows that resolve reads the
  // workbook's theme, while series 0 keeps the default accent.
  wb.theme.colors[5] = 0x102030;  // accent 2 of this workbook
  Chart c = chart_of(ChartKind::ColumnClustered, {series("(1)"), series("(1)"), series("(1)"), series("(1)")});
  c.series[2].color = Color::rgb(0xFFAB12CD);  // the top byte shows nowhere
  const auto dark = apply_tint({0xE8, 0xE8, 0xE8}, -0.5);
  // The tint here counts in thousandths: -500 matches the -0.5 passed to apply_tint above, and
  // slot 2 is the E8E8E8 grey given there.
  c.series[3].color = Color::theme(2, -500);
  const ChartData d = resolve(wb, 0, c);
  EXPECT_EQ(d.series[0].color, Rgba::hex(0x156082));
  EXPECT_EQ(d.series[1].color, Rgba::hex(0x102030));  // the workbook's own theme
  EXPECT_EQ(d.series[2].color, Rgba::hex(0xAB12CD));
  EXPECT_EQ(d.series[3].color, (Rgba{dark.r, dark.g, dark.b, 255}));
}

TEST(ChartResolve, Kinds) {
  Workbook wb = book_with({"Sheet1"});
  // In a combo chart the first series becomes columns and later ones lines, unless a series names
  // a kind of its own. Combo as a series' own kind does not count as one, so the last series comes
  // out as a line.
  Chart combo = chart_of(ChartKind::Combo, {series("(1)"), series("(1)"), series("(1)"), series("(1)"), series("(1)")});
  combo.series[3].kind = ChartKind::Area;
  combo.series[4].kind = ChartKind::Combo;
  std::vector<ChartKind> got;
  for (const auto& s : resolve(wb, 0, combo).series) got.push_back(s.kind);
  EXPECT_EQ(got, (std::vector<ChartKind>{ChartKind::ColumnClustered, ChartKind::Line, ChartKind::Line,
                                         ChartKind::Area, ChartKind::Line}));
  Chart line = chart_of(ChartKind::Line, {series("(1)"), series("(1)")});
  line.series[1].kind = ChartKind::ColumnClustered;  // kept; the renderer decides what it draws
  const ChartData d = resolve(wb, 0, line);
  EXPECT_EQ(d.series[0].kind, ChartKind::Line);
  EXPECT_EQ(d.series[1].kind, ChartKind::ColumnClustered);
}

TEST(ChartResolve, Categories) {
  Workbook wb = book_with({"Sheet1"});
  // With the format d-mmm the date serials 45000 and 45001 read 15-Mar and 16-Mar. A3 has no
  // format and holds a text, which is passed on as it is.
  put(wb, 0, "A1", Value::number(45000));
  put(wb, 0, "A2", Value::number(45001));
  put(wb, 0, "A3", Value::text("x"));
  style(wb, 0, "A1", "d-mmm");
  style(wb, 0, "A2", "d-mmm");
  put(wb, 0, "B1", Value::number(0.5));
  put(wb, 0, "C1", Value::number(0.25));
  style(wb, 0, "C1", "0%");
  // C2 stays empty, so the block B1:C2 ends in an empty label: empty cells keep their place among
  // the categories.
  put(wb, 0, "B2", Value::number(3));
  // Numbered when no series has categories: the longest series decides.
  EXPECT_EQ(resolve(wb, 0, chart_of(ChartKind::Line, {series("(1,2,3)"), series("(1,2,3,4,5)"), series("(1,2,3,4)")}))
                .categories,
            (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // With no series there is no longest one to count, so there are no numbered labels either.
  EXPECT_TRUE(resolve(wb, 0, chart_of(ChartKind::Line, {})).categories.empty());
  // Three labels come back for two values: the label list is not cut to the length of the series.
  EXPECT_EQ(resolve(wb, 0, chart_of(ChartKind::Line, {series("(1,2)", {}, "Sheet1!A1:A3")})).categories,
            (std::vector<std::string>{"15-Mar", "16-Mar", "x"}));
  // The same numbers as constants have no cell behind them and so no date format; they read as
  // plain numbers.
  EXPECT_EQ(resolve(wb, 0, chart_of(ChartKind::Line, {series("(1,2)", {}, "(45000,45001)")})).categories,
            (std::vector<std::string>{"45000", "45001"}));
  // A block is read row by row; each number through its own cell's format.
  EXPECT_EQ(resolve(wb, 0, chart_of(ChartKind::Line, {series("(1)", {}, "B1:C2")})).categories,
            (std::vector<std::string>{"0.5", "25%", "3", ""}));
  // The first series with labels supplies them; an empty list leaves them to the next series.
  EXPECT_EQ(resolve(wb, 0, chart_of(ChartKind::Line, {series("(1)", {}, ""), series("(1)", {}, "(\"p\",\"q\")"),
                                                      series("(1)", {}, "(\"r\")")}))
                .categories,
            (std::vector<std::string>{"p", "q"}));
}

TEST(ChartResolve, ScatterXValues) {
  Workbook wb = book_with({"Sheet1"});
  put(wb, 0, "A1", Value::number(1));
  put(wb, 0, "A2", Value::text("two"));
  put(wb, 0, "A3", Value::number(3));
  put(wb, 0, "B1", Value::number(10));
  put(wb, 0, "B3", Value::number(30));
  // The text in A2 is enough to rule out x values for the whole series; the three cells then serve
  // as category labels.
  const ChartData texts = resolve(wb, 0, chart_of(ChartKind::Scatter, {series("(5,6,7)", {}, "A1:A3")}));
  EXPECT_FALSE(texts.series[0].x_values);
  EXPECT_EQ(texts.categories, (std::vector<std::string>{"1", "two", "3"}));
  // An empty cell does not rule out x values as a text does. B2 stays in the list as a missing
  // entry, so 10 and 30 still line up with 5 and 7.
  const ChartData xs = resolve(wb, 0, chart_of(ChartKind::Scatter, {series("(5,6,7)", {}, "B1:B3")}));
  ASSERT_TRUE(xs.series[0].x_values);
  EXPECT_EQ(show(*xs.series[0].x_values), "10 - 30");
  // A scatter series in a line chart gets x values too; a line series in a line chart does not.
  Chart mixed = chart_of(ChartKind::Line, {series("(5,6,7)", {}, "B1:B3"), series("(1)", {}, "B1:B3")});
  mixed.series[0].kind = ChartKind::ScatterLines;
  const ChartData m = resolve(wb, 0, mixed);
  EXPECT_TRUE(m.series[0].x_values);
  EXPECT_FALSE(m.series[1].x_values);
  // Bubble sizes are read by the same list rules as values, so the text "x" becomes a missing
  // size. Without categories the series has no x values.
  Chart bubble = chart_of(ChartKind::Bubble, {series("(5,6)")});
  bubble.series[0].bubble_sizes = "(2,\"x\")";
  const ChartData b = resolve(wb, 0, bubble);
  ASSERT_TRUE(b.series[0].bubble_sizes);
  EXPECT_EQ(show(*b.series[0].bubble_sizes), "2 -");
  EXPECT_FALSE(b.series[0].x_values);
}

TEST(ChartResolve, NumberFormatOfTheFirstValueCell) {
  Workbook wb = book_with({"Sheet1", "Data"});
  put(wb, 1, "B2", Value::number(1));
  style(wb, 1, "B2", "0.00");
  // Only the top cell of B2:B9 is styled, and its format stands for the whole series. The
  // constants in (1,2) have no cell, so they get General.
  const ChartData d = resolve(wb, 0, chart_of(ChartKind::Line, {series("Data!$B$2:$B$9"), series("(1,2)"), series("B2")}));
  EXPECT_EQ(d.series[0].num_fmt, "0.00");
  EXPECT_EQ(d.series[1].num_fmt, "General");
  EXPECT_EQ(d.series[2].num_fmt, "General");  // B2 of the chart's own sheet
}

TEST(ChartResolve, CapsAndTrendlines) {
  Workbook wb = book_with({"Sheet1"});
  // 300 series are more than a chart keeps; the surplus is dropped and resolving still succeeds.
  std::vector<Series> many(300, series("(1)"));
  EXPECT_EQ(resolve(wb, 0, chart_of(ChartKind::Line, many)).series.size(), max_chart_series);

  Series s = series("(1,2)");
  s.color = Color::rgb(0x112233);
  // Twenty trendlines exceed the cap for one series. Those set up below sit at indexes 1 to 3,
  // inside the part that is kept, and index 0 stays at its defaults to show what is filled in.
  s.trendlines.resize(20);
  s.trendlines[1].color = Color::rgb(0x445566);
  s.trendlines[1].dash = LineDash::Solid;
  s.trendlines[2].dash = LineDash::SysDot;
  s.trendlines[3].name = "Fit";
  s.trendlines[3].forward = 2;
  s.trendlines[3].intercept = 1;
  const ChartData d = resolve(wb, 0, chart_of(ChartKind::Line, {s}));
  const auto& t = d.series[0].trendlines;
  ASSERT_EQ(t.size(), max_series_trendlines);
  EXPECT_EQ(t[0].color, render::Rgba::hex(0x112233));  // no colour of its own: its series'
  EXPECT_EQ(t[1].color, render::Rgba::hex(0x445566));
  EXPECT_TRUE(t[0].dash);  // no line style is drawn dashed
  EXPECT_FALSE(t[1].dash);
  EXPECT_TRUE(t[2].dash);
  EXPECT_EQ(t[3].name, "Fit");
  EXPECT_EQ(t[3].forward, 2);
  EXPECT_EQ(t[3].intercept, 1);
}

TEST(ChartResolve, ParseRef) {
  Workbook wb = book_with({"Sheet1", "My Sheet"});
  // Blanks, repeated equals signs, dollar signs and the case of the sheet name make no difference.
  // Rows and columns count from zero, so B2:C3 has its corners at 1,1 and 2,2.
  const auto a = parse_ref(wb, 0, " ==  'my sheet'!$B$2:C3 ");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->first, 1u);
  EXPECT_EQ(a->second, RangeRef(1, 1, 2, 2));
  // Without a sheet name the result carries the index passed in, here 1.
  const auto b = parse_ref(wb, 1, "A:B");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->first, 1u);
  EXPECT_TRUE(b->second.spans_all_rows());
  // Nothing is returned for an unknown sheet, for a formula that is more than a reference, or when
  // no address follows the exclamation mark.
  EXPECT_FALSE(parse_ref(wb, 0, "Other!A1"));
  EXPECT_FALSE(parse_ref(wb, 0, "SUM(A1)"));
  EXPECT_FALSE(parse_ref(wb, 0, "Sheet1!"));
}

TEST(ChartResolve, ValueTexts) {
  EXPECT_EQ(value_text(Value()), "");
  EXPECT_EQ(value_text(Value::number(0.1)), "0.1");
  EXPECT_EQ(value_text(Value::boolean(false)), "FALSE");
  EXPECT_EQ(value_text(Value::error(CellError::NA)), "#N/A");
  // An array is shown by its first item, so the 2 beside "x" does not appear.
  EXPECT_EQ(value_text(Value::array(*Array::create(1, 2, {Value::text("x"), Value::number(2)}))), "x");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
