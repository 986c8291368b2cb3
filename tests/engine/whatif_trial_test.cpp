// The trial copy: runs recalculate a private copy, never the document, and every run sees a
// graph that matches the document's workbook.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/whatif/trial.h"
#include "model/workbook_json.h"
#include "whatif_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using whatif::Trial;
using whatif::TrialInput;
using whatif::TrialOutput;

class WhatIfTrial : public whatif_testing::WhatIfFixture {
 protected:
  static CellRef at(std::string_view a1) { return *CellRef::parse(a1); }
  // The displayed values of the outputs after one run with the inputs.
  static std::string shown(Trial& t, const std::vector<TrialInput>& in, const std::vector<TrialOutput>& out) {
    std::string text;
    for (const Value& v : t.run(in, out)) text += (text.empty() ? "" : "|") + v.display();
    return text;
  }
};

TEST_F(WhatIfTrial, ManualModeStillRecalculatesAndTheDocumentStaysAsItWas) {
  set("A1", "1");
  set("B1", "=A1*2");
  set("C1", "=B1+A1");
  manual();
  const std::string before = write_workbook_json(wb());
  Trial t(doc());
  EXPECT_EQ(shown(t, {{0, at("A1"), Value::number(5)}}, {{0, at("B1")}, {0, at("C1")}, {0, at("A1")}}), "10|15|5");
  EXPECT_EQ(shown(t, {{0, at("A1"), Value::number(7)}, {0, at("A1"), Value::number(2)}}, {{0, at("C1")}}), "6");
  // Runs do not see each other's inputs, and the same inputs give the same values.
  EXPECT_EQ(shown(t, {}, {{0, at("C1")}}), "3");
  EXPECT_EQ(shown(t, {{0, at("A1"), Value::number(5)}}, {{0, at("C1")}}), "15");
  EXPECT_EQ(write_workbook_json(wb()), before);
  EXPECT_EQ(wb().calc.mode, CalcMode::Manual);
  EXPECT_EQ(t.base().calc.mode, CalcMode::Automatic);
}

TEST_F(WhatIfTrial, SheetsPastTheLastAndEmptyCells) {
  set("A1", "5");
  set("B1", "=ISBLANK(A1)");
  set("C1", "=A1+1");
  Trial t(doc());
  // An input past the last sheet changes nothing; an output there reads Empty.
  EXPECT_EQ(shown(t, {{7, at("A1"), Value::number(9)}}, {{0, at("C1")}, {7, at("A1")}}), "6|");
  // Empty in an unstyled cell removes it: its dependents see an empty cell.
  EXPECT_EQ(shown(t, {{0, at("A1"), Value()}}, {{0, at("B1")}, {0, at("C1")}}), "TRUE|1");
}

TEST_F(WhatIfTrial, AnInputTakesTheEffectiveStyleOfItsCell) {
  ASSERT_FALSE(run("home.percent", R"({"range":"5:5"})").starts_with("error"));
  set("B1", R"(=CELL("format",A5))");
  set("B2", R"(=CELL("format",A6))");
  Trial t(doc());
  EXPECT_EQ(shown(t, {{0, at("A5"), Value::number(1)}, {0, at("A6"), Value::number(1)}}, {{0, at("B1")}, {0, at("B2")}}),
            "P0|G");
}

// A formula cell written over by one run keeps its place in the dependency graph for the next:
// a later run that leaves the formula alone and changes its precedent sees it recalculated.
TEST_F(WhatIfTrial, AFormulaOverwrittenByOneRunIsRecalculatedInTheNext) {
  set("A1", "1");
  set("B1", "=A1*10");
  set("C1", "=B1+1");
  set("D1", "=RAND()");
  Trial t(doc());
  EXPECT_EQ(shown(t, {{0, at("B1"), Value::number(5)}}, {{0, at("C1")}}), "6");
  EXPECT_EQ(shown(t, {{0, at("A1"), Value::number(2)}}, {{0, at("B1")}, {0, at("C1")}}), "20|21");
  EXPECT_EQ(shown(t, {{0, at("D1"), Value::number(3)}, {0, at("B1"), Value::number(4)}}, {{0, at("C1")}}), "5");
  EXPECT_EQ(shown(t, {{0, at("A1"), Value::number(3)}}, {{0, at("C1")}}), "31");
  // The volatile formula written over comes back as volatile: a run recomputes it.
  const std::string d1 = shown(t, {{0, at("A1"), Value::number(3)}}, {{0, at("D1")}});
  EXPECT_NE(d1, "3");
  EXPECT_NE(shown(t, {{0, at("A1"), Value::number(3)}}, {{0, at("D1")}}), d1);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
