// Tests for the graph a rebuild makes: nodes numbered in key order across sheets, the listing
// of each node's formula, and each node's areas as a walk of its own tree finds them, for
// sheets holding from no formula to a few hundred.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/precedents.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

struct RebuildCase {
  const char* label;
  std::vector<std::uint32_t> formulas_per_sheet;
};

void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.label; }

// Formulas of several depths and kinds, some rows with two of them and some rows without any.
Workbook workbook_of(const std::vector<std::uint32_t>& counts) {
  Workbook wb;
  for (std::size_t si = 1; si < counts.size(); ++si) wb.sheets.push_back(Workbook::share(Sheet("S" + std::to_string(si))));
  for (std::size_t si = 0; si < counts.size(); ++si) {
    Sheet* s = wb.sheet_mut(si);
    std::uint32_t row = 0;
    for (std::uint32_t n = 0; n < counts[si]; ++row) {
      const std::string r = std::to_string(row + 1);
      if (row % 5 == 4) {
        s->set_value(row, 0, Value::number(row));  // a row without formulas
        continue;
      }
      const std::string texts[] = {"=A" + r + "+1", "=SUM(A1:A" + r + ")*2", "=-(B" + r + "+C1)*(A" + r + "-1)",
                                   "=IF(A" + r + ">2,NOW(),1)"};
      s->set_cell(row, 1, Cell::with_formula(Formula(texts[n % 4])));
      ++n;
      if (n < counts[si] && row % 3 == 0) {
        s->set_cell(row, 3, Cell::with_formula(Formula("=B" + r + "+$A$1")));
        ++n;
      }
    }
  }
  return wb;
}

class RebuildTest : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(RebuildTest, NumbersNodesInKeyOrderAndListsTheirFormulas) {
  const Workbook wb = workbook_of(GetParam().formulas_per_sheet);
  std::vector<CellKey> keys;
  std::vector<FormulaPtr> formulas;
  for (std::size_t si = 0; si < wb.sheets.size(); ++si)
    wb.sheet(si).cells.for_each([&](CellRef at, const Cell& c) {
      if (!c.formula) return;
      keys.push_back(CellKey{si, at});
      formulas.push_back(c.formula.ptr());
    });
  Calc calc;
  // Twice: the second refills the graph left by the first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<FormulaPtr> listed;
    calc.rebuild_listing(wb, &listed);
    ASSERT_EQ(calc.graph.nodes.size(), keys.size());
    ASSERT_EQ(calc.graph.nodes.id_bound(), keys.size());
    EXPECT_EQ(listed, formulas);
    for (std::uint32_t id = 0; id < keys.size(); ++id) {
      ASSERT_EQ(calc.graph.nodes.key(id), keys[id]) << "node " << id;
      const Precedents want = precedents(wb, keys[id].sheet, *formulas[id]->tree());
      const auto got = calc.graph.nodes.areas(id);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), want.areas.begin(), want.areas.end())) << "node " << id;
      EXPECT_EQ(calc.graph.nodes.is_volatile(id), want.volatile_) << "node " << id;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RebuildTest,
    ::testing::Values(RebuildCase{"none", {0}}, RebuildCase{"one", {1}}, RebuildCase{"a_few", {7}},
                      RebuildCase{"around_fifty", {47, 48, 49}}, RebuildCase{"empty_sheet_between", {130, 0, 3}},
                      RebuildCase{"several_hundred", {300, 1, 257}}),
    [](const ::testing::TestParamInfo<RebuildCase>& info) { return std::string(info.param.label); });

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
