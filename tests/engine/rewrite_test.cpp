// Every formula of a workbook rewritten for a structural edit, and stored ranges mapped by the
// same rules.
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

#include "engine/fill/shape_copies.h"
#include "engine/rewrite/rewrite.h"

namespace quorvane {
namespace {

RangeRef R(std::string_view a1) { return *RangeRef::parse(a1); }

class Rewrite : public ::testing::Test {
 protected:
  void SetUp() override { wb.sheets.push_back(Workbook::share(Sheet("Sheet2"))); }
  void put(std::size_t sheet, std::string_view a1, std::string_view formula) {
    const CellRef c = *CellRef::parse(a1);
    wb.sheet_mut(sheet)->set_cell(c.row, c.col, Cell::with_formula(Formula(formula)));
  }
  std::string text(std::size_t sheet, std::string_view a1) const {
    const CellRef c = *CellRef::parse(a1);
    const Cell* cell = wb.sheet(sheet).cell(c.row, c.col);
    return cell && cell->formula ? cell->formula->text() : "";
  }
  Workbook wb;
};

TEST_F(Rewrite, DeletingARowMovesReferencesIntoTheEditedSheet) {
  put(1, "A1", "Sheet1!A3");
  put(0, "A1", "A3");
  put(1, "A2", "A3");
  put(1, "A3", "Sheet1!A2+1");
  put(0, "B1", "SUM(");  // does not parse: kept as typed
  wb.names.push_back(DefinedName{.name = "Total", .formula = "sheet1!$A$3"});
  wb.names.push_back(DefinedName{.name = "Local", .formula = "$A$3"});
  const auto untouched = wb.sheet(1).cell(1, 0)->formula;
  rewrite_all_formulas(wb, "Sheet1", Edit{Edit::DeleteLines{1, 1, Axis::Row}});
  EXPECT_EQ(text(1, "A1"), "Sheet1!A2");
  EXPECT_EQ(text(0, "A1"), "A2");
  EXPECT_EQ(text(1, "A2"), "A3");
  EXPECT_EQ(text(1, "A3"), "#REF!+1");
  EXPECT_EQ(text(0, "B1"), "SUM(");
  EXPECT_EQ(wb.names[0].formula, "sheet1!$A$2");
  EXPECT_EQ(wb.names[1].formula, "$A$3");
  EXPECT_EQ(wb.sheet(1).cell(1, 0)->formula, untouched);
}

// A name over several ranges written bare follows the edit and stays bare; a name the edit does
// not move keeps its text as it was, spelling and all, and shares it with the workbook it came from.
TEST_F(Rewrite, NamesWrittenAsABareUnionFollowAndTheOthersKeepTheirText) {
  wb.names.push_back(DefinedName{.name = "Areas", .formula = "Sheet1!$A$1:$C$9,Sheet1!$E$1:$E$9"});
  wb.names.push_back(DefinedName{.name = "Held", .formula = "(Sheet1!$A$1,Sheet1!$C$1)"});
  wb.names.push_back(DefinedName{.name = "Other", .formula = "Sheet2!$A$1, Sheet2!$B$1"});
  wb.names.push_back(DefinedName{.name = "Rate", .formula = "=Sheet2!$A$1"});
  const NameText other = wb.names[2].formula;
  rewrite_all_formulas(wb, "Sheet1", Edit{Edit::InsertLines{0, 1, Axis::Column}});
  EXPECT_EQ(wb.names[0].formula, "Sheet1!$B$1:$D$9,Sheet1!$F$1:$F$9");
  EXPECT_EQ(wb.names[1].formula, "(Sheet1!$B$1,Sheet1!$D$1)");
  EXPECT_EQ(wb.names[2].formula, "Sheet2!$A$1, Sheet2!$B$1");
  EXPECT_EQ(wb.names[2].formula.data(), other.data());
  EXPECT_EQ(wb.names[3].formula, "=Sheet2!$A$1");
}

TEST_F(Rewrite, ArrayRangesFollowLineEditsButNotBlockMoves) {
  Formula f("SUM(1)");
  f.array = R("B2:B4");
  wb.sheet_mut(0)->set_cell(1, 1, Cell::with_formula(std::move(f)));
  rewrite_all_formulas(wb, "sheet1", Edit{Edit::InsertLines{1, 1, Axis::Row}});
  EXPECT_EQ(wb.sheet(0).cell(1, 1)->formula->array, R("B3:B5"));
  rewrite_all_formulas(wb, "Sheet1", Edit{Edit::MoveBlock{R("A1:C9"), CellRef{20, 5}}});
  EXPECT_EQ(wb.sheet(0).cell(1, 1)->formula->array, R("B3:B5"));
  rewrite_all_formulas(wb, "Sheet1", Edit{Edit::DeleteLines{0, 10, Axis::Row}});
  EXPECT_FALSE(wb.sheet(0).cell(1, 1)->formula->array);
}

// A formula object held by a whole column (filled without relative references) is rewritten once
// for the column, not once a cell, whatever columns of other formulas lie between its cells row by
// row; the copies beside it follow as their own.
TEST_F(Rewrite, OneObjectDownAColumnIsRewrittenOnceBesideOtherColumns) {
  constexpr std::uint32_t rows = 200;
  const FormulaHandle whole = FormulaHandle::make(Formula("$D$1*2+ROW()"));
  const fill::ShapeCopies copies(FormulaHandle::make(Formula("A1+1")));
  for (std::uint32_t r = 0; r < rows; ++r) {
    wb.sheet_mut(0)->set_cell(r, 0, Cell::with_formula(whole));
    wb.sheet_mut(0)->set_cell(r, 1, Cell::with_formula(copies.at(r, 0)));
    wb.sheet_mut(0)->set_cell(r, 2, Cell::with_formula(whole));
  }
  rewrite_all_formulas(wb, "Sheet1", Edit{Edit::InsertLines{0, 1, Axis::Row}});
  std::unordered_set<FormulaPtr> made;
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (const std::uint32_t col : {0u, 2u}) {
      const FormulaPtr f = wb.sheet(0).cell(r, col)->formula.ptr();
      EXPECT_EQ(f->text(), "$D$2*2+ROW()") << r;
      made.insert(f);
    }
    EXPECT_EQ(wb.sheet(0).cell(r, 1)->formula->text(), "A" + std::to_string(r + 2) + "+1") << r;
  }
  // At most one formula made for each of the two columns.
  EXPECT_LE(made.size(), 2u);
}

TEST(MapRange, FollowsTheReferenceRules) {
  struct Case {
    const char* name;
    RangeRef range;
    Edit edit;
    std::optional<RangeRef> want;
  };
  const Case cases[] = {
      {"insert above", R("B2:B4"), Edit{Edit::InsertLines{1, 2, Axis::Row}}, R("B4:B6")},
      {"insert inside grows", R("B2:B4"), Edit{Edit::InsertLines{2, 1, Axis::Row}}, R("B2:B5")},
      {"insert below", R("B2:B4"), Edit{Edit::InsertLines{9, 1, Axis::Row}}, R("B2:B4")},
      {"insert columns", R("B2:C4"), Edit{Edit::InsertLines{0, 1, Axis::Column}}, R("C2:D4")},
      {"pushed off", R("A1048576"), Edit{Edit::InsertLines{0, 1, Axis::Row}}, std::nullopt},
      {"delete all", R("B2:B4"), Edit{Edit::DeleteLines{1, 3, Axis::Row}}, std::nullopt},
      {"delete part", R("B2:B4"), Edit{Edit::DeleteLines{2, 5, Axis::Row}}, R("B2:B2")},
      {"delete above", R("B5:B6"), Edit{Edit::DeleteLines{0, 2, Axis::Row}}, R("B3:B4")},
      {"whole columns keep their rows", R("B:C"), Edit{Edit::InsertLines{3, 1, Axis::Row}}, R("B:C")},
      {"whole rows", R("3:4"), Edit{Edit::InsertLines{0, 1, Axis::Row}}, R("4:5")},
      {"cells down in band", R("B2:B3"), Edit{Edit::InsertCells{R("A1:C1"), Axis::Row}}, R("B3:B4")},
      {"cells down outside band", R("B2:D3"), Edit{Edit::InsertCells{R("A1:C1"), Axis::Row}}, R("B2:D3")},
      {"cells left", R("D1:E1"), Edit{Edit::DeleteCells{R("A1:B1"), Axis::Column}}, R("B1:C1")},
      {"block inside", R("B2:C3"), Edit{Edit::MoveBlock{R("A1:D4"), CellRef{9, 9}}}, R("K11:L12")},
      {"block partly outside", R("C3:E5"), Edit{Edit::MoveBlock{R("A1:D4"), CellRef{9, 9}}}, R("C3:E5")},
      {"block off the grid", R("B2"), Edit{Edit::MoveBlock{R("A1:D4"), CellRef{1048575, 0}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(map_range(c.range, c.edit), c.want);
  }
}


// Shapes of every kind of reference, and the line edits and block shifts they go through.
const std::string_view shape_formulas[] = {"A1+1",         "SUM(A$1:A1)", "$A$12*B1",     "Sheet2!A1+A5",
                                       "SUM(A1:A30)",  "A$3+$B2",     "A1048560+1",   "SUM(A20:A$10)",
                                       "Sheet1!B2*2",  "ROW()*2",      "B1+$A$1",      "$A1+C$1",
                                       "IF(A1>5,B1,C1)", "SUM(A1:B2)*A$2", "Sheet1!A1+A1", "SUM(A$20:A1)"};

const Edit shape_edits[] = {
      Edit{Edit::InsertLines{10, 5, Axis::Row}},    Edit{Edit::InsertLines{0, 1, Axis::Row}},
      Edit{Edit::DeleteLines{10, 5, Axis::Row}},    Edit{Edit::DeleteLines{0, 2, Axis::Row}},
      Edit{Edit::InsertLines{1, 2, Axis::Column}},  Edit{Edit::DeleteLines{0, 1, Axis::Column}},
      Edit{Edit::InsertLines{1'048'570, 3, Axis::Row}},
      Edit{Edit::InsertCells{RangeRef(10, 0, 14, 0), Axis::Row}},  Edit{Edit::InsertCells{RangeRef(0, 0, 0, 1), Axis::Row}},
      Edit{Edit::DeleteCells{RangeRef(10, 0, 14, 0), Axis::Row}},  Edit{Edit::DeleteCells{RangeRef(0, 1, 1, 2), Axis::Row}},
      Edit{Edit::InsertCells{RangeRef(5, 1, 20, 2), Axis::Column}}, Edit{Edit::DeleteCells{RangeRef(0, 0, 9, 0), Axis::Column}},
};

// Copies of one shape (a formula filled down a column, sharing its tree) come out of line edits and
// block shifts as formulas typed one by one would, and copies that move alike keep sharing one
// tree.
TEST(RewriteShapes, CopiesComeOutAsFormulasOfTheirOwn) {
  const auto& formulas = shape_formulas;
  const auto& edits = shape_edits;
  constexpr std::uint32_t rows = 40;
  for (std::string_view text : formulas) {
    for (std::size_t e = 0; e < std::size(edits); ++e) {
      SCOPED_TRACE(std::string(text) + ", edit " + std::to_string(e));
      Workbook shaped, plain;
      shaped.sheets.push_back(Workbook::share(Sheet("Sheet2")));
      plain.sheets.push_back(Workbook::share(Sheet("Sheet2")));
      const fill::ShapeCopies copies(FormulaHandle::make(Formula(text)));
      for (std::uint32_t r = 0; r < rows; ++r) {
        auto copy = copies.at(r, 0);
        const Formula own = Formula::from_expr(shift_relative(*Formula(text).expr(), r, 0));
        shaped.sheet_mut(0)->set_cell(r, 2, Cell::with_formula(copy ? copy : FormulaHandle::make(own)));
        plain.sheet_mut(0)->set_cell(r, 2, Cell::with_formula(own));
      }
      rewrite_all_formulas(shaped, "Sheet1", edits[e]);
      rewrite_all_formulas(plain, "Sheet1", edits[e]);
      std::size_t cells = 0;
      plain.sheet(0).cells.for_each([&](CellRef at, const Cell& want) {
        ++cells;
        const Cell* got = shaped.sheet(0).cell(at.row, at.col);
        ASSERT_TRUE(got && got->formula) << at.a1();
        EXPECT_EQ(got->formula->text(), want.formula->text()) << at.a1();
        EXPECT_TRUE(*got->formula == *want.formula) << at.a1();
      });
      EXPECT_EQ(cells, rows);
    }
  }
  // A column below the inserted rows moves as one: its copies keep one tree between them.
  Workbook wb;
  const fill::ShapeCopies copies(FormulaHandle::make(Formula("SUM(A$1:A1)")));
  for (std::uint32_t r = 0; r < rows; ++r) wb.sheet_mut(0)->set_cell(r, 2, Cell::with_formula(copies.at(r, 0)));
  rewrite_all_formulas(wb, "Sheet1", Edit{Edit::InsertLines{0, 1, Axis::Row}});
  const Cell* first = wb.sheet(0).cell(0, 2);
  const Cell* last = wb.sheet(0).cell(rows - 1, 2);
  ASSERT_TRUE(first && last && first->formula && last->formula);
  EXPECT_EQ(first->formula->shape_tree, last->formula->shape_tree);
  EXPECT_EQ(last->formula->text(), "SUM(A$2:A41)");

  // Rows deleted near the top move a relative row of the shape's own tree off the grid: the moved
  // tree is written at a copy's place instead, and the column's copies still share it.
  Workbook mixed;
  const fill::ShapeCopies down(FormulaHandle::make(Formula("B1+$A$1")));
  for (std::uint32_t r = 0; r < rows; ++r) mixed.sheet_mut(0)->set_cell(r, 2, Cell::with_formula(down.at(r, 0)));
  (void)mixed.sheet_mut(0)->take_cells(RangeRef::rows(1, 2));
  mixed.sheet_mut(0)->cells.shift_rows(3, -2);
  rewrite_all_formulas(mixed, "Sheet1", Edit{Edit::DeleteLines{1, 2, Axis::Row}});
  const Cell* second = mixed.sheet(0).cell(1, 2);
  const Cell* end = mixed.sheet(0).cell(rows - 3, 2);
  ASSERT_TRUE(second && end && second->formula && end->formula);
  EXPECT_EQ(second->formula->shape_tree, end->formula->shape_tree);
  EXPECT_EQ(second->formula->text(), "B2+$A$1");
  EXPECT_EQ(end->formula->text(), "B38+$A$1");

  // Copies whose cell the deletion takes share one tree holding #REF! there.
  Workbook lost;
  const fill::ShapeCopies reading(FormulaHandle::make(Formula("A1*2+C1")));
  for (std::uint32_t r = 0; r < rows; ++r) lost.sheet_mut(0)->set_cell(r, 1, Cell::with_formula(reading.at(r, 0)));
  (void)lost.sheet_mut(0)->take_cells(RangeRef::cols(0, 0));
  lost.sheet_mut(0)->cells.shift_cols(1, -1);
  rewrite_all_formulas(lost, "Sheet1", Edit{Edit::DeleteLines{0, 1, Axis::Column}});
  const Cell* top = lost.sheet(0).cell(0, 0);
  const Cell* bottom = lost.sheet(0).cell(rows - 1, 0);
  ASSERT_TRUE(top && bottom && top->formula && bottom->formula);
  EXPECT_EQ(top->formula->shape_tree, bottom->formula->shape_tree);
  EXPECT_EQ(top->formula->text(), "#REF!*2+B1");
  EXPECT_EQ(bottom->formula->text(), "#REF!*2+B40");

  // Copies left without a relative reference are one formula, as a fill makes one for a column.
  Workbook gone;
  const fill::ShapeCopies doubling(FormulaHandle::make(Formula("A1*2")));
  for (std::uint32_t r = 0; r < rows; ++r) gone.sheet_mut(0)->set_cell(r, 1, Cell::with_formula(doubling.at(r, 0)));
  (void)gone.sheet_mut(0)->take_cells(RangeRef::cols(0, 0));
  gone.sheet_mut(0)->cells.shift_cols(1, -1);
  rewrite_all_formulas(gone, "Sheet1", Edit{Edit::DeleteLines{0, 1, Axis::Column}});
  const Cell* one = gone.sheet(0).cell(0, 0);
  const Cell* other = gone.sheet(0).cell(rows - 1, 0);
  ASSERT_TRUE(one && other && one->formula && other->formula);
  EXPECT_TRUE(one->formula == other->formula);
  EXPECT_EQ(other->formula->text(), "#REF!*2");
}

// Every shape filled over a block three columns wide, the blocks side by side: along a row the
// copies of many shapes come by turns, each at three offsets across, and come out as formulas
// typed one by one would.
TEST(RewriteShapes, ShapesSideBySideComeOutAsFormulasOfTheirOwn) {
  constexpr std::uint32_t rows = 12, width = 3;
  for (std::size_t e = 0; e < std::size(shape_edits); ++e) {
    SCOPED_TRACE("edit " + std::to_string(e));
    Workbook shaped, plain;
    shaped.sheets.push_back(Workbook::share(Sheet("Sheet2")));
    plain.sheets.push_back(Workbook::share(Sheet("Sheet2")));
    for (std::size_t k = 0; k < std::size(shape_formulas); ++k) {
      const std::string_view text = shape_formulas[k];
      const fill::ShapeCopies copies(FormulaHandle::make(Formula(text)));
      for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < width; ++c) {
          const auto col = static_cast<std::uint32_t>(2 + width * k + c);
          auto copy = copies.at(r, c);
          const Formula own = Formula::from_expr(shift_relative(*Formula(text).expr(), r, c));
          shaped.sheet_mut(0)->set_cell(r, col, Cell::with_formula(copy ? copy : FormulaHandle::make(own)));
          plain.sheet_mut(0)->set_cell(r, col, Cell::with_formula(own));
        }
    }
    rewrite_all_formulas(shaped, "Sheet1", shape_edits[e]);
    rewrite_all_formulas(plain, "Sheet1", shape_edits[e]);
    std::size_t cells = 0;
    plain.sheet(0).cells.for_each([&](CellRef at, const Cell& want) {
      ++cells;
      const Cell* got = shaped.sheet(0).cell(at.row, at.col);
      ASSERT_TRUE(got && got->formula) << at.a1();
      EXPECT_EQ(got->formula->text(), want.formula->text()) << at.a1();
      EXPECT_TRUE(*got->formula == *want.formula) << at.a1();
    });
    EXPECT_EQ(cells, rows * width * std::size(shape_formulas));
  }
}

}  // namespace
}  // namespace quorvane
