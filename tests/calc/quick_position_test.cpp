// ROW() and COLUMN() of a formula's own cell are quick arithmetic: a full recalculation and the
// forms kept from edit to edit give exactly what the evaluator gives for each cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/evaluate.h"
#include "sheet_input.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

std::uint64_t bits(double x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Every formula cell of the first sheet holds the evaluator's own answer for its formula there,
// to the bit.
void expect_evaluator_values(const Workbook& wb) {
  std::size_t formulas = 0;
  wb.sheet(0).cells.for_each([&](CellRef at, const Cell& cell) {
    if (!cell.formula) return;
    ++formulas;
    const Value want = evaluate(wb, 0, at.row, at.col, cell.formula->text());
    ASSERT_TRUE(want.is_number() && cell.value.is_number()) << at.a1() << " " << cell.formula->text();
    EXPECT_EQ(bits(cell.value.as_number()), bits(want.as_number())) << at.a1() << " " << cell.formula->text();
  });
  EXPECT_GT(formulas, 0u);
}

// Columns of copies (one shape each) and a column holding one formula object, in a block large
// enough that the wave keeps its slots by node: computed in full, then again after edits of the
// cell they read, once their forms are kept.
TEST(QuickPositions, RowAndColumnOfTheOwnCellAreTheEvaluators) {
  for (const std::uint32_t rows : {40u, 6000u}) {
    SCOPED_TRACE(rows);
    Workbook wb;
    Calc calc;
    Sheet* s = wb.sheet_mut(0);
    s->set_value(0, 0, Value::number(3));
    const FormulaHandle one = FormulaHandle::make(Formula("=ROW()*2-COLUMN()"));
    for (std::uint32_t r = 1; r < rows; ++r) {
      const std::string row = std::to_string(r + 1);
      s->set_cell(r, 1, Cell::with_formula(Formula("=ROW()*$A$1+COLUMN()/7")));
      s->set_cell(r, 2, Cell::with_formula(Formula("=ROUND(ROW()/3,1)+B" + row)));
      s->set_cell(r, 3, Cell::with_formula(one));
      s->set_cell(r, 4, Cell::with_formula(Formula("=(ROW()-1)*(COLUMN()+0.1)-D" + row)));
    }
    calc.recalc_all(wb);
    expect_evaluator_values(wb);
    for (const double a1 : {5.0, -2.5}) {
      wb.sheet_mut(0)->set_value(0, 0, Value::number(a1));
      calc.cells_changed(wb, std::vector<CellKey>{CellKey{0, CellRef{0, 0}}});
      expect_evaluator_values(wb);
    }
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
