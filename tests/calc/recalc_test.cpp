// Tests for recalculation: full and incremental runs, circles and iteration, spills, manual
// mode, the random stream, the clock and the profile lines.
#include "calc/calc_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "calc/wave_host.h"
#include "calc/profile.h"
#include "core/clock.h"
#include "edit_oracle.h"
#include "sheet_input.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::at;
using testing::put;

std::string show(const Value& v) {
  if (v.is_number()) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v.as_number());
    return buf;
  }
  if (v.is_empty()) return "empty";
  return v.display();
}

std::string spill_map(const Workbook& wb) {
  std::string out;
  for (const auto& [anchor, range] : wb.sheet(0).spill_ranges) {
    if (!out.empty()) out += ",";
    out += range.a1();
  }
  return out;
}

std::vector<CellKey> keys(const std::vector<std::string>& cells) {
  std::vector<CellKey> out;
  for (const auto& c : cells) out.push_back(CellKey{0, at(c)});
  return out;
}

struct Scenario {
  std::string name;
  std::vector<std::pair<std::string, std::string>> cells;
  std::function<void(Workbook&)> settings;
  std::vector<std::pair<std::string, std::string>> edit;  // applied after the first full run
  bool full_again = false;                                // then one more full recalculation
  std::vector<std::pair<std::string, std::string>> expect;
  std::string spills;
};

TEST(Recalc, ScenarioTable) {
  auto iterate = [](int max_iterations) {
    return [=](Workbook& wb) {
      wb.calc.iterative = true;
      wb.calc.max_iterations = max_iterations;
    };
  };
  const Scenario scenarios[] = {
      {"iteration adds one per pass", {{"A1", "=A1+1"}, {"C1", "=A1*2"}}, iterate(100), {}, false,
       {{"A1", "100"}, {"C1", "200"}}, ""},
      {"iteration continues from the stored value", {{"A1", "=A1+1"}}, iterate(100), {}, true, {{"A1", "200"}}, ""},
      {"one iteration adds exactly one", {{"A1", "=A1+1"}}, iterate(1), {}, true, {{"A1", "2"}}, ""},
      {"newton stops once the change is small", {{"A1", "=(A1+2/A1)/2|1"}}, iterate(100), {}, false,
       {{"A1", "1.4142135623746899"}}, ""},
      {"an error repeated counts as settled", {{"A1", "=(A1+2/A1)/2"}}, iterate(100), {}, false,
       {{"A1", "#DIV/0!"}}, ""},
      {"circle without iteration", {{"A1", "=B1"}, {"B1", "=A1"}}, nullptr, {}, false,
       {{"A1", "#CIRC!"}, {"B1", "#CIRC!"}}, ""},
      {"sequence spills down", {{"A1", "=SEQUENCE(3)"}}, nullptr, {}, false,
       {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}}, "A1:A3"},
      {"a value blocks the spill", {{"A1", "=SEQUENCE(3)"}, {"A3", "7"}, {"B1", "=A2"}}, nullptr, {}, false,
       {{"A1", "#SPILL!"}, {"A2", "empty"}, {"B1", "0"}}, ""},
      {"a style does not block", {{"A1", "=SEQUENCE(3)"}, {"A3", "style"}}, nullptr, {}, false,
       {{"A1", "1"}, {"A3", "3"}}, "A1:A3"},
      {"typing into a spill blocks it", {{"A1", "=SEQUENCE(3)"}, {"C1", "=SUM(A2:A3)"}}, nullptr, {{"A2", "9"}}, false,
       {{"A1", "#SPILL!"}, {"A3", "empty"}, {"C1", "9"}}, ""},
      {"clearing the blocker spills again", {{"A1", "=SEQUENCE(3)"}, {"A2", "9"}}, nullptr, {{"A2", ""}}, false,
       {{"A1", "1"}, {"A2", "2"}}, "A1:A3"},
      {"a shrinking spill frees cells", {{"B1", "3"}, {"A1", "=SEQUENCE(B1)"}, {"C1", "=A3"}}, nullptr, {{"B1", "1"}},
       false, {{"A1", "1"}, {"A3", "empty"}, {"C1", "0"}}, ""},
      {"a freed area lets a blocked spill through",
       {{"D1", "2"}, {"B2", "=SEQUENCE(D1,2)"}, {"A3", "=SEQUENCE(1,3)"}}, nullptr, {{"D1", "1"}}, false,
       {{"B2", "1"}, {"C2", "2"}, {"A3", "1"}, {"B3", "2"}, {"C3", "3"}}, "B2:C2,A3:C3"},
      {"the spill of a cell an expression picks", {{"B2", "=SEQUENCE(3)"}, {"D1", "=SUM(ANCHORARRAY(OFFSET(A1,1,1)))"},
       {"D2", "=ROWS(ANCHORARRAY(INDEX(B:B,2)))"}, {"D3", "=ANCHORARRAY(OFFSET(A1,0,0))"}}, nullptr, {}, false,
       {{"D1", "6"}, {"D2", "3"}, {"D3", "#REF!"}}, "B2:B4"},
      {"clearing an anchor drops its spill", {{"A1", "=SEQUENCE(3)"}, {"B1", "=A2+A3"}}, nullptr, {{"A1", ""}}, false,
       {{"A2", "empty"}, {"B1", "0"}}, ""},
      {"an edit recomputes the dependents", {{"A1", "1"}, {"B1", "=A1*2"}, {"C1", "=B1+1"}}, nullptr, {{"A1", "5"}},
       false, {{"B1", "10"}, {"C1", "11"}}, ""},
      {"text that does not parse shows #NAME?", {{"A1", "1"}, {"B1", "=A1+1"}}, nullptr, {{"A1", "=SUM("}}, false,
       {{"A1", "#NAME?"}, {"B1", "#NAME?"}}, ""},
      {"manual mode leaves dependents", {{"A1", "1"}, {"B1", "=A1*2"}},
       [](Workbook& wb) { wb.calc.mode = CalcMode::Manual; }, {{"A1", "5"}, {"C1", "=A1*3"}}, false,
       {{"B1", "2"}, {"C1", "15"}}, ""},
      {"manual mode full recalculation", {{"A1", "1"}, {"B1", "=A1*2"}},
       [](Workbook& wb) { wb.calc.mode = CalcMode::Manual; }, {{"A1", "5"}}, true, {{"B1", "10"}}, ""},
  };
  for (const Scenario& sc : scenarios) {
    SCOPED_TRACE(sc.name);
    Workbook wb;
    for (const auto& [cell, input] : sc.cells) put(wb, cell, input);
    if (sc.settings) sc.settings(wb);
    Calc calc;
    calc.recalc_all(wb);
    if (!sc.edit.empty()) {
      std::vector<std::string> edited;
      for (const auto& [cell, input] : sc.edit) {
        put(wb, cell, input);
        edited.push_back(cell);
      }
      calc.cells_changed(wb, keys(edited));
    }
    if (sc.full_again) calc.recalc_all(wb);
    for (const auto& [cell, want] : sc.expect) {
      SCOPED_TRACE(cell);
      EXPECT_EQ(show(wb.sheet(0).value(at(cell).row, at(cell).col)), want);
    }
    EXPECT_EQ(spill_map(wb), sc.spills);
  }
}

