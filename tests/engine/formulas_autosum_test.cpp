// AutoSum: the run of numbers beside one cell, and the row of totals under a block.
#include <string>

#include <gtest/gtest.h>

#include "session_fixture.h"

namespace quorvane {
namespace {

using engine_testing::HeadlessFixture;
using engine_testing::json;
using engine_testing::obj;

class AutoSum : public HeadlessFixture {
 protected:
  Json sum(Json params) { return run("formulas.autoSum", std::move(params)); }
  std::string formula_for(std::string_view target) {
    const Json r = sum(obj({{"range", Json(target)}, {"enter", false}}));
    return r.is_null() ? "null" : *r.get("formula")->as_string();
  }
  void values(std::string_view at, std::string_view rows) { run("range.setValues", obj({{"range", Json(at)}, {"values", json(rows)}})); }
};

TEST_F(AutoSum, SingleCellIsEnteredAsTypedInOneStep) {
  values("B1", "[[1],[2],[3],[4]]");
  const std::size_t undo = doc().undo.size();
  const std::size_t journal = s.journal.size();
  EXPECT_EQ(sum(obj({{"range", "B5"}})).dump(), R"x({"formula":"=SUM(B1:B4)"})x");
  EXPECT_EQ(shown("B5"), "10");
  // The entry is the AutoSum's own edit: one undo step and one journal entry.
  EXPECT_EQ(doc().undo.size(), undo + 1);
  EXPECT_EQ(doc().undo.back().label, "AutoSum");
  ASSERT_EQ(s.journal.size(), journal + 1);
  EXPECT_EQ(s.journal.back().id, "formulas.autoSum");
}

TEST_F(AutoSum, RunsAboveThenLeft) {
  values("B1", "[[1],[null],[2]]");
  EXPECT_EQ(formula_for("B4"), "=SUM(B1:B3)");
  values("D1", "[[1],[null],[null],[2]]");
  EXPECT_EQ(formula_for("D5"), "=SUM(D4)");
  values("A7", R"x([["h","x","y","head"],[1,2,3]])x");
  EXPECT_EQ(formula_for("D8"), "=SUM(A8:C8)");
  // A text heading stops the upward run.
  values("F1", R"x([["Total"],[5],[6]])x");
  EXPECT_EQ(formula_for("F4"), "=SUM(F2:F3)");
  // Row 1 looks only left; left runs do not cross gaps.
  values("H1", "[[1,null,2]]");
  EXPECT_EQ(formula_for("K1"), "=SUM(J1)");
  // Texts that look like numbers, booleans and errors are no numbers.
  values("M1", R"x([["5"],[true]])x");
  set("M3", "=1/0");
  EXPECT_EQ(formula_for("M4"), "null");
}

TEST_F(AutoSum, NothingFoundStartsEditing) {
  auto r = s.execute("formulas.autoSum", obj({{"range", "A5"}}));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->is_null());
  ASSERT_EQ(s.requests.size(), 1u);
  EXPECT_EQ(*std::get<UiRequest::BeginEdit>(s.requests[0].v).text, "=SUM()");
  EXPECT_EQ(sheet().cells.len(), 0u);
}

TEST_F(AutoSum, FunctionNameUpperCasedNotChecked) {
  values("A1", "[[2],[4]]");
  EXPECT_EQ(sum(obj({{"range", "A3"}, {"function", "average"}})).dump(), R"x({"formula":"=AVERAGE(A1:A2)"})x");
  EXPECT_EQ(shown("A3"), "3");
  values("B1", "[[2],[4]]");
  EXPECT_EQ(sum(obj({{"range", "B3"}, {"function", "avg"}})).dump(), R"x({"formula":"=AVG(B1:B2)"})x");
  EXPECT_EQ(shown("B3"), "#NAME?");
}

TEST_F(AutoSum, EnterFalseChangesNothing) {
  values("A1", "[[2],[4]]");
  const auto before = doc().wb;
  auto r = s.execute("formulas.autoSum", obj({{"range", "A3"}, {"enter", false}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dump(), R"x({"formula":"=SUM(A1:A2)"})x");
  EXPECT_EQ(*std::get<UiRequest::BeginEdit>(s.requests.at(0).v).text, "=SUM(A1:A2)");
  EXPECT_EQ(doc().wb, before);
}

TEST_F(AutoSum, BlockTotals) {
  values("A1", "[[1,2,3],[1,2,3],[1,2,3],[1,2,3],[1,2,3]]");
  EXPECT_TRUE(sum(obj({{"range", "A1:C5"}})).is_null());
  EXPECT_EQ(input("A6") + input("B6") + input("C6"), "=SUM(A1:A5)=SUM(B1:B5)=SUM(C1:C5)");
  EXPECT_EQ(shown("C6"), "15");
  EXPECT_EQ(doc().undo.back().label, "AutoSum");

  // The block's empty last row takes the totals; only up to the last used column.
  values("E1", "[[1,2],[3,4]]");
  set("F3", "");
  EXPECT_TRUE(sum(obj({{"range", "E1:Z3"}})).is_null());
  EXPECT_EQ(input("E3") + input("F3"), "=SUM(E1:E2)=SUM(F1:F2)");
  EXPECT_EQ(input("G3"), "");
}

TEST_F(AutoSum, BlockRefusalsAndEmptyCases) {
  add_sheet("Sheet2");
  // A sheet without cells: nothing.
  EXPECT_TRUE(sum(obj({{"range", "A1:B3"}})).is_null());
  EXPECT_EQ(sheet().cells.len(), 0u);
  set("A1048576", "5");
  set("A1048575", "4");
  const auto before = doc().wb;
  EXPECT_EQ(fail("formulas.autoSum", obj({{"range", "A1048575:A1048576"}})),
            "There's no room below the selection for the totals.");
  // A one-row block with nothing in it: each total would read itself.
  EXPECT_TRUE(sum(obj({{"range", "A5:B5"}})).is_null());
  EXPECT_EQ(doc().wb, before);
  EXPECT_EQ(fail("formulas.autoSum", obj({{"range", "Sheet2!B5"}})),
            "invalid parameters for `formulas.autoSum`: `Sheet2!B5` names a sheet other than the active one");
  EXPECT_EQ(doc().wb, before);
  // The active sheet may be named.
  values("C1", "[[2],[3]]");
  EXPECT_EQ(sum(obj({{"range", "Sheet1!C3"}})).dump(), R"x({"formula":"=SUM(C1:C2)"})x");
}

TEST_F(AutoSum, TargetDefaultsToTheSelectionsLastRange) {
  values("A1", "[[1],[2]]");
  values("C1", "[[5],[6]]");
  run("selection.set", obj({{"range", "A3,C3"}}));
  EXPECT_EQ(sum(Json::object()).dump(), R"x({"formula":"=SUM(C1:C2)"})x");
}

}  // namespace
}  // namespace quorvane
