// Sheet record and cell operations: defaults, effective styles, spills, pictures, used range.
#include "model/sheet.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// A cell with an empty value that is stored only for its style. The tests in this file work on
// Sheet directly, and many write to s.cells, s.rows or s.cols by hand to reach states that the
// set_ methods would alter.
Cell styled(StyleId s) { return Cell(Value(), s); }

TEST(Sheet, NewSheetDefaults) {
  const Sheet s("Data");
  EXPECT_EQ(s.name, "Data");
  EXPECT_TRUE(s.cells.empty());
  EXPECT_TRUE(s.cell_pictures.empty());
  EXPECT_TRUE(s.rows.empty());
  EXPECT_TRUE(s.cols.empty());
  // These sizes are in pixels. The JSON tests expect the same two numbers when a stored size
  // cannot be read back.
  EXPECT_EQ(s.default_col_width, 64.0f);
  EXPECT_EQ(s.default_row_height, 20.0f);
  EXPECT_EQ(s.view.zoom, 100);
  EXPECT_TRUE(s.view.show_gridlines);
  EXPECT_TRUE(s.view.show_headings);
  EXPECT_TRUE(s.view.show_zeros);
  EXPECT_FALSE(s.view.show_formulas);
  EXPECT_FALSE(s.view.right_to_left);
  EXPECT_EQ(s.visibility, Visibility::Visible);
  EXPECT_EQ(s.view.mode, SheetViewMode::Normal);
  EXPECT_EQ(s.view.active, (CellRef{0, 0}));
  EXPECT_EQ(s.view.top_left, (CellRef{0, 0}));
  EXPECT_FALSE(s.view.freeze);
  EXPECT_FALSE(s.tab_color);
  EXPECT_FALSE(s.autofilter);
  EXPECT_FALSE(s.protection);
  EXPECT_TRUE(s.print == PrintSettings::defaults());
  EXPECT_TRUE(s.merges.empty() && s.tables.empty() && s.comments.empty() && s.charts.empty());
  EXPECT_TRUE(s.spill_ranges.empty() && s.spilled_values.empty());
  EXPECT_FALSE(s.kept);
  // Owned and borrowed names give the same sheet.
  EXPECT_EQ(Sheet(std::string("Data")).name, Sheet(std::string_view("Data")).name);
}

TEST(Sheet, EnumerationTexts) {
  // These spellings are also the ones the JSON reader accepts: visibility starts with a capital,
  // view modes with a small letter.
  EXPECT_EQ(visibility_text(Visibility::VeryHidden), "VeryHidden");
  EXPECT_EQ(view_mode_text(SheetViewMode::PageBreakPreview), "pageBreakPreview");
}

TEST(LineInfo, Equality) {
  EXPECT_TRUE(LineInfo{} == LineInfo{});
  LineInfo sized;
  sized.size = 20.0f;
  EXPECT_FALSE(sized == LineInfo{});  // same pixels on a 20-pixel sheet, still a different entry
  // Size is compared as a float, so an entry holding NaN is not equal even to itself.
  LineInfo nan;
  nan.size = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(nan == nan);
  LineInfo styled_line;
  // Style 0 set explicitly differs from no style, although both lead to style 0 on a plain sheet.
  styled_line.style = 0;
  EXPECT_FALSE(styled_line == LineInfo{});
}

TEST(Sheet, DefaultEntryAnswersLikeNoEntry) {
  Sheet plain("a");
  Sheet entry("b");
  // The entries sit at row 3 and column 2, so indexes 0 to 5 cover positions before, at and after
  // each of them. An entry that wrongly counted as zero height or width would shift the later tops
  // and lefts.
  entry.rows[3] = LineInfo{};
  entry.cols[2] = LineInfo{};
  for (std::uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plain.row_height(i), entry.row_height(i));
    EXPECT_EQ(plain.row_top(i), entry.row_top(i));
    EXPECT_EQ(plain.style_id(i, i), entry.style_id(i, i));
    EXPECT_EQ(plain.is_row_hidden(i), entry.is_row_hidden(i));
    EXPECT_EQ(plain.col_left(i), entry.col_left(i));
    // row_at takes a distance in pixels. For i = 3 it is 65, which lies 5 pixels into row 3, from
    // 60 to 80.
    EXPECT_EQ(plain.row_at(i * 20.0 + 5), entry.row_at(i * 20.0 + 5));
  }
}