// A paste that clears a whole block lets the spills it blocked, anchored up and left of it,
// through; a block of the same cells plus a stray one (searched cell by cell) does the same.
TEST(Recalc, ClearingAWholeBlockLetsBlockedSpillsThrough) {
  for (const bool stray : {false, true}) {
    SCOPED_TRACE(stray ? "with a stray cell" : "a whole rectangle");
    Workbook wb;
    put(wb, "A1", "=SEQUENCE(3,3)");
    put(wb, "A4", "=SEQUENCE(1,3)");
    put(wb, "H1", "=SEQUENCE(2)");  // right of the block: not blocked by it, stays as it is
    put(wb, "C3", "9");
    put(wb, "B4", "x");
    put(wb, "H2", "5");
    Calc calc;
    calc.recalc_all(wb);
    ASSERT_EQ(show(wb.sheet(0).value(0, 0)), "#SPILL!");
    ASSERT_EQ(show(wb.sheet(0).value(3, 0)), "#SPILL!");
    std::vector<std::string> edited;
    for (const char* col : {"B", "C", "D", "E", "F"})
      for (int row = 2; row <= 5; ++row) edited.push_back(col + std::to_string(row));
    if (stray) edited.push_back("Z99");
    for (const auto& cell : edited) put(wb, cell, "");
    calc.cells_changed(wb, keys(edited));
    EXPECT_EQ(show(wb.sheet(0).value(0, 0)), "1");
    EXPECT_EQ(show(wb.sheet(0).value(2, 2)), "9");
    EXPECT_EQ(show(wb.sheet(0).value(3, 2)), "3");
    EXPECT_EQ(show(wb.sheet(0).value(0, 7)), "#SPILL!");
    EXPECT_EQ(spill_map(wb), "A1:C3,A4:C4");
  }
}

TEST(Recalc, CircleIsListedWhereItClosed) {
  Workbook wb;
  put(wb, "A1", "=B1");
  put(wb, "B1", "=A1");
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_EQ(calc.last_circular, keys({"A1"}));
  put(wb, "A1", "=B1+C1");
  put(wb, "C1", "=A1");
  calc.cells_changed(wb, keys({"A1", "C1"}));
  EXPECT_EQ(calc.last_circular, keys({"A1", "A1"}));
}

