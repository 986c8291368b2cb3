// Row heights, column widths, AutoFit and hiding lines of the active sheet.
#include <gtest/gtest.h>

#include "format_fixture.h"

namespace quorvane {
namespace {

using format_testing::FormatCommands;

using FormatLines = FormatCommands;

// Gives no value both for a column without an entry and for an entry without a size. Tests that
// care about the difference ask `cols.contains` as well. Columns count from 0, so C is 2.
std::optional<float> col_size(const Sheet& sh, std::uint32_t col) {
  auto it = sh.cols.find(col);
  return it == sh.cols.end() ? std::nullopt : it->second.size;
}

// `width` is in pixels and `chars` is converted to pixels; the upper limit applies to the result.
// All cases run on one sheet, so each also overwrites the sizes and hidden flags that the previous
// one left.
TEST_F(FormatLines, ColumnWidthInPixelsOrCharacters) {
  struct Case {
    std::string_view params;
    float size;  // -1: refused
  };
  // From one character up, the sizes fit 7 pixels per character plus 5: 256 gives 1797, still
  // under 1800, while 300 would give 2105 and is refused. Half a character gives half of 12.
  // Negative `chars` become 0, but a negative `width` is refused. A numeric `width` wins over
  // `chars`; one in quotes is passed over, so `chars` 2 gives 19.
  constexpr Case cases[] = {
      {R"({"chars":8.43})", 64},  {R"({"chars":0.5})", 6},   {R"({"chars":1})", 12},
      {R"({"chars":0})", 0},      {R"({"chars":-2})", 0},    {R"({"chars":256})", 1797},
      {R"({"chars":300})", -1},   {R"({"width":1800})", 1800}, {R"({"width":1800.5})", -1},
      {R"({"width":-1})", -1},    {R"({"width":30,"chars":8.43})", 30}, {R"({"width":"30","chars":2})", 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    std::string params(c.params);
    // Position 1 is just after the opening brace. The trailing comma is valid because each case
    // has at least one member of its own.
    params.insert(1, R"("cols":"C:D,F:F",)");
    const std::string got = run("home.columnWidth", params);
    if (c.size < 0) {
      EXPECT_EQ(got, "error: Column width must be between 0 and 255 characters.");
      continue;
    }
    ASSERT_EQ(got, "null");
    for (std::uint32_t col : {2u, 3u, 5u}) {
      EXPECT_EQ(col_size(sheet(), col), c.size);
      // Size 0 hides the column, and a later size above 0 shows it again: 256 characters follows a
      // case that left these columns hidden.
      EXPECT_EQ(sheet().cols.at(col).hidden, c.size == 0);
    }
    // Column E lies between the two ranges of the list and must not get an entry.
    EXPECT_FALSE(sheet().cols.contains(4));
  }
  EXPECT_EQ(run("home.columnWidth", R"({"cols":"C:C"})"), "error: invalid parameters for `home.columnWidth`: missing `width`");
}

TEST_F(FormatLines, RowHeightAndDefaultWidth) {
  // The height is in pixels though the message speaks of points: 409 points are 409 * 96 / 72 =
  // 545.33 pixels. 546 still passes and 546.5 does not.
  EXPECT_EQ(run("home.rowHeight", R"({"rows":"2:3","height":546})"), "null");
  // Rows are stored counting from 0, so key 2 is row 3, the last of "2:3".
  EXPECT_EQ(sheet().rows.at(2).size, 546.0f);
  EXPECT_TRUE(sheet().rows.at(2).custom);
  EXPECT_EQ(run("home.rowHeight", R"({"rows":"2:3","height":546.5})"), "error: Row height must be between 0 and 409 points.");
  EXPECT_EQ(run("home.rowHeight", R"({"rows":"2:3","height":-1})"), "error: Row height must be between 0 and 409 points.");
  EXPECT_EQ(run("home.rowHeight", R"({"rows":"2:3","height":"20"})"), "error: invalid parameters for `home.rowHeight`: missing `height`");
  // Height 0 hides the row and still counts as a custom height. The height of 15 set next shows it
  // again without a separate unhide.
  EXPECT_EQ(run("home.rowHeight", R"({"rows":"2:2","height":0})"), "null");
  EXPECT_TRUE(sheet().rows.at(1).hidden);
  EXPECT_TRUE(sheet().rows.at(1).custom);
  EXPECT_EQ(run("home.rowHeight", R"({"rows":"2:2","height":15})"), "null");
  EXPECT_FALSE(sheet().rows.at(1).hidden);

  // The default width is clamped to 0 to 1800 and does not fail, unlike `home.columnWidth`, which
  // refuses numbers outside its limits.
  for (auto [width, want] : {std::pair{"-5", 0.0f}, {"5000", 1800.0f}, {"70.5", 70.5f}}) {
    EXPECT_EQ(run("home.defaultWidth", std::string(R"({"width":)") + width + "}"), "null");
    EXPECT_EQ(sheet().default_col_width, want);
  }
  // `chars` is not known here, and that is reported ahead of the missing `width`.
  EXPECT_EQ(run("home.defaultWidth", R"({"chars":5})"), "error: invalid parameters for `home.defaultWidth`: unknown parameter `chars`");
  EXPECT_EQ(run("home.defaultWidth", R"({"width":"5"})"), "error: invalid parameters for `home.defaultWidth`: missing `width`");
}

TEST_F(FormatLines, LineListsAndTheSelection) {
  // A trailing comma leaves an empty last item, which is refused like any other bad item; the
  // message quotes the item as written, blanks included. A bare row number such as 5 is not a
  // range either.
  EXPECT_EQ(run("home.rowHeight", R"({"rows":"2:3,","height":30})"), "error: invalid parameters for `rows`: not a range: ");
  EXPECT_EQ(run("home.rowHeight", R"({"rows":"2:3,5","height":30})"), "error: invalid parameters for `rows`: not a range: 5");
  EXPECT_EQ(run("home.columnWidth", R"({"cols":"B:B, x ","width":30})"), "error: invalid parameters for `cols`: not a range:  x ");
  // The valid items before the bad one were not applied: the whole list must parse before a line
  // changes.
  EXPECT_TRUE(sheet().rows.empty());
  // A leading blank is accepted, and a cell reference stands for its row, so this sets rows 4, 5
  // and 7.
  EXPECT_EQ(run("home.rowHeight", R"({"rows":" 4:5,B7","height":30})"), "null");
  EXPECT_EQ(sheet().rows.size(), 3u);
  EXPECT_TRUE(sheet().rows.contains(6));
  // Without `rows`, the selection's rows; whole columns reach every row.
  select("C3:D4,B9");
  ASSERT_EQ(run("home.rowHeight", R"({"height":31})"), "null");
  EXPECT_EQ(sheet().rows.at(8).size, 31.0f);
  // The selection covers rows 3, 4 and 9. Row 4 already had an entry, so 3 + 2 = 5.
  EXPECT_EQ(sheet().rows.size(), 5u);
  select("B:B");
  ASSERT_EQ(run("home.rowHeight", R"({"height":25})"), "null");
  // Whole columns give each row of the sheet its own entry; the default height is not changed
  // instead.
  EXPECT_EQ(sheet().rows.size(), 1'048'576u);
}

TEST_F(FormatLines, AutoFitColumnWidthMeasuresShownText) {
  // Nothing to measure: an empty sheet, and a column of styled empty cells.
  ASSERT_EQ(run("home.autofitColumnWidth", R"({"cols":"A:C"})"), "null");
  EXPECT_TRUE(sheet().cols.empty());
  Style bold;
  bold.font.bold = true;
  const StyleId b = add_style(bold);
  // A styled cell without a value is stored but has no text, so column B must stay without an
  // entry.
  put("B2", Value(), b);
  put("A1", Value::text("a"));
  ASSERT_EQ(run("home.autofitColumnWidth", R"({"cols":"A:C"})"), "null");
  EXPECT_EQ(col_size(sheet(), 0), 14.0f);  // ceil(0.52 * 11 * 96 / 72 + 6): "a" in Calibri 11
  EXPECT_FALSE(sheet().cols.contains(1));

  Style indented;
  indented.align.indent = 2;
  put("C1", Value::text("a"), add_style(indented));
  // Both kinds of line break split the text, and the last one leaves an empty line. Width is taken
  // per line, so the three lines with text are not added together.
  put("C2", Value::text("W\r\nWW\nW\n"), b);
  put("D1", Value::text("aa"));
  put("D2", Value::number(0.25));
  ASSERT_EQ(run("home.autofitColumnWidth", R"({"cols":"C:D"})"), "null");
  // The widest line: "WW" in bold, 0.85 * 2 * 11 * 1.07 * 96 / 72 + 6, wider than the indented
  // "a" (2 * 9 + 0.52 * 11 * 96 / 72 + 6).
  EXPECT_EQ(col_size(sheet(), 2), 33.0f);
  EXPECT_EQ(col_size(sheet(), 3), 35.0f);  // "0.25": (0.56 * 3 + 0.28) * 11 * 96 / 72 + 6
  EXPECT_FALSE(sheet().cols.at(2).hidden);
}

// Text in a merged cell does not widen its column, so B gets no entry despite its long text. A1 is
// the header of the filter range and needs room for the button beside its text.
TEST_F(FormatLines, AutoFitColumnWidthSkipsMergesAndAllowsForFilterButtons) {
  put("A1", Value::text("a"));
  put("B1", Value::text("a long text that would widen the column"));
  on_sheet([](Sheet& sh) {
    sh.merges.push_back(format_testing::rng("B1:C1"));
    sh.autofilter = AutoFilter{format_testing::rng("A1:A5"), {}};
  });
  struct Case {
    std::uint16_t zoom;
    float width;
  };
  // Without a button "a" needs 14 pixels. The button adds 17 at zoom 100 and 33 at zoom 50, so its
  // share grows as the zoom shrinks. Below 10 it stops growing: zoom 5 gives the same 181.
  for (const Case& c : {Case{100, 31}, Case{50, 47}, Case{10, 181}, Case{5, 181}}) {
    SCOPED_TRACE(c.zoom);
    on_sheet([&](Sheet& sh) { sh.view.zoom = c.zoom; });
    ASSERT_EQ(run("home.autofitColumnWidth", R"({"cols":"A:C"})"), "null");
    EXPECT_EQ(col_size(sheet(), 0), c.width);
    EXPECT_FALSE(sheet().cols.contains(1));
  }
}

TEST_F(FormatLines, AutoFitColumnWidthOfShownFormulas) {
  put("A1", Value::number(2));
  on_sheet([](Sheet& sh) {
    Cell f = Cell::with_formula(Formula::unparsed("A1*1000"));
    // The cell is set outside the bus, so its result is supplied by hand.
    f.value = Value::number(2000);
    sh.set_cell(0, 1, f);
    sh.view.show_formulas = true;
  });
  ASSERT_EQ(run("home.autofitColumnWidth", R"({"cols":"B:B"})"), "null");
  // Copy the width now, because the second AutoFit overwrites it.
  const float shown = *col_size(sheet(), 1);
  Style hidden;
  // The hidden flag takes effect together with sheet protection. Both are set here, so B1 shows
  // its result even in the formula view, and that is what must be measured.
  hidden.protection.hidden = true;
  const StyleId h = add_style(hidden);
  on_sheet([&](Sheet& sh) {
    sh.cells.get_mut(0, 1)->style = h;
    SheetProtection p;
    // Without this permission the protected sheet would refuse the AutoFit itself.
    p.format_columns = true;
    sh.protection = p;
  });
  ASSERT_EQ(run("home.autofitColumnWidth", R"({"cols":"B:B"})"), "null");
  EXPECT_GT(shown, *col_size(sheet(), 1));  // "=A1*1000" is wider than "2000"
  EXPECT_EQ(*col_size(sheet(), 1), 39.0f);  // "2000": 0.56 * 4 * 11 * 96 / 72 + 6
}

// AutoFit gives up a size set by hand and also shows a hidden row. Row 4 is left out of the first
// call to prove that rows outside the list stay hidden.
TEST_F(FormatLines, AutoFitRowHeightShowsAndRefitsRows) {
  ASSERT_EQ(run("home.rowHeight", R"({"rows":"3:4","height":0})"), "null");
  ASSERT_EQ(run("home.rowHeight", R"({"rows":"6:6","height":50})"), "null");
  ASSERT_EQ(run("home.autofitRowHeight", R"({"rows":"3:3,6:6"})"), "null");
  EXPECT_FALSE(sheet().rows.contains(2));  // nothing to fit: back to the default, entry gone
  EXPECT_FALSE(sheet().rows.contains(5));
  EXPECT_TRUE(sheet().rows.at(3).hidden);

  Style big;
  big.font.size = 24;
  put("A4", Value::text("tall"), add_style(big));
  ASSERT_EQ(run("home.autofitRowHeight", R"({"rows":"4:4"})"), "null");
  ASSERT_TRUE(sheet().rows.contains(3));
  EXPECT_FALSE(sheet().rows.at(3).hidden);
  // A fitted height is not marked as custom, unlike one set with `home.rowHeight`.
  EXPECT_FALSE(sheet().rows.at(3).custom);
  // `value_or` turns a missing size into a failed check.
  EXPECT_GT(sheet().rows.at(3).size.value_or(0), 20.0f);
}

// Unhiding a single line also shows the line on either side of it; unhiding several shows just
// those.
TEST_F(FormatLines, UnhidingOneLineShowsItsNeighbours) {
  struct Case {
    std::string_view rows;
    std::string_view visible;  // rows 1 to 8, 'v' visible, 'h' hidden
  };
  // "5:5" shows rows 4 to 6, the same as "4:6", which adds no neighbours. Row 1 has none above it,
  // so "1:1" shows two rows.
  constexpr Case cases[] = {{"5:5", "hhhvvvhh"}, {"1:1", "vvhhhhhh"}, {"4:6", "hhhvvvhh"}, {"8:8", "hhhhhhvv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    // Hiding all nine rows again undoes what the previous case showed.
    ASSERT_EQ(run("home.hideRows", R"({"rows":"1:9"})"), "null");
    ASSERT_EQ(run("home.unhideRows", R"({"rows":")" + std::string(c.rows) + R"("})"), "null");
    std::string got;
    for (std::uint32_t r = 0; r < 8; ++r) got += sheet().rows.at(r).hidden ? 'h' : 'v';
    EXPECT_EQ(got, c.visible);
  }
  // Without `cols` the selection counts. C3 is one column, so B and D appear with it.
  select("C3");
  ASSERT_EQ(run("home.hideColumns", R"({"cols":"A:E"})"), "null");
  ASSERT_EQ(run("home.unhideColumns"), "null");
  std::string cols;
  for (std::uint32_t col = 0; col < 5; ++col) cols += sheet().cols.at(col).hidden ? 'h' : 'v';
  EXPECT_EQ(cols, "hvvvh");
}

// A hidden row may have size 0 or keep a real size. Unhiding must drop the zero, or the row would
// be shown with no height; row 2 falls back to the default height, while row 4 gets its 33 back.
TEST_F(FormatLines, HidingKeepsSizesAndUnhidingDropsZeroSizes) {
  ASSERT_EQ(run("home.rowHeight", R"({"rows":"2:2","height":0})"), "null");
  ASSERT_EQ(run("home.rowHeight", R"({"rows":"4:4","height":33})"), "null");
  ASSERT_EQ(run("home.hideRows", R"({"rows":"4:4"})"), "null");
  EXPECT_EQ(sheet().rows.at(3).size, 33.0f);
  ASSERT_EQ(run("home.unhideRows", R"({"rows":"2:4"})"), "null");
  EXPECT_FALSE(sheet().rows.at(1).hidden);
  EXPECT_FALSE(sheet().rows.at(1).size);
  EXPECT_TRUE(sheet().rows.at(1).custom);
  EXPECT_FALSE(sheet().rows.at(3).hidden);
  EXPECT_EQ(sheet().rows.at(3).size, 33.0f);
  EXPECT_FALSE(sheet().rows.contains(2));  // a line without an entry gets none
}

TEST_F(FormatLines, EveryHideAndUnhideRecalculatesTheWorkbook) {
  // Swap in the recorder before the first command, so that the counts start from zero.
  record_calc();
  for (std::string_view id : {"home.hideRows", "home.unhideRows"}) ASSERT_EQ(run(id, R"({"rows":"40:41"})"), "null") << id;
  for (std::string_view id : {"home.hideColumns", "home.unhideColumns"}) ASSERT_EQ(run(id, R"({"cols":"X:Y"})"), "null") << id;
  ASSERT_EQ(run("home.unhideRows", R"({"rows":"90:99"})"), "null");
  // Two row commands, two column commands and the unhide of rows 90 to 99, which were not hidden:
  // a full recalculation follows even when nothing changes.
  EXPECT_EQ(calc.full, 5);
  // Setting a height above 0 triggers no recalculation.
  ASSERT_EQ(run("home.rowHeight", R"({"height":30})"), "null");
  EXPECT_EQ(calc.full, 5);
  EXPECT_TRUE(calc.changed.empty());
}

TEST_F(FormatLines, ProtectedSheetsNeedTheRowOrColumnPermission) {
  // A default protection grants neither the row nor the column permission.
  on_sheet([](Sheet& sh) { sh.protection = SheetProtection{}; });
  constexpr std::string_view refused = "error: The cell or chart you're trying to change is on a protected sheet.";
  struct Case {
    std::string_view id, params;
    // True when the command needs `format_rows`, false when it needs `format_columns`.
    bool rows;
  };
  constexpr Case cases[] = {
      {"home.rowHeight", R"({"height":30})", true},      {"home.autofitRowHeight", "{}", true},
      {"home.hideRows", "{}", true},                      {"home.unhideRows", "{}", true},
      {"home.columnWidth", R"({"width":30})", false},     {"home.autofitColumnWidth", "{}", false},
      {"home.defaultWidth", R"({"width":30})", false},   {"home.hideColumns", "{}", false},
      {"home.unhideColumns", "{}", false},
  };
  const auto before = doc().wb;
  for (const Case& c : cases) EXPECT_EQ(run(c.id, c.params), refused) << c.id;
  // The same workbook object is still in place after nine refusals.
  EXPECT_EQ(doc().wb, before);
  on_sheet([](Sheet& sh) { sh.protection->format_rows = true; });
  for (const Case& c : cases) EXPECT_EQ(run(c.id, c.params), c.rows ? "null" : refused) << c.id;
  // Swapping the two permissions shows that one does not stand in for the other.
  on_sheet([](Sheet& sh) {
    sh.protection->format_rows = false;
    sh.protection->format_columns = true;
  });
  for (const Case& c : cases) EXPECT_EQ(run(c.id, c.params), c.rows ? refused : "null") << c.id;
}

}  // namespace
}  // namespace quorvane
