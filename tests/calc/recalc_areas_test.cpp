// Rectangles changed as a whole: the graph update, the readers, spills over or blocked near them,
// all as a full recalculation of the same cells gives, and as the same edit told cell by cell.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "calc/calc_state.h"
#include "edit_oracle.h"
#include "sheet_input.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::at;
using testing::Edit;
using testing::put;
using testing::same_as_full;
using testing::workbook_values;

struct AreaCase {
  const char* name;
  Edit start;
  const char* area;  // the changed rectangle of the first sheet
  Edit inputs;       // written inside it
};

const std::vector<AreaCase> area_cases = {
    {"values read by a sum, single cells and a reader of a reader",
     {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}, {"B1", "=SUM(A1:A3)"}, {"C1", "=A2*2"}, {"D1", "=C1+B1"}},
     "A1:A3",
     {{"A1", "5"}, {"A2", "6"}, {"A3", "7"}}},
    {"formulas written into the rectangle, reading each other",
     {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}, {"D1", "=SUM(B1:B3)"}},
     "B1:C3",
     {{"B1", "=A1+1"}, {"B2", "=B1+A2"}, {"B3", "=B2*2"}, {"C2", "=B3-1"}}},
    {"formulas replaced by values and by nothing",
     {{"A1", "4"}, {"B1", "=A1*3"}, {"B2", "=B1+1"}, {"B3", "=B2+1"}, {"E1", "=B2+B3"}},
     "B1:B3",
     {{"B1", "7"}, {"B2", ""}, {"B3", "text"}}},
    {"a spill anchor replaced: its cells freed for their readers",
     {{"A1", "=SEQUENCE(3)"}, {"B1", "=SUM(A1:A3)"}, {"C1", "=A3"}},
     "A1:A1",
     {{"A1", "9"}}},
    {"a blocked spill freed by clearing its way",
     {{"A1", "=SEQUENCE(3)"}, {"A3", "5"}, {"A2", "6"}, {"B1", "=A1"}},
     "A2:A3",
     {{"A2", ""}, {"A3", ""}}},
    {"a spill blocked by a value written in its way",
     {{"C1", "=SEQUENCE(1,3)"}, {"F1", "=SUM(C1:E1)"}},
     "D1:E2",
     {{"D1", "1"}, {"E2", "2"}}},
    {"a spill moving into the rectangle from a new anchor",
     {{"A5", "1"}, {"A6", "2"}, {"C1", "=A5"}},
     "A1:B2",
     {{"A1", "=SEQUENCE(2,2)"}}},
    {"a formula whose text does not read, and a style-only cell",
     {{"A1", "1"}, {"B1", "=A1+1"}, {"C1", "=B1*2"}},
     "B1:B2",
     {{"B1", "=1+"}, {"B2", "style"}}},
};

// Builds the starting workbook and its calculated state.
void start(Workbook& wb, Calc& calc, const AreaCase& c) {
  for (const auto& [cell, input] : c.start) put(wb, cell, input);
  calc.recalc_all(wb);
}

TEST(RecalcAreas, ARectangleRecalculatesAsAFullRunAndAsItsCells) {
  for (const AreaCase& c : area_cases) {
    SCOPED_TRACE(c.name);
    const RangeRef area = *RangeRef::parse(c.area);
    Workbook by_area, by_cells;
    Calc calc_area, calc_cells;
    start(by_area, calc_area, c);
    start(by_cells, calc_cells, c);
    for (const auto& [cell, input] : c.inputs) {
      ASSERT_TRUE(area.contains(at(cell)));
      put(by_area, cell, input);
      put(by_cells, cell, input);
    }
    const SheetArea areas[] = {SheetArea{0, area}};
    calc_area.cells_changed(by_area, {}, areas);
    std::vector<CellKey> keys;
    for (CellRef cell : area.iter()) keys.push_back(CellKey{0, cell});
    calc_cells.cells_changed(by_cells, keys);
    EXPECT_TRUE(same_as_full(by_area));
    EXPECT_EQ(workbook_values(by_area), workbook_values(by_cells));
    // The graph follows the rectangle's cells: an edit after it reaches their readers.
    put(by_area, "A1", "11");
    const CellKey a1{0, at("A1")};
    calc_area.cells_changed(by_area, std::span<const CellKey>(&a1, 1));
    EXPECT_TRUE(same_as_full(by_area));
  }
}

TEST(RecalcAreas, ManualModeComputesOnlyTheRectanglesFormulas) {
  Workbook wb;
  Calc calc;
  put(wb, "A1", "1");
  put(wb, "C1", "=A1*10");
  calc.recalc_all(wb);
  wb.calc.mode = CalcMode::Manual;
  put(wb, "A1", "2");
  put(wb, "B1", "=A1+1");
  const SheetArea areas[] = {SheetArea{0, *RangeRef::parse("A1:B1")}};
  calc.cells_changed(wb, {}, areas);
  EXPECT_EQ(wb.sheet(0).value(0, 1), Value::number(3));
  EXPECT_EQ(wb.sheet(0).value(0, 2), Value::number(10));  // left for the next recalculation
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
