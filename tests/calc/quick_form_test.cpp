// Tests for the kept quick forms: formulas reading the same cells from their own share one
// program, and a node's form answers only for the formula and cell it was worked out from.
#include "calc/quick_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/cell.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Cell (row, col) holding `text` with a tree of its own: its shift is from the cell itself.
struct Placed {
  std::uint32_t row, col;
  std::string text;
};

TEST(QuickForms, FormulasReadingTheSameCellsFromTheirOwnShareOneProgram) {
  struct Case {
    const char* name;
    std::vector<Placed> cells;
    std::size_t programs;
  };
  std::vector<Placed> column;  // B1:B100, each reading the cell to its left
  for (std::uint32_t r = 0; r < 100; ++r) column.push_back({r, 1, "=A" + std::to_string(r + 1) + "*2+1"});
  const Case cases[] = {
      {"a column filled down", column, 1},
      {"the same cell read absolutely", {{0, 1, "=$A$1*2"}, {5, 1, "=$A$1*2"}, {7, 3, "=$A$1*2"}}, 1},
      {"absolute and relative meet at one cell only", {{0, 1, "=$A$1*2"}, {0, 1, "=A1*2"}}, 2},
      {"the cell above, then the cell beside", {{1, 1, "=B1+1"}, {1, 1, "=A2+1"}}, 2},
      {"constants differ", {{0, 1, "=A1*2"}, {1, 1, "=A2*3"}, {2, 1, "=A3*2"}}, 2},
      {"an operator differs", {{0, 1, "=A1*2"}, {1, 1, "=A2/2"}}, 2},
      {"six patterns, one per column, come round on the next row",
       {{0, 1, "=A1*1"}, {0, 2, "=A1*2"}, {0, 3, "=A1*3"}, {0, 4, "=A1*4"}, {0, 5, "=A1*5"}, {0, 6, "=A1*6"},
        {1, 1, "=A2*1"}, {1, 2, "=A2*2"}, {1, 3, "=A2*3"}, {1, 4, "=A2*4"}, {1, 5, "=A2*5"}, {1, 6, "=A2*6"}},
       6},
      {"never quick, alike from each cell", {{0, 1, "=SUM(A1:A3)"}, {1, 1, "=SUM(A2:A4)"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuickForms forms;
    for (std::uint32_t id = 0; id < c.cells.size(); ++id) {
      const Placed& p = c.cells[id];
      const auto formula = FormulaHandle::make(Formula(p.text));
      ASSERT_TRUE(formula->shape_tree) << p.text;
      const QuickProgram* made = forms.make(id, formula, CellKey{0, CellRef{p.row, p.col}});
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->never_quick, p.text.starts_with("=SUM"));
    }
    EXPECT_EQ(forms.program_count(), c.programs);
  }
}

TEST(QuickForms, ANodesFormAnswersOnlyForItsFormulaAndCell) {
  QuickForms forms;
  const auto formula = FormulaHandle::make(Formula("=A1*2+1"));
  const auto other = FormulaHandle::make(Formula("=A1*2+1"));
  const CellKey at{0, CellRef{4, 1}};
  const QuickProgram* made = forms.make(7, formula, at);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(forms.find(7, formula.ptr(), at), made);
  ASSERT_NE(forms.cached(7, formula.ptr()), nullptr);
  EXPECT_EQ(forms.cached(7, formula.ptr())->tree, formula->shape_tree.get());
  EXPECT_EQ(forms.find(7, other.ptr(), at), nullptr);  // an equal formula is another formula
  EXPECT_EQ(forms.cached(7, other.ptr()), nullptr);
  EXPECT_EQ(forms.find(7, formula.ptr(), CellKey{0, CellRef{5, 1}}), nullptr);
  EXPECT_EQ(forms.find(7, formula.ptr(), CellKey{0, CellRef{4, 0}}), nullptr);
  EXPECT_EQ(forms.find(7, formula.ptr(), CellKey{1, CellRef{4, 1}}), nullptr);
  EXPECT_EQ(forms.find(7, nullptr, at), nullptr);
  EXPECT_EQ(forms.find(6, formula.ptr(), at), nullptr);
  EXPECT_EQ(forms.find(1'000, formula.ptr(), at), nullptr);
  // Worked out again for another formula, the node's form is replaced.
  ASSERT_NE(forms.make(7, other, CellKey{0, CellRef{5, 1}}), nullptr);
  EXPECT_EQ(forms.find(7, formula.ptr(), at), nullptr);
  EXPECT_NE(forms.find(7, other.ptr(), CellKey{0, CellRef{5, 1}}), nullptr);
  // The form holds its formula, so no other can come to live at its address, and lets it go
  // once replaced.
  const FormulaHandle watch = FormulaHandle::make(Formula("=B1/4"));  // held here too
  ASSERT_NE(forms.make(9, watch, at), nullptr);
  EXPECT_EQ(watch.use_count(), 2u);
  ASSERT_NE(forms.make(9, formula, at), nullptr);
  EXPECT_EQ(watch.use_count(), 1u);
  // A formula without a tree gets no form.
  EXPECT_EQ(forms.make(8, FormulaHandle::make(Formula::unparsed("=A1+")), at), nullptr);
}

TEST(QuickForms, ShiftsFarOffTheGridAreHeldAlike) {
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max(), bottom = std::numeric_limits<std::int32_t>::min();
  // Near shifts are exact; far ones are held, the same wherever the cell stands.
  EXPECT_EQ(QuickForms::shift(10, 4), 6);
  EXPECT_EQ(QuickForms::shift(-10, 1'048'575), -1'048'585);
  EXPECT_EQ(QuickForms::shift(top, 0), QuickForms::shift(top, 1'048'575));
  EXPECT_EQ(QuickForms::shift(bottom, 0), QuickForms::shift(bottom, 1'048'575));
  EXPECT_GT(QuickForms::shift(top, 1'048'575), 2 * 1'048'576);
  EXPECT_LT(QuickForms::shift(bottom, 0), -2 * 1'048'576);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
