// Restyling ranges: range classes, the cell and row limits, the protection gate, line styles and
// the style of the active cell.
#include <gtest/gtest.h>

#include "engine/cmd/format/apply.h"
#include "format_fixture.h"

namespace quorvane {
namespace {

using format_testing::at;
using format_testing::FormatCommands;
using format_testing::rng;

using FormatApply = FormatCommands;

// Restyles ranges of different shapes and checks where the result is kept: in column entries, in
// row entries or on stored cells. A cell's own style wins over its row's, and the row's over its
// column's, so a change to whole lines must also store cells where another styled line crosses
// them. Blocks and such crossings count against a shared cell limit, and a command over it fails
// without changing the workbook. This constant is the error text for that case.
constexpr std::string_view too_large = "error: invalid parameters for `format`: selection too large to format cell by cell";

TEST_F(FormatApply, RangeClassesDecideBetweenLineEntriesAndCells) {
  struct Case {
    std::string_view range;
    std::size_t col_entries, row_entries;
    bool b2_stored, d5_bold;
  };
  // A2:XFD3 is written as a block but spans the full width, so it counts as whole rows. The whole
  // sheet takes the column route, giving 16,384 column entries and no row entry. D5 lies outside
  // the smaller ranges and shows that the change does not spill over.
  constexpr Case cases[] = {
      {"A1:XFD1048576", 16'384, 0, false, true},  // the whole sheet is whole columns
      {"1:1048576", 16'384, 0, false, true},
      {"B:C", 2, 0, false, false},
      {"2:3", 0, 2, false, false},
      {"A2:XFD3", 0, 2, false, false},
      {"B2:C3", 0, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    // Entries left by the previous case would spoil the counts below.
    s = Session();
    s.new_workbook();
    ASSERT_EQ(run("home.bold", R"({"on":true,"range":")" + std::string(c.range) + R"("})"), R"({"on":true})");
    EXPECT_EQ(sheet().cols.size(), c.col_entries);
    EXPECT_EQ(sheet().rows.size(), c.row_entries);
    EXPECT_EQ(stored("B2"), c.b2_stored);
    EXPECT_TRUE(style_at("B2").font.bold);
    EXPECT_EQ(style_at("D5").font.bold, c.d5_bold);
  }
}

TEST_F(FormatApply, StoredCellsOfWholeLinesAreRestyledAndLineEntriesWrittenEvenUnchanged) {
  put("B7", Value::number(1));
  put("Q9", Value::text("x"));
  // The cells stored at B7 and Q9 carry a style of their own, which would hide the new column
  // style, so they have to be restyled too.
  ASSERT_EQ(run("home.italic", R"({"on":true,"range":"A1:XFD1048576"})"), R"({"on":true})");
  EXPECT_TRUE(style_at("B7").font.italic);
  EXPECT_TRUE(style_at("Q9").font.italic);
  EXPECT_TRUE(sheet().rows.empty());

  s = Session();
  s.new_workbook();
  // Bold is already off here, yet column B still gets an entry that names style 0, the default.
  // Keys count from zero, so B is 1.
  ASSERT_EQ(run("home.bold", R"({"on":false,"range":"B:B"})"), R"({"on":false})");
  ASSERT_EQ(sheet().cols.size(), 1u);
  EXPECT_EQ(sheet().cols.at(1).style, std::optional<StyleId>(0));
}

// A1:AN100000 is 40 columns by 100,000 rows, exactly 4,000,000 cells, and passes.
TEST_F(FormatApply, BlocksOfFourMillionCellsPassAndOneMoreFailsCountingAllRanges) {
  // Bold off on empty cells changes no cell, so the limit is the only thing tested here.
  EXPECT_EQ(run("home.bold", R"({"on":false,"range":"A1:AN100000"})"), R"({"on":false})");
  put("A1", Value::number(5));
  const auto before = doc().wb;
  // A1:AO97561 is 41 by 97,561, or 4,000,001 cells. The second list adds 4 and 1 to a full block.
  // The third holds two blocks of 2,400,000 that would each pass alone, so the sum is what counts.
  for (std::string_view range : {"A1:AO97561", "B2:C3,A1:AN100000,Z9", "A1:D600000,E1:H600000"}) {
    SCOPED_TRACE(range);
    EXPECT_EQ(run("home.bold", R"({"on":true,"range":")" + std::string(range) + R"("})"), too_large);
    EXPECT_EQ(doc().wb, before);  // nothing changed, not even the blocks listed first
  }
  // Whole lines never count against the limit.
  EXPECT_EQ(run("home.bold", R"({"on":true,"range":"A:XFD,A1:AN100000"})"), R"({"on":true})");
}

TEST_F(FormatApply, RowsOfBlocksUpToOneHundredThousandAreRefitted) {
  // A large font in A1 that no fit has seen yet: only a queued row gets its taller height.
  Style big;
  big.font.size = 24;
  put("A1", Value::text("tall"), add_style(big));
  ASSERT_FALSE(sheet().rows.contains(0));
  // One row over the bound, so no row is queued and row 1 keeps no entry. The next call covers
  // exactly 100,000 rows and does queue them. Both touch column B alone, yet the refit measures
  // the whole row, including the large text in A1.
  EXPECT_EQ(run("home.italic", R"({"on":true,"range":"B1:B100001"})"), R"({"on":true})");
  EXPECT_FALSE(sheet().rows.contains(0));
  EXPECT_EQ(run("home.italic", R"({"on":true,"range":"B1:B100000"})"), R"({"on":true})");
  ASSERT_TRUE(sheet().rows.contains(0));
  // An entry without a size reads as 0 and fails the comparison.
  EXPECT_GT(sheet().rows.at(0).size.value_or(0), 20.0f);
}

TEST_F(FormatApply, BoldOffLeavesNoStoredCellAndUnchangedCellsAreNotCreated) {
  EXPECT_EQ(run("home.bold", R"({"range":"B2"})"), R"({"on":true})");
  EXPECT_TRUE(stored("B2"));
  // Without bold the style equals the default again, so the empty cell is dropped from storage and
  // not kept with style 0.
  EXPECT_EQ(run("home.bold", R"({"on":false,"range":"B2"})"), R"({"on":false})");
  EXPECT_FALSE(stored("B2"));
  EXPECT_EQ(sheet().cells.len(), 0u);
  EXPECT_EQ(run("home.alignTop", R"({"range":"A1:C3"})"), "null");
  // Bottom is the default vertical alignment, so nothing differs for these empty cells and none is
  // created.
  EXPECT_EQ(run("home.alignBottom", R"({"range":"D1:F3"})"), "null");
  EXPECT_FALSE(stored("E2"));
}

TEST_F(FormatApply, AnUnstoredCellOfAStyledRowStartsFromTheRowStyle) {
  Style red;
  red.fill.set_pattern(PatternType::Solid);
  red.fill.set_fg(Color::rgb(0xFF0000));
  const StyleId row_style = add_style(red);
  // Key 4 is row 5. A new cell in it hides the row's style, so bold has to be added to a copy of
  // that style or the red fill would be lost.
  on_sheet([&](Sheet& sh) { sh.rows[4].style = row_style; });
  EXPECT_EQ(run("home.bold", R"({"on":true,"range":"B5:C5"})"), R"({"on":true})");
  EXPECT_TRUE(stored("B5"));
  EXPECT_TRUE(style_at("B5").font.bold);
  EXPECT_EQ(style_at("B5").fill.fg(), Color::rgb(0xFF0000));
}

TEST_F(FormatApply, WholeColumnsReachCellsOfStyledRowsAndWholeRowsCellsOfStyledColumns) {
  Style red;
  red.fill.set_pattern(PatternType::Solid);
  red.fill.set_fg(Color::rgb(0xFF0000));
  const StyleId fill = add_style(red);
  on_sheet([&](Sheet& sh) {
    sh.rows[4].style = fill;  // row 5
    sh.cols[3].style = fill;  // column D
  });
  // Row 5's style would hide column B's new one at B5, so that crossing becomes a stored cell with
  // both fill and bold. It is the single cell stored.
  ASSERT_EQ(run("home.bold", R"({"on":true,"range":"B:B"})"), R"({"on":true})");
  EXPECT_TRUE(style_at("B5").font.bold);
  EXPECT_EQ(style_at("B5").fill.fg(), Color::rgb(0xFF0000));
  EXPECT_FALSE(style_at("A5").font.bold);
  EXPECT_EQ(sheet().cells.len(), 1u);

  // The new row entry would hide the styles of columns B and D in row 2, so B2 and D2 need cells
  // that join the column's style with italic.
  ASSERT_EQ(run("home.italic", R"({"on":true,"range":"2:2"})"), R"({"on":true})");
  EXPECT_TRUE(style_at("D2").font.italic);
  EXPECT_EQ(style_at("D2").fill.fg(), Color::rgb(0xFF0000));
  EXPECT_TRUE(style_at("B2").font.bold);  // column B's style under the row's
  EXPECT_FALSE(style_at("D3").font.italic);

  // Across the whole width the styled row's entry carries the change.
  ASSERT_EQ(run("home.strikethrough", R"({"on":true,"range":"A:XFD"})"), R"({"on":true})");
  EXPECT_TRUE(style_at("Z5").font.strike);
  EXPECT_EQ(style_at("Z5").fill.fg(), Color::rgb(0xFF0000));
  EXPECT_FALSE(stored("Z5"));
}

TEST_F(FormatApply, CrossingCellsCountAgainstTheLimit) {
  Style any;
  any.font.italic = true;
  const StyleId st = add_style(any);
  on_sheet([&](Sheet& sh) {
    for (std::uint32_t r = 0; r < 300; ++r) sh.rows[r].style = st;
  });
  // 300 styled rows across 16,383 columns would store 4,914,900 cells.
  EXPECT_EQ(run("home.bold", R"({"on":true,"range":"B:XFD"})"), too_large);
  // 300 styled rows crossing 2 columns store 600 cells. The refused call before it must have
  // stored none, or the count would be higher.
  EXPECT_EQ(run("home.bold", R"({"on":true,"range":"B:C"})"), R"({"on":true})");
  EXPECT_EQ(sheet().cells.len(), 600u);
}

TEST_F(FormatApply, RangesCoveredTwiceGiveTheSameAsOnceAndDeriveEachStyleOnce) {
  put("A1", Value::number(1));
  Style a, b;
  a.font.italic = true;
  b.font.strike = true;
  put("B1", Value::number(2), add_style(a));
  put("C1", Value::number(3), add_style(b));
  const std::size_t styles = wb().styles.size();
  // B1 and B2 lie in both blocks, so 4 + 6 - 2 = 8 cells are stored. The three source styles,
  // default, italic and strike, each yield one bold style, however many cells share it.
  ASSERT_EQ(run("home.bold", R"({"on":true,"range":"A1:B2,B1:C3"})"), R"({"on":true})");
  EXPECT_EQ(wb().styles.size(), styles + 3);  // bold default, bold italic, bold strike
  EXPECT_TRUE(style_at("B1").font.bold && style_at("B1").font.italic);
  EXPECT_TRUE(style_at("C3").font.bold);
  EXPECT_EQ(sheet().cells.len(), 8u);  // the two blocks less A3
}

TEST_F(FormatApply, ProtectedSheetsNeedTheFormatCellsPermission) {
  // Default protection does not grant cell formatting, and locking or unlocking a cell falls under
  // the same permission.
  on_sheet([](Sheet& sh) { sh.protection = SheetProtection{}; });
  EXPECT_EQ(run("home.bold", R"({"range":"B2"})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(run("home.lockCell", R"({"on":false,"range":"B2"})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_FALSE(stored("B2"));
  on_sheet([](Sheet& sh) { sh.protection->format_cells = true; });
  put("B2", Value::number(3));  // locked by the default style
  EXPECT_EQ(run("home.bold", R"({"range":"B2"})"), R"({"on":true})");
  EXPECT_TRUE(style_at("B2").font.bold);
}

TEST_F(FormatApply, TargetErrorsComeFirstAndEachCommandIsOneUndoStep) {
  EXPECT_EQ(run("home.bold", R"({"on":true,"range":"Nope!A1"})"), "error: invalid parameters for `range`: no sheet named `Nope`");
  // One unreadable part makes the whole list fail, even though A1 is valid.
  EXPECT_EQ(run("home.bold", R"({"on":true,"range":"A1,??"})"), "error: invalid parameters for `range`: not a range: `??`");
  EXPECT_EQ(run("home.bold", R"({"on":true,"sheet":3})"), "error: invalid parameters for `sheet`: no such sheet");
  put("A1", Value::number(1));
  const auto before = doc().wb;
  // Nine cells change, but a single undo has to restore the workbook.
  ASSERT_EQ(run("home.bold", R"({"range":"A1:C3"})"), R"({"on":true})");
  ASSERT_EQ(run("edit.undo"), R"({"undone":"Bold"})");
  EXPECT_EQ(doc().wb, before);
}

TEST_F(FormatApply, ActiveStyleTakesCellThenRowThenColumn) {
  Style a, b, c;
  a.font.name = "cell";
  b.font.name = "row";
  c.font.name = "col";
  const StyleId ia = add_style(a), ib = add_style(b), ic = add_style(c);
  on_sheet([&](Sheet& sh) {
    sh.rows[1].style = ib;
    sh.cols[1].style = ic;
    sh.cols[2].style = ic;
    sh.set_cell(1, 1, Cell(Value::number(1), ia));
    // C3 holds style 0 explicitly. Because the cell is stored, that default wins over column C's
    // style, and the font expected below is Calibri, not "col".
    sh.set_cell(2, 2, Cell(Value::number(1), 0));
  });
  struct Case {
    std::string_view cell, font;
  };
  // C2 has both a styled row and a styled column, and the row wins. B4 has the column alone, and
  // E5 has neither, so it falls back to the default font.
  constexpr Case cases[] = {{"B2", "cell"}, {"C2", "row"}, {"B4", "col"}, {"C3", "Calibri"}, {"E5", "Calibri"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cell);
    doc().selection.active = at(k.cell);
    auto st = cmd::format::active_style(s);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->font.name, k.font);
  }
  // With the only document closed, the direct call returns an error, and the command is reported
  // as unavailable for the same reason.
  s.close_document(0);
  EXPECT_EQ(cmd::format::active_style(s).error().text(), "no workbook open");
  EXPECT_EQ(run("home.bold"), "error: command `home.bold` is not available right now: no workbook open");
}

}  // namespace
}  // namespace quorvane
