// Tests for one input cell edited again and again: what a calculation state keeps from one
// edit to the next (the cells an edit reaches, the cells quick arithmetic reads) follows every
// change of the graph, in the state itself and in copies of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "calc/calc_state.h"
#include "edit_oracle.h"
#include "sheet_input.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::at;
using testing::put;
using testing::Edit;
using testing::edit_matches_full;
using testing::first_sheet_values;

// A running total B1:B6000 of A (enough dependents for a wave indexed by node id) and beside it
// C = B/A, its digits cut by what `round` appends when given (",2" rounds to two).
Workbook running_total(const std::string& round) {
  constexpr std::uint32_t n = 6000;
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 1; r <= n; ++r) {
    const std::string row = std::to_string(r), up = std::to_string(r - 1);
    s->set_value(r - 1, 0, Value::number(r));
    s->set_cell(r - 1, 1, Cell::with_formula(Formula(r == 1 ? "=A1" : "=B" + up + "+A" + row)));
    const std::string ratio = "B" + row + "/A" + row;
    s->set_cell(r - 1, 2, Cell::with_formula(Formula(round.empty() ? "=" + ratio : "=ROUND(" + ratio + round + ")")));
  }
  return wb;
}

TEST(RecalcRepeatedEdit, WhatAnEditKeepsFollowsTheGraphAndCopiesOfTheState) {
  Workbook wb = running_total(",2)");
  put(wb, "D1", "=SUMIFS(B1:B6000,A1:A6000,\">\"&A1)");  // the chain's column read whole
  put(wb, "D2", "=SUM(C1:C6000)");
  Calc calc;
  calc.recalc_all(wb);
  struct Step {
    std::vector<Edit> edits;  // in turn
    bool on_copy;  // made on a copy of the workbook and the state, dropped afterwards
  };
  const std::vector<Step> steps = {
      {{{{"B5000", "5"}}, {{"A1", "2"}}}, false},         // the chain cut short, then A1
      {{{{"B5000", "=B4999*2-A5000"}}, {{"A1", "3"}}}, false},  // bridged again, otherwise
      {{{{"A1", "4"}}}, false},                           // the same cells again
      {{{{"B5000", "5"}}, {{"A1", "9"}}}, true},          // a copy's chain cut short, then its A1
      {{{{"A1", "5"}}}, false},                           // the whole chain still follows
      {{{{"B100", ""}, {"F1", "=A1*10"}}}, false},        // a node freed, one made (its id reused)
      {{{{"A1", "6"}}}, false},                           // B101 reads an empty B100
      {{{{"B100", "=B99+A100"}}, {{"A1", "7"}}}, false},
      {{{{"A50", "-3"}}}, false},                         // another seed
      {{{{"A1", "7"}}, {{"A1", "8"}}}, true},
      {{{{"A1", "8"}}}, false},
  };


  for (std::size_t i = 0; i < steps.size(); ++i) {
    Workbook copy;
    Calc copied;
    if (steps[i].on_copy) copy = wb, copied = calc;
    for (const Edit& edit : steps[i].edits) {
      if (steps[i].on_copy) {
        EXPECT_TRUE(edit_matches_full(copy, copied, edit)) << i;
      } else {
        EXPECT_TRUE(edit_matches_full(wb, calc, edit)) << i;
      }
    }
  }
}

// Snapshots taken before each edit, as undo keeps them, share the bands the edit writes into:
// each keeps the values it had, a band whose values all stay is still shared with the last
// one, and the live workbook computes what a full recalculation does, whichever cell is edited.
TEST(RecalcRepeatedEdit, SnapshotsKeepTheirValues) {
  Workbook wb = running_total("");
  // A band of its own whose results stay the same whatever the edits below do.
  for (std::uint32_t r = 6401; r <= 6420; ++r) put(wb, "D" + std::to_string(r), "=IF(B6000>0,1,0)");
  Calc calc;
  calc.recalc_all(wb);
  const std::uint32_t steady_band = 6400 >> CellStore::band_shift;
  std::vector<std::pair<Workbook, std::string>> snapshots;
  const Edit edits[] = {{{"A1", "2"}}, {{"A1", "3"}}, {{"A3000", "-1"}}, {{"A1", "2"}}, {{"A1", "2.5"}}};
  for (std::size_t i = 0; i < std::size(edits); ++i) {
    SCOPED_TRACE(i);
    snapshots.emplace_back(wb, first_sheet_values(wb));
    if (i == 3) snapshots.erase(snapshots.begin());  // the oldest dropped, as undo does
    EXPECT_TRUE(edit_matches_full(wb, calc, edits[i]));
    for (const auto& [snapshot, seen] : snapshots) EXPECT_EQ(first_sheet_values(snapshot), seen);
    EXPECT_EQ(wb.sheet(0).cells.band(steady_band), snapshots.back().first.sheet(0).cells.band(steady_band));
    EXPECT_NE(first_sheet_values(wb), snapshots.back().second);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
