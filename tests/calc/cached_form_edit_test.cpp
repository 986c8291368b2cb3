// Tests for the quick arithmetic kept from one edit to the next: a node's cached form stands for
// its formula only while the node's cell holds that very formula, so formulas replaced, moved
// to another cell or made to read something quick arithmetic cannot take are computed afresh.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/wave_scratch.h"
#include "edit_oracle.h"
#include "sheet_input.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::at;
using testing::put;
using testing::same_as_full;

// A running total down B over A, and its ROUND beside it in C: enough formulas for a wave kept
// by node id, edited at A1 twice so that every formula has a cached form.
struct RunningTotal {
  static constexpr std::uint32_t rows = 6000;
  Workbook wb;
  Calc calc;
  double a1 = 1;

  RunningTotal() {
    Sheet* s = wb.sheet_mut(0);
    for (std::uint32_t r = 1; r <= rows; ++r) {
      const std::string row = std::to_string(r), up = std::to_string(r - 1);
      s->set_value(r - 1, 0, Value::number(r % 7 + 0.25));
      s->set_cell(r - 1, 1, Cell::with_formula(Formula(r == 1 ? "=A1" : "=B" + up + "+A" + row)));
      s->set_cell(r - 1, 2, Cell::with_formula(Formula("=ROUND(B" + row + "/A" + row + ",3)")));
    }
    calc.recalc_all(wb);
    edit_head();
    edit_head();
  }
  void edit_head() {
    a1 += 1;
    wb.sheet_mut(0)->set_value(0, 0, Value::number(a1));
    calc.cells_changed(wb, std::vector<CellKey>{CellKey{0, at("A1")}});
  }
  void changed(const std::vector<std::string>& cells) {
    std::vector<CellKey> keys;
    for (const std::string& c : cells) keys.push_back(CellKey{0, at(c)});
    calc.cells_changed(wb, keys);
  }
};

TEST(CachedQuickForms, AFormulaObjectMovedToAnotherCellReadsFromItsNewCell) {
  // The very formula object of B100 (not a copy) comes to stand in E8 while B100 empties: the
  // node made for E8 may take B100's freed id, with a form made for that formula elsewhere.
  // The cells around E8 hold numbers where B100's own neighbours stand to it, so a form read
  // from the wrong cell would give a number, not give up.
  RunningTotal t;
  const FormulaHandle moved = t.wb.sheet(0).cell(99, 1)->formula;
  ASSERT_TRUE(moved);
  std::vector<std::string> cells = {"B100", "E8"};
  for (int r = 1; r <= 10; ++r)
    for (const char* col : {"D", "E"}) {
      cells.push_back(col + std::to_string(r));
      if (cells.back() != "E8") put(t.wb, cells.back(), std::to_string(r * 10 + (col[0] == 'D')));
    }
  put(t.wb, "B100", "");
  t.wb.sheet_mut(0)->set_cell(7, 4, Cell::with_formula(moved));
  t.changed(cells);
  EXPECT_TRUE(same_as_full(t.wb));
  t.edit_head();
  EXPECT_TRUE(same_as_full(t.wb));
  t.edit_head();
  EXPECT_TRUE(same_as_full(t.wb));
}

TEST(CachedQuickForms, ReplacedFormulasAreComputedFromTheirNewText) {
  struct Case {
    const char* name;
    const char* cell;
    const char* input;
  };
  const Case cases[] = {
      {"the same text, another formula object", "B3000", "=B2999+A3000"},
      {"another cell read", "B3000", "=B2999+A2999"},
      {"an operand quick arithmetic does not take", "B3000", "=B2999&\"\""},
      {"a round to other digits", "C4000", "=ROUND(B4000/A4000,-1)"},
      {"a text operand, then a number again", "A4500", "x"},
      {"a number where a formula stood", "B5000", "12.5"},
      {"a zero divisor under the round", "A5200", "0"},
      {"a blank operand of both shapes", "A5400", ""},
  };
  RunningTotal t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(t.wb, c.cell, c.input);
    t.changed({c.cell});
    EXPECT_TRUE(same_as_full(t.wb));
    t.edit_head();
    EXPECT_TRUE(same_as_full(t.wb));
  }
  put(t.wb, "A4500", "3");
  t.changed({"A4500"});
  t.edit_head();
  EXPECT_TRUE(same_as_full(t.wb));
}

// A block of formulas written whole (a fill) is computed without keeping quick forms for its
// cells, which would take as much room as the block; the first edit whose wave reaches them
// makes them, and every value stays as a full recalculation gives it.
TEST(CachedQuickForms, ABlockWrittenWholeGetsItsFormsFromTheNextEditReachingIt) {
  constexpr std::uint32_t rows = 6000;
  Workbook wb;
  Calc calc;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < rows; ++r) s->set_value(r, 0, Value::number(r % 5 + 0.5));
  calc.recalc_all(wb);
  std::vector<CellKey> block;
  for (std::uint32_t r = 1; r <= rows; ++r) {
    const std::string row = std::to_string(r);
    s->set_cell(r - 1, 1, Cell::with_formula(Formula(r == 1 ? "=A1" : "=B" + std::to_string(r - 1) + "+A" + row)));
    block.push_back(CellKey{0, CellRef{r - 1, 1}});
  }
  calc.cells_changed(wb, block);
  EXPECT_TRUE(same_as_full(wb));
  auto form_count = [&] {
    std::size_t n = 0;
    if (!calc.wave_scratch) return n;
    for (const CellKey& k : block)
      if (const std::uint32_t id = calc.graph.nodes.id_of(k); id != NodeTable::none)
        n += calc.wave_scratch->quick_forms.node_form(id) != nullptr;
    return n;
  };
  EXPECT_EQ(form_count(), 0u);
  // An edit of the running total's head recomputes the whole block: its forms are made then.
  wb.sheet_mut(0)->set_value(0, 0, Value::number(9));
  calc.cells_changed(wb, std::vector<CellKey>{CellKey{0, at("A1")}});
  EXPECT_TRUE(same_as_full(wb));
  EXPECT_EQ(form_count(), std::size_t{rows});
  wb.sheet_mut(0)->set_value(0, 0, Value::number(-4));
  calc.cells_changed(wb, std::vector<CellKey>{CellKey{0, at("A1")}});
  EXPECT_TRUE(same_as_full(wb));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