// A formula calling a function nobody defines (a macro's own, GETPIVOTDATA) keeps the value it was
// saved with, through full recalculations and edits, and the cells reading it compute from that;
// one just entered, with no value, shows #NAME?, and a branch that never calls it computes.
TEST(Recalc, UnknownFunctionsKeepTheirSavedValues) {
  Workbook wb;
  auto saved = [&](const std::string& a1, const std::string& formula, Value v) {
    Cell c = Cell::with_formula(Formula(formula));
    c.value = std::move(v);
    wb.sheet_mut(0)->set_cell(at(a1).row, at(a1).col, c);
  };
  put(wb, "A9", "10");
  saved("A1", "MYMACRO(A9)", Value::number(152));
  saved("A2", "GETPIVOTDATA(\"Sales\",A9)", Value::text("kept"));
  saved("A3", "IF(TRUE,A9*2,USDOLLAR(1))", Value::number(0));
  put(wb, "B1", "=A1+A9");
  put(wb, "B2", "=MYMACRO(2)");
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_EQ(wb.sheet(0).value(0, 0), Value::number(152));
  EXPECT_EQ(wb.sheet(0).value(1, 0), Value::text("kept"));
  EXPECT_EQ(wb.sheet(0).value(2, 0), Value::number(20));
  EXPECT_EQ(wb.sheet(0).value(0, 1), Value::number(162));
  EXPECT_EQ(wb.sheet(0).value(1, 1), Value::error(CellError::Name));
  EXPECT_EQ(calc.saved_value_cells, keys({"A1", "A2"}));
  put(wb, "A9", "11");
  calc.cells_changed(wb, keys({"A9"}));
  EXPECT_EQ(wb.sheet(0).value(0, 0), Value::number(152));
  EXPECT_EQ(wb.sheet(0).value(0, 1), Value::number(163));
  calc.recalc_all(wb);
  EXPECT_EQ(wb.sheet(0).value(0, 0), Value::number(152));
  EXPECT_EQ(wb.sheet(0).value(1, 1), Value::error(CellError::Name));
}

// Circles through the block of an array formula, as saved workbooks show them: reading a cell
// of a block still being computed closes a circle at its anchor, and an IF over an array
// condition reads both branches, so each element on a circle is circular whichever branch its
// condition picks. Elements off the circle keep their values. Each case runs with the cells
// listed in both orders, so the result does not hang on where the circle is entered.
TEST(Recalc, CirclesThroughArrayFormulaBlocks) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> cells;  // "{=...}" an array formula over its block
    std::string block_anchor, block;
    std::vector<std::pair<std::string, std::string>> expect;
  };
  const Case cases[] = {
      {"every element reads itself through a false condition",
       {{"A8", "0"}, {"A9", "0"}, {"B8", "=C8"}, {"C8", "=D8"}, {"B9", "=C9"}, {"C9", "=D9"},
        {"E8", "=B8+1"}, {"E9", "=B9+1"}},
       "D8", "D8:D9",
       {{"B8", "#CIRC!"}, {"C8", "#CIRC!"}, {"D8", "#CIRC!"}, {"D9", "#CIRC!"}, {"B9", "#CIRC!"}, {"C9", "#CIRC!"},
        {"E8", "#CIRC!"}, {"E9", "#CIRC!"}}},
      {"only the element whose condition follows the loop",
       {{"A10", "0"}, {"A11", "1"}, {"A12", "0"}, {"B10", "=IF(A10,C10,1)"}, {"B11", "=IF(A11,C11,1)"},
        {"B12", "=IF(A12,C12,1)"}, {"C10", "=D10"}, {"C11", "=D11"}, {"C12", "=D12"}, {"E10", "=B10+1"},
        {"E11", "=B11+1"}, {"E12", "=B12+1"}},
       "D10", "D10:D12",
       {{"D10", "1"}, {"D11", "#CIRC!"}, {"D12", "1"}, {"B11", "#CIRC!"}, {"C11", "#CIRC!"}, {"E10", "2"},
        {"E11", "#CIRC!"}, {"E12", "2"}, {"C12", "1"}}},
  };
  const std::string formulas[] = {"IF(A8:A9,B8:B9,1)", "IF(A10:A12,B10:B12,1)"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    for (const bool block_first : {true, false}) {
      SCOPED_TRACE(c.name + (block_first ? ", block first" : ", block last"));
      Workbook wb;
      Sheet* s = wb.sheet_mut(0);
      const CellRef anchor = at(c.block_anchor);
      auto put_block = [&] {
        auto f = std::make_unique<Formula>(formulas[i]);
        f->array = *RangeRef::parse(c.block);
        s->set_cell(anchor.row, anchor.col, Cell::with_formula(std::move(*f)));
      };
      if (block_first) put_block();
      for (const auto& [cell, input] : c.cells) put(wb, cell, input);
      if (!block_first) put_block();
      Calc calc;
      calc.recalc_all(wb);
      for (const auto& [cell, want] : c.expect) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(show(wb.sheet(0).value(at(cell).row, at(cell).col)), want);
      }
      EXPECT_FALSE(calc.last_circular.empty());
    }
  }
}