TEST(Sheet, StyleIdPrecedence) {
  Sheet s("s");
  s.rows[1].style = 5;
  s.rows[2] = LineInfo{};  // an entry without a style does not stop the search
  s.cols[3].style = 7;
  s.cols[4] = LineInfo{};
  s.rows[6].style = 9;
  // The cell is stored directly because set_value would give it the row's style 5, and the first
  // case needs a stored cell with style 0.
  s.cells.set(1, 0, Cell(Value::number(1), 0));
  struct Case {
    std::uint32_t row, col;
    StyleId want;
  };
  // The search goes stored cell, row entry, column entry, then 0. It stops at a stored cell
  // whatever its style, but passes over a row or column entry that has none.
  const Case cases[] = {
      {1, 0, 0},  // stored cell with style 0 wins over the row
      {1, 1, 5},  // unstored cell in a styled row
      {2, 3, 7},  // row entry without style, column entry with style
      {6, 3, 9},  // row before column
      {0, 4, 0},  // column entry without style
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
    EXPECT_EQ(s.style_id(c.row, c.col), c.want);
  }
}

TEST(Sheet, ValueUnderSpill) {
  Sheet s("s");
  // Three spilled values lie under three kinds of cell: one not stored, one stored only for its
  // style, and one with a formula.
  s.spilled_values[CellRef{0, 0}] = Value::number(1);
  s.spilled_values[CellRef{1, 0}] = Value::number(2);
  s.spilled_values[CellRef{2, 0}] = Value::number(3);
  s.cells.set(1, 0, styled(4));                              // styled empty cell shows the spill
  s.cells.set(2, 0, Cell::with_formula(Formula("1/0")));     // formula cell with Empty value
  EXPECT_EQ(s.value(0, 0), Value::number(1));
  EXPECT_EQ(s.value(1, 0), Value::number(2));
  // A formula cell shows its own value even while that is empty, so the spilled 3 stays hidden.
  EXPECT_TRUE(s.value(2, 0).is_empty());
  // value_ref points at the value inside the stored cell, not at a copy, and gives null where
  // there is neither a cell nor a spill.
  EXPECT_EQ(s.value_ref(2, 0), &s.cell(2, 0)->value);
  EXPECT_EQ(s.value_ref(5, 5), nullptr);
  EXPECT_TRUE(s.value(5, 5).is_empty());
}

TEST(Sheet, BlankCellsAreNotStored) {
  Sheet s("s");
  s.set_style(0, 0, 3);
  ASSERT_NE(s.cell(0, 0), nullptr);
  // With no value and style 0 nothing is left worth storing, so the cell is erased instead of kept
  // blank.
  s.set_style(0, 0, 0);
  EXPECT_EQ(s.cell(0, 0), nullptr);
  s.set_value(1, 1, Value());
  EXPECT_EQ(s.cell(1, 1), nullptr);
  // A value written into a styled row takes the row's style onto the cell.
  s.rows[4].style = 6;
  s.set_value(4, 2, Value::number(8));
  ASSERT_NE(s.cell(4, 2), nullptr);
  EXPECT_EQ(s.cell(4, 2)->style, 6u);
  EXPECT_TRUE(s.cell(4, 2)->formula == nullptr);
}