// Iterating, a read of a block in progress is a circle too, so the passes run until the
// block and the cell reading it agree.
TEST(Recalc, IterationSettlesACircleThroughABlock) {
  Workbook wb;
  wb.calc.iterative = true;
  wb.calc.max_iterations = 100;
  auto f = std::make_unique<Formula>("B1:B2+1");
  f->array = *RangeRef::parse("A1:A2");
  wb.sheet_mut(0)->set_cell(0, 0, Cell::with_formula(std::move(*f)));
  put(wb, "B1", "=A2");
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_EQ(show(wb.sheet(0).value(0, 1)), "1");
  EXPECT_EQ(show(wb.sheet(0).value(0, 0)), "2");
  EXPECT_EQ(show(wb.sheet(0).value(1, 0)), "1");
}

// Puts the formulas of `rows` cells of one column, row r (from 1) holding formula(r); the
// sheet's cells are set directly, which is much faster than parsing A1 texts one by one.
void put_column(Workbook& wb, std::uint32_t col, std::uint32_t rows, const std::function<std::string(std::uint32_t)>& formula) {
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 1; r <= rows; ++r) s->set_cell(r - 1, col, Cell::with_formula(Formula(formula(r))));
}

struct ChainCase {
  const char* name;
  std::uint32_t rows;
  bool down;  // row r reads row r+1 (else row r-1)
  bool iterative;
};

void check_chains(std::span<const ChainCase> cases) {
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    Workbook wb;
    wb.calc.iterative = c.iterative;
    const std::uint32_t n = c.rows;
    put_column(wb, 0, n, [&](std::uint32_t r) {
      const std::uint32_t end = c.down ? n : 1;
      if (r == end) return std::string("=1");
      return "=A" + std::to_string(c.down ? r + 1 : r - 1) + "+1";
    });
    Calc calc;
    calc.recalc_all(wb);
    const Sheet& s = wb.sheet(0);
    EXPECT_EQ(show(s.value(c.down ? 0 : n - 1, 0)), std::to_string(n));
    EXPECT_EQ(show(s.value(c.down ? n - 1 : 0, 0)), "1");
    EXPECT_EQ(show(s.value(n / 2, 0)), std::to_string(c.down ? n - n / 2 : n / 2 + 1));
    EXPECT_TRUE(calc.last_circular.empty());
    EXPECT_EQ(calc.last_computed, n);
  }
}

TEST(Recalc, LongChainsComputeInEitherDirection) {
  const ChainCase cases[] = {
      {"down 3000", 3000, true, false},
      {"up 3000", 3000, false, false},
      {"down 3000 iterative", 3000, true, true},
      // Waves this large keep their state by graph node id.
      {"up 6000", 6000, false, false},
      {"down 6000 iterative", 6000, true, true},
  };
  check_chains(cases);
}

// Slow (seconds): a million formulas are parsed and computed twice.
TEST(Recalc, MillionCellChainsComputeInEitherDirection) {
  const ChainCase cases[] = {
      {"down 1000000", 1'000'000, true, false},
      {"up 1000000", 1'000'000, false, false},
  };
  check_chains(cases);
}

// A full recalculation refills the graph of the last one: a workbook far smaller than the
// last, or larger, still gets exactly its own formulas, each computed from the right cell.
TEST(Recalc, FullRecalculationsOfWorkbooksOfOtherSizes) {
  auto workbook = [](std::uint32_t rows, int k) {
    Workbook wb;
    Sheet* s = wb.sheet_mut(0);
    for (std::uint32_t r = 0; r < rows; ++r) s->set_value(r, 0, Value::number(r));
    put_column(wb, 1, rows, [&](std::uint32_t r) { return "=A" + std::to_string(r) + "*" + std::to_string(k); });
    put_column(wb, 2, rows, [](std::uint32_t r) { return "=B" + std::to_string(r) + "+1"; });
    return wb;
  };
  Calc calc;
  for (const auto& [rows, k] : std::vector<std::pair<std::uint32_t, int>>{{20'000, 2}, {10, 3}, {30'000, 5}, {10, 7}}) {
    SCOPED_TRACE(rows);
    Workbook wb = workbook(rows, k);
    calc.recalc_all(wb);
    EXPECT_EQ(calc.graph.nodes.size(), 2 * rows);
    EXPECT_EQ(calc.last_computed, 2 * rows);
    for (std::uint32_t r : {0u, rows / 2, rows - 1}) {
      EXPECT_EQ(show(wb.sheet(0).value(r, 1)), std::to_string(r * k));
      EXPECT_EQ(show(wb.sheet(0).value(r, 2)), std::to_string(r * k + 1));
    }
  }
}

// Waves over most of a large graph keep their state by node id in room kept from run to run:
// every run, large or small, after the formulas or their inputs changed, computes afresh.
TEST(Recalc, LargeWavesReuseTheirRoomAcrossRuns) {
  constexpr std::uint32_t n = 5000;
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < n; ++r) s->set_value(r, 0, Value::number(r));
  put_column(wb, 1, n, [](std::uint32_t r) { return "=A" + std::to_string(r) + "*2+1"; });
  auto b = [&](std::uint32_t row) { return show(wb.sheet(0).value(row, 1)); };
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_EQ(b(0), "1");
  EXPECT_EQ(b(n - 1), std::to_string((n - 1) * 2 + 1));
  EXPECT_EQ(calc.last_computed, n);

  // New inputs and one formula fewer: a full run again.
  for (std::uint32_t r = 0; r < n; ++r) wb.sheet_mut(0)->set_value(r, 0, Value::number(r + 10));
  put(wb, "B100", "7");
  calc.recalc_all(wb);
  EXPECT_EQ(b(0), "21");
  EXPECT_EQ(b(99), "7");
  EXPECT_EQ(b(n - 1), std::to_string((n - 1 + 10) * 2 + 1));
  EXPECT_EQ(calc.last_computed, n - 1);

  // A small wave (its own index), then a large one over every input (by node id).
  wb.sheet_mut(0)->set_value(0, 0, Value::number(-1));
  calc.cells_changed(wb, keys({"A1"}));
  EXPECT_EQ(b(0), "-1");
  EXPECT_EQ(calc.last_computed, 1u);
  std::vector<CellKey> all;
  for (std::uint32_t r = 0; r < n; ++r) {
    wb.sheet_mut(0)->set_value(r, 0, Value::number(r + 100));
    all.push_back(CellKey{0, CellRef{r, 0}});
  }
  calc.cells_changed(wb, all);
  EXPECT_EQ(b(0), "201");
  EXPECT_EQ(b(99), "7");
  EXPECT_EQ(b(n - 1), std::to_string((n - 1 + 100) * 2 + 1));
  EXPECT_EQ(calc.last_computed, n - 1);
}

// An edit whose dependents are thousands of cells yet a small part of the graph, made after a
// full recalculation left room for a slot per node: its results equal a full recalculation's,
// through a long chain, rounding, a spill read further on, a circle and criteria over the chain.
TEST(Recalc, LargeEditsAfterAFullRunMatchAFullRecalculation) {
  constexpr std::uint32_t n = 6000;
  Workbook base;
  for (std::uint32_t r = 0; r < n; ++r) base.sheet_mut(0)->set_value(r, 0, Value::number(r + 1));
  put_column(base, 1, n, [](std::uint32_t r) {
    return r == 1 ? std::string("=A1") : "=B" + std::to_string(r - 1) + "+A" + std::to_string(r);
  });
  put_column(base, 2, n, [](std::uint32_t r) { return "=ROUND(B" + std::to_string(r) + "/A" + std::to_string(r) + ",4)"; });
  for (std::uint32_t col = 3; col < 13; ++col)  // D:M, beside the chain
    put_column(base, col, n, [&](std::uint32_t r) { return "=A" + std::to_string(r) + "*" + std::to_string(col) + "+1"; });
  put(base, "P1", "=SEQUENCE(3,1,B1)");
  put(base, "Q1", "=SUM(P1:P3)");
  put(base, "R1", "=R2+B1");
  put(base, "R2", "=R1+1");
  put(base, "S1", "=SUMIFS(B1:B6000,A1:A6000,\">\"&A1)");
  put(base, "T1", "=COUNTIF(C1:C6000,\">1\")");
  put(base, "U1", "=B6000-B5999");
  // A second sheet reading the chain: the edit's cells span sheets.
  base.sheets.push_back(Workbook::share(Sheet("Two")));
  for (std::uint32_t r = 0; r < n; r += 2)
    base.sheet_mut(1)->set_cell(r, 0, Cell::with_formula(Formula("=Sheet1!B" + std::to_string(r + 1) + "*2")));
  const std::vector<std::vector<std::pair<std::string, std::string>>> edits = {
      {{"A1", "5"}},
      {{"A3000", "-7"}},
      {{"B1", "=A1*3"}},
      {{"A1", ""}},
      {{"A1", "2"}, {"A2", "text"}, {"P2", "9"}},
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    Workbook wb = base;
    Calc calc;
    calc.recalc_all(wb);
    std::vector<std::string> edited;
    for (const auto& [cell, input] : edits[i]) {
      put(wb, cell, input);
      edited.push_back(cell);
    }
    const std::size_t dirty = calc.dirty_closure(keys(edited)).size();
    EXPECT_GE(dirty, 4096u) << i;
    EXPECT_LT(dirty * 4, calc.graph.nodes.size()) << i;
    calc.cells_changed(wb, keys(edited));
    EXPECT_TRUE(testing::same_as_full(wb)) << i;
  }
}