TEST(Sheet, PictureGoesWithItsCell) {
  auto pic = std::make_shared<const CellPicture>(CellPicture{{1, 2, 3}, "image/png", "logo"});
  // Each case gets a new sheet because most of the operations destroy the picture. The column has
  // style 2 while the formula cell has style 0, so the checks can tell which one the picture cell
  // took.
  auto fresh = [&] {
    Sheet s("s");
    s.cols[1].style = 2;
    s.cells.set(0, 1, Cell::with_formula(Formula("SUM(1,2)")));
    s.set_picture(0, 1, pic);
    return s;
  };
  {
    Sheet s = fresh();
    // Placing a picture overwrites the cell: the formula is dropped, the value becomes the #VALUE!
    // error and the input text is empty. The picture itself is held apart in cell_pictures.
    EXPECT_EQ(s.value(0, 1), Value::error(CellError::Value));
    EXPECT_EQ(s.cell(0, 1)->formula, nullptr);
    EXPECT_EQ(s.cell(0, 1)->style, 0u);  // the stored formula cell's own style, 0
    EXPECT_EQ(s.input_text(0, 1), "");
    // This compares pointers, so the sheet must share the picture it was given and not copy it.
    EXPECT_EQ(s.cell_pictures.at(CellRef{0, 1}), pic);
  }
  {  // an unstored cell takes the column's style
    Sheet s("s");
    s.cols[1].style = 2;
    s.set_picture(3, 1, pic);
    EXPECT_EQ(s.cell(3, 1)->style, 2u);
  }
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*op)(Sheet&);
    bool keeps;
  };
  // Anything that replaces or removes the cell's content must also drop the picture, or it would
  // be left behind on a cell that no longer shows it. Changing the style leaves the content alone.
  const Case cases[] = {
      {"set_value", [](Sheet& s) { s.set_value(0, 1, Value::number(1)); }, false},
      {"set_cell", [](Sheet& s) { s.set_cell(0, 1, Cell(Value::number(1))); }, false},
      {"remove_cell", [](Sheet& s) { (void)s.remove_cell(0, 1); }, false},
      {"take_cells", [](Sheet& s) { (void)s.take_cells(RangeRef(0, 0, 5, 5)); }, false},
      {"set_style", [](Sheet& s) { s.set_style(0, 1, 9); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet s = fresh();
    c.op(s);
    EXPECT_EQ(s.cell_pictures.contains(CellRef{0, 1}), c.keeps);
  }
}

TEST(Sheet, TakeCellsDropsOnlyPicturesInsideTheRange) {
  auto pic = std::make_shared<const CellPicture>();
  Sheet s("s");
  // Read row by row, (1,0) falls between the range's corners (0,1) and (2,3), so dropping
  // everything between the corners in that order would lose it. The column has to be checked as
  // well.
  s.set_picture(1, 0, pic);  // left of the range, between its rows
  s.set_picture(1, 2, pic);
  s.set_picture(3, 5, pic);  // right of the range
  auto taken = s.take_cells(RangeRef(0, 1, 2, 3));
  // set_picture also stores a cell, which is why the picture at (1,2) yields one taken cell.
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].first, (CellRef{1, 2}));
  EXPECT_TRUE(s.cell_pictures.contains(CellRef{1, 0}));
  EXPECT_FALSE(s.cell_pictures.contains(CellRef{1, 2}));
  EXPECT_TRUE(s.cell_pictures.contains(CellRef{3, 5}));
}

TEST(Sheet, UsedRangeWidensBySpills) {
  Sheet s("s");
  EXPECT_FALSE(s.used_range());
  s.spill_ranges[CellRef{4, 4}] = RangeRef(4, 4, 6, 5);
  // A spill counts as used even with no stored cells: rows 4 to 6 and columns 4 to 5 are E5:F7.
  EXPECT_EQ(s.used_range()->a1(), "E5:F7");
  s.cells.set(1, 7, Cell(Value::number(1)));
  // The cell at (1,7) is H2. Joined with the spill, the rows run from 1 to 6 and the columns from
  // 4 to 7, giving E2:H7.
  EXPECT_EQ(s.used_range()->a1(), "E2:H7");
}

TEST(Sheet, MergeAndTableAtGiveTheFirstInListOrder) {
  Sheet s("s");
  s.merges = {RangeRef(0, 0, 3, 3), RangeRef(1, 1, 2, 2)};
  // (2,2) lies in both merges. The result points into the list itself, so the address shows which
  // one was found.
  EXPECT_EQ(s.merge_at(2, 2), &s.merges[0]);
  EXPECT_EQ(s.merge_at(4, 0), nullptr);
  Table a, b;
  a.name = "A";
  a.range = RangeRef(5, 0, 9, 2);
  b.name = "B";
  b.range = RangeRef(0, 0, 9, 9);
  s.tables = {a, b};
  // (6,1) lies in both tables and A comes first in the list; (1,1) lies only in B. The last row of
  // a range belongs to it, so row 10 is the first one outside B.
  EXPECT_EQ(s.table_at(6, 1)->name, "A");
  EXPECT_EQ(s.table_at(1, 1)->name, "B");
  EXPECT_EQ(s.table_at(10, 1), nullptr);
}

}  // namespace
}  // namespace quorvane