// One calculation state taking edit after edit of a long chain: what it keeps of each formula
// from one edit to the next never outlives a change of the formula, of its operands' kinds or
// of the graph; every result equals a full recalculation's.
TEST(Recalc, EditAfterEditOfALongChainMatchesAFullRecalculation) {
  constexpr std::uint32_t n = 6000;
  Workbook wb;
  for (std::uint32_t r = 0; r < n; ++r) wb.sheet_mut(0)->set_value(r, 0, Value::number(r + 1));
  put_column(wb, 1, n, [](std::uint32_t r) {
    return r == 1 ? std::string("=A1") : "=B" + std::to_string(r - 1) + "+A" + std::to_string(r);
  });
  put_column(wb, 2, n, [](std::uint32_t r) { return "=ROUND(B" + std::to_string(r) + "/A" + std::to_string(r) + ",2)"; });
  put(wb, "D1", "=SUM(B1:B6000)");
  Calc calc;
  calc.recalc_all(wb);
  const std::vector<std::vector<std::pair<std::string, std::string>>> edits = {
      {{"A1", "2"}},
      {{"A1", "3"}},                        // the same cells again
      {{"B10", "=B9*2-(A10/4)"}},           // a formula of the chain replaced
      {{"A1", "4"}},
      {{"C20", "=ROUND(B20/A20,0)"}},       // other digits
      {{"A30", "text"}},                    // an operand no longer a number
      {{"A1", "5"}},
      {{"A30", "30"}},
      {{"B40", "=B39&\"\""}},             // no longer arithmetic
      {{"A1", "6"}},
      {{"B40", "=B39+A40"}},
      {{"B50", ""}, {"B51", "=B49+A51"}},  // a cell of the chain removed and bridged
      {{"A1", "7"}},
      {{"C60", "=C59+1"}, {"A2", "1E+300"}},  // large values: no finite rounding for some
      {{"A2", "2"}},
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    std::vector<std::string> edited;
    for (const auto& [cell, input] : edits[i]) {
      put(wb, cell, input);
      edited.push_back(cell);
    }
    calc.cells_changed(wb, keys(edited));
    EXPECT_TRUE(testing::same_as_full(wb)) << i;
  }
}

// Large searched areas of plain values are kept from run to run: each later run sees exactly
// what the cells hold after any change inside the area (a value changed, added, removed or
// turned into a formula, a spill reaching in) and the same results as a full recalculation.
TEST(Recalc, SearchedAreasKeptAcrossRunsFollowEveryChange) {
  constexpr std::uint32_t n = 5000;
  Workbook base;
  for (std::uint32_t r = 0; r < n; ++r) {
    if (r == 4000) continue;  // row 4001 left empty for a spill
    base.sheet_mut(0)->set_value(r, 1, Value::text("k" + std::to_string(r % 7)));
    base.sheet_mut(0)->set_value(r, 2, Value::number(r % 13));
  }
  put(base, "E1", "k2");
  put(base, "F1", "=COUNTIF(B1:B5000,\"k3\")");
  put(base, "F2", "=SUMIFS(C1:C5000,B1:B5000,\"k3\")");
  put(base, "F3", "=MATCH(\"k5\",B1:B5000,0)");
  put(base, "F4", "=SUMIFS(C1:C5000,B1:B5000,E1)+COUNTIFS(B1:B5000,E1,C1:C5000,\">5\")");
  put(base, "F5", "=XLOOKUP(E1,B1:B5000,C1:C5000)");
  const std::vector<std::vector<std::pair<std::string, std::string>>> steps = {
      {{"E1", "k3"}},                   // the areas as they were
      {{"B100", "k3"}},                 // a text changed
      {{"B101", "K3"}},                 // only its case
      {{"C10", "1000000"}},             // a number changed
      {{"B102", ""}},                   // a value removed
      {{"B4001", "k3"}, {"C4001", "7"}},  // values where there were none
      {{"B4001", ""}, {"C4001", ""}},
      {{"A4001", "=SEQUENCE(1,3,50)"}},  // a spill reaching into both areas
      {{"A4001", ""}},
      {{"B200", "=\"k\"&3"}},          // a formula inside an area
      {{"E1", "k2"}},
  };
  Workbook wb = base;
  Calc calc;
  calc.recalc_all(wb);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::vector<std::string> edited;
    for (const auto& [cell, input] : steps[i]) {
      put(wb, cell, input);
      edited.push_back(cell);
    }
    calc.cells_changed(wb, keys(edited));
    EXPECT_TRUE(testing::same_as_full(wb)) << i;
  }
}

TEST(Recalc, LongChainThroughRangesAndAfterAnEdit) {
  Workbook wb;
  // B(r) = MAX(B(r+1):B(r+2))+1 down to B5000 = 1: each cell is 5001-r.
  put_column(wb, 1, 4999, [](std::uint32_t r) { return "=MAX(B" + std::to_string(r + 1) + ":B" + std::to_string(r + 2) + ")+1"; });
  put(wb, "B5000", "=1");
  put(wb, "C1", "=B1*2");
  Calc calc;
  calc.recalc_all(wb);
  const Sheet& s = wb.sheet(0);
  EXPECT_EQ(show(s.value(0, 1)), "5000");
  EXPECT_EQ(show(s.value(0, 2)), "10000");
  EXPECT_TRUE(calc.last_circular.empty());
  put(wb, "B5000", "=10");
  calc.cells_changed(wb, keys({"B5000"}));
  EXPECT_EQ(show(wb.sheet(0).value(0, 1)), "5009");
  EXPECT_EQ(show(wb.sheet(0).value(0, 2)), "10018");
  EXPECT_TRUE(calc.last_circular.empty());
}

TEST(Recalc, LongCirclesAreStillCircles) {
  {
    // A1 -> A2 -> ... -> A5000 -> A1: closed where the computation re-enters it.
    Workbook wb;
    put_column(wb, 0, 5000, [](std::uint32_t r) { return "=A" + std::to_string(r == 5000 ? 1 : r + 1) + "+1"; });
    Calc calc;
    calc.recalc_all(wb);
    for (std::uint32_t r : {0u, 2500u, 4999u}) EXPECT_EQ(show(wb.sheet(0).value(r, 0)), "#CIRC!");
    EXPECT_EQ(calc.last_circular, keys({"A1"}));
  }
  {
    // A long chain ending in a two-cell circle: the whole chain reads the circle.
    Workbook wb;
    put_column(wb, 0, 4000, [](std::uint32_t r) { return "=A" + std::to_string(r == 4000 ? 3999 : r + 1) + "+1"; });
    put(wb, "B1", "=A1");
    Calc calc;
    calc.recalc_all(wb);
    for (std::uint32_t r : {0u, 2000u, 3998u, 3999u}) EXPECT_EQ(show(wb.sheet(0).value(r, 0)), "#CIRC!");
    EXPECT_EQ(show(wb.sheet(0).value(0, 1)), "#CIRC!");
    EXPECT_EQ(calc.last_circular.size(), 1u);
  }
}

TEST(Recalc, AreasReadByManyFormulasSeeLaterSpillsAndCircles) {
  Workbook wb;
  // Read before and after the spill from Z1 reaches AA1:AB1.
  for (const char* c : {"A1", "B1", "C1", "D2"}) put(wb, c, "=SUM(AA1:AB1)");
  put(wb, "Z1", "=SEQUENCE(1,3)");
  // A circle through an area read by several formulas.
  for (const char* c : {"A5", "B5", "C5"}) put(wb, c, "=SUM(A6:B6)");
  put(wb, "A6", "=1");
  put(wb, "B6", "=IFERROR(A5,0)+1");
  Calc calc;
  calc.recalc_all(wb);
  for (const char* c : {"A1", "B1", "C1", "D2"}) EXPECT_EQ(show(wb.sheet(0).value(at(c).row, at(c).col)), "5") << c;
  // A5 meets the circle at itself (B6 reads it as #CIRC!, caught); later readers see B6 settled.
  for (const char* c : {"A5", "B5", "C5"}) EXPECT_EQ(show(wb.sheet(0).value(at(c).row, at(c).col)), "2") << c;
  EXPECT_EQ(show(wb.sheet(0).value(5, 1)), "1");
}

TEST(Recalc, RandomStreamContinuesAcrossRuns) {
  Workbook wb;
  put(wb, "A1", "=RAND()");
  put(wb, "B1", "7");
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_EQ(wb.sheet(0).value(0, 0), Value::number(0.052790873358508184));
  // An empty edit list still recomputes the volatile cell.
  calc.cells_changed(wb, {});
  EXPECT_EQ(wb.sheet(0).value(0, 0), Value::number(0.33112028100185353));
  calc.cells_changed(wb, keys({"B1"}));
  EXPECT_EQ(wb.sheet(0).value(0, 0), Value::number(0.6573173557412489));
}

TEST(Recalc, AWaveWithASpillQueuesTheVolatileCellsOnce) {
  Workbook wb;
  put(wb, "A1", "=SEQUENCE(2)");
  put(wb, "B5", "=RAND()");
  Calc calc;
  calc.recalc_all(wb);
  // The first wave drew one number; the second wave computed B5 alone and drew the next.
  EXPECT_EQ(wb.sheet(0).value(4, 1), Value::number(0.33112028100185353));
  EXPECT_EQ(calc.last_computed, 1u);
  EXPECT_EQ(spill_map(wb), "A1:A2");
}

TEST(Recalc, WaveTimeComesFromTheClockOrTheFixedTime) {
  struct Case {
    std::optional<double> clock_ms;
    std::optional<double> fixed;
    double serial;
  };
  const Case cases[] = {
      {0.0, std::nullopt, 25'569.0},
      {946'728'000'000.0, std::nullopt, 36'526.5},
      {std::nullopt, std::nullopt, 46'302.5},  // a clock before 1970
      {0.0, 40'000.25, 40'000.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    ScopedClock clock(c.clock_ms);
    Workbook wb;
    put(wb, "A1", "=NOW()");
    Calc calc;
    calc.fixed_now = c.fixed;
    calc.recalc_all(wb);
    EXPECT_EQ(wb.sheet(0).value(0, 0), Value::number(c.serial));
  }
}

TEST(Recalc, OnlyTheDirtyClosureIsComputed) {
  Workbook wb;
  put(wb, "A1", "1");
  put(wb, "B1", "=A1*2");
  put(wb, "C1", "=B1+1");
  put(wb, "D1", "=NOW()");
  for (int r = 2; r <= 50; ++r) put(wb, "B" + std::to_string(r), "=A" + std::to_string(r) + "+1");
  Calc calc;
  calc.recalc_all(wb);
  EXPECT_EQ(calc.last_computed, 52u);
  put(wb, "A1", "5");
  auto closure = calc.dirty_closure(keys({"A1"}));
  std::sort(closure.begin(), closure.end());
  EXPECT_EQ(closure, keys({"B1", "C1", "D1"}));
  calc.cells_changed(wb, keys({"A1"}));
  EXPECT_EQ(calc.last_computed, 3u);
  EXPECT_EQ(show(wb.sheet(0).value(0, 2)), "11");
}

// A copy taken before an edit (as undo keeps it) never sees the results written after it, and
// the bands where no result changed stay shared with it.
TEST(Recalc, ResultsAfterAnEditLeaveAnEarlierCopyAlone) {
  Workbook wb;
  put(wb, "A1", "1");
  for (int r = 1; r <= 200; ++r) put(wb, "B" + std::to_string(r), r == 1 ? "=A1" : "=B" + std::to_string(r - 1) + "+1");
  put(wb, "C1", "=A1*0");  // the same result after the edit
  put(wb, "D300", "=LEN(\"x\")");  // in a band the edit never reaches
  Calc calc;
  calc.recalc_all(wb);
  const Workbook before = wb;
  put(wb, "A1", "10");
  calc.cells_changed(wb, keys({"A1"}));
  EXPECT_EQ(show(wb.sheet(0).value(199, 1)), "209");
  EXPECT_EQ(show(before.sheet(0).value(199, 1)), "200");
  EXPECT_EQ(show(before.sheet(0).value(0, 0)), "1");
  EXPECT_EQ(show(wb.sheet(0).value(0, 2)), "0");
  const CellStore& now = wb.sheet(0).cells;
  const CellStore& then = before.sheet(0).cells;
  EXPECT_NE(now.band(0), then.band(0));
  EXPECT_EQ(now.band(4), then.band(4));  // rows 257 to 320
  std::vector<CellRef> changed = then.diff(now);
  std::sort(changed.begin(), changed.end());
  std::vector<CellRef> want{at("A1")};
  for (int r = 1; r <= 200; ++r) want.push_back(at("B" + std::to_string(r)));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(changed, want);
}

TEST(Recalc, EmptySeedListDoesNothing) {
  ScopedEnv env("QUORVANE_PROFILE", "");
  Workbook wb;
  Calc calc;
  ::testing::internal::CaptureStderr();
  calc.run(wb, {});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(calc.random_state, Calc::initial_random_state);
}

TEST(Recalc, ProfileLines) {
  ScopedClock clock(1'000.0);  // every reading the same: all times are 0.0
  Workbook wb;
  put(wb, "A1", "=A1+1");
  put(wb, "B1", "1");
  put(wb, "C1", "=B1");
  wb.calc.iterative = true;
  wb.calc.max_iterations = 3;
  Calc calc;
  {
    ScopedEnv env("QUORVANE_PROFILE", std::nullopt);
    ::testing::internal::CaptureStderr();
    calc.recalc_all(wb);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
  ScopedEnv env("QUORVANE_PROFILE", "");
  ::testing::internal::CaptureStderr();
  calc.recalc_all(wb);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  iterative calculation: 3 passes over 1 formulas\n"
            "  eval 2 formulas 0.0 ms\n"
            "  write-back 0.0 ms\n");
  put(wb, "B1", "2");
  ::testing::internal::CaptureStderr();
  calc.cells_changed(wb, keys({"B1"}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  eval 1 formulas 0.0 ms\n"
            "  write-back 0.0 ms\n"
            "recalc: 1 seeds, closure 1 cells 0.0 ms, run 0.0 ms\n");
}

TEST(Profile, DurationTexts) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1'500'000, "1.5ms"},   {2'000'000'000, "2s"},       {250, "250ns"},        {0, "0ns"},
      {1'000, "1\u00B5s"},     {1'234'567, "1.234567ms"},    {1'000'000'001, "1.000000001s"},
      {999'999, "999.999\u00B5s"}, {61'500'000'000, "61.5s"},
  };
  for (const auto& [nanos, text] : cases) {
    SCOPED_TRACE(nanos);
    EXPECT_EQ(duration_text(nanos), text);
  }
  EXPECT_EQ(ms_text(12.345), "12.3");
  EXPECT_EQ(ms_text(0), "0.0");
}

}  // namespace
}  // namespace quorvane::calc
