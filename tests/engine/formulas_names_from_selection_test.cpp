// Create from Selection: labels at a block's edges become workbook names.
#include <string>

#include <gtest/gtest.h>

#include "session_fixture.h"

namespace quorvane {
namespace {

using engine_testing::HeadlessFixture;
using engine_testing::json;
using engine_testing::obj;

// Turns labels at the edges of small blocks into defined names and checks both the reported counts
// and the names stored. Each test first writes its block to the sheet, because the command reads
// the labels from there, then calls create() and compares its JSON. list() joins the workbook's
// names in stored order and marks those scoped to a sheet, so order, spelling, range and scope are
// checked together.
class FromSelection : public HeadlessFixture {
 protected:
  std::string create(Json params) { return run("formulas.createFromSelection", std::move(params)).dump(); }
  std::string list() {
    std::string out;
    for (const DefinedName& n : wb().names) out += n.name + "=" + n.formula + (n.scope ? "@sheet" : "") + ";";
    return out;
  }
};

TEST_F(FromSelection, TopLabelsSkipExistingUnlessReplaced) {
  run("range.setValues", obj({{"range", "A1"}, {"values", json(R"x([["Unit Price",2024,null],[1,2,3],[4,5,6]])x")}}));
  // Labels are taken from the top row by default. The space becomes "_", 2024 gets a "_" in front
  // because a name cannot start with a digit, and the empty C1 is passed over without being listed
  // as skipped.
  EXPECT_EQ(create(obj({{"range", "A1:C3"}})), R"x({"created":2,"skipped":[]})x");
  EXPECT_EQ(list(), "Unit_Price=Sheet1!$A$2:$A$3;_2024=Sheet1!$B$2:$B$3;");
  EXPECT_EQ(create(obj({{"range", "A1:C3"}})), R"x({"created":0,"skipped":["Unit_Price","_2024"]})x");
  EXPECT_EQ(create(obj({{"range", "A1:C3"}, {"replace", true}})), R"x({"created":2,"skipped":[]})x");
  // Replacing redefines the two names instead of adding to them.
  EXPECT_EQ(wb().names.size(), 2u);
  EXPECT_EQ(doc().undo.back().label, "Create from Selection");
  // A sheet-scoped name of that text does not count.
  run("formulas.deleteName", obj({{"name", "Unit_Price"}}));
  run("formulas.defineName", obj({{"name", "UNIT_PRICE"}, {"scope", "Sheet1"}, {"refersTo", "=1"}}));
  // Only the sheet's own UNIT_PRICE is left, so the workbook name is created again, while _2024
  // still exists and is skipped.
  EXPECT_EQ(create(obj({{"range", "A1:C3"}})), R"x({"created":1,"skipped":["_2024"]})x");
}

TEST_F(FromSelection, LabelsBecomeNames) {
  run("range.setValues", obj({{"range", "A1"}, {"values", json(R"x([["Net-Profit (EUR)","A1","Q1.Total"," Sales 2024 ",true,"x y"],[1,2,3,4,5,6]])x")}}));
  set("G1", "=NA()");
  set("G2", "1");
  EXPECT_EQ(create(obj({{"range", "A1:G2"}})), R"x({"created":7,"skipped":[]})x");
  // Outer spaces are trimmed and each character a name cannot hold becomes one "_", so " (" gives
  // two. A1 would read as a cell and gets a "_" in front; booleans and errors are read as their
  // text.
  EXPECT_EQ(list(),
            "Net_Profit__EUR_=Sheet1!$A$2:$A$2;_A1=Sheet1!$B$2:$B$2;Q1.Total=Sheet1!$C$2:$C$2;Sales_2024=Sheet1!$D$2:$D$2;"
            "TRUE=Sheet1!$E$2:$E$2;x_y=Sheet1!$F$2:$F$2;_N_A=Sheet1!$G$2:$G$2;");
}

TEST_F(FromSelection, TopAndLeftNeverUseTheCorner) {
  run("range.setValues",
      obj({{"range", "B2"}, {"values", json(R"x([["corner","c","d","e"],["r1",1,2,3],["r2",1,2,3],["r3",1,2,3],["r4",1,2,3]])x")}}));
  // Three column labels and four row labels make 7. The ranges start at C3, inside both label
  // edges. The labels c and r1 to r4 get a "_" because they read as R1C1 references, while d and e
  // stay as they are.
  EXPECT_EQ(create(obj({{"range", "B2:E6"}, {"left", true}})), R"x({"created":7,"skipped":[]})x");
  EXPECT_EQ(list(),
            "_c=Sheet1!$C$3:$C$6;d=Sheet1!$D$3:$D$6;e=Sheet1!$E$3:$E$6;_r1=Sheet1!$C$3:$E$3;_r2=Sheet1!$C$4:$E$4;"
            "_r3=Sheet1!$C$5:$E$5;_r4=Sheet1!$C$6:$E$6;");
}

TEST_F(FromSelection, BottomAndRightLabels) {
  run("range.setValues", obj({{"range", "A1"}, {"values", json(R"x([[1,2,"first"],[3,4,"second"],["p","q","corner"]])x")}}));
  EXPECT_EQ(create(obj({{"range", "A1:C3"}, {"top", false}, {"bottom", true}, {"right", true}})),
            R"x({"created":4,"skipped":[]})x");
  // With labels at the bottom and right, the data is A1:B2 and the corner C3 names nothing. Column
  // names are stored before row names.
  EXPECT_EQ(list(), "p=Sheet1!$A$1:$A$2;q=Sheet1!$B$1:$B$2;first=Sheet1!$A$1:$B$1;second=Sheet1!$A$2:$B$2;");
}

TEST_F(FromSelection, NothingToReadStillOneEdit) {
  run("range.setValues", obj({{"range", "A1"}, {"values", json(R"x([["a","b"],[1,2]])x")}}));
  // A single row leaves no cells under its labels; in the next call no edge is chosen at all.
  EXPECT_EQ(create(obj({{"range", "A1:B1"}})), R"x({"created":0,"skipped":[]})x");
  EXPECT_EQ(create(obj({{"range", "A1:B2"}, {"top", false}})), R"x({"created":0,"skipped":[]})x");
  // Empty labels and duplicates: the later formula remains, both count.
  run("range.setValues", obj({{"range", "D1"}, {"values", json(R"x([["same",null,"Same"],[1,2,3]])x")}}));
  const std::size_t undo = doc().undo.size();
  EXPECT_EQ(create(obj({{"range", "D1:F2"}})), R"x({"created":2,"skipped":[]})x");
  // The two labels differ only in case and so share one name, which takes the later spelling and
  // column F.
  EXPECT_EQ(list(), "Same=Sheet1!$F$2:$F$2;");
  EXPECT_EQ(doc().undo.size(), undo + 1);
}

TEST_F(FromSelection, SelectionDefaultAndOtherSheetRefused) {
  add_sheet("Sheet2");
  run("range.setValues", obj({{"range", "A1"}, {"values", json(R"x([["k"],[1]])x")}}));
  run("selection.set", obj({{"range", "A1:A2"}}));
  EXPECT_EQ(create(Json::object()), R"x({"created":1,"skipped":[]})x");
  // The sheet name matches in any case. Without replace, k would be skipped, since the call before
  // created it.
  EXPECT_EQ(create(obj({{"range", "sheet1!A1:A2"}, {"replace", true}})), R"x({"created":1,"skipped":[]})x");
  const auto before = doc().wb;
  EXPECT_EQ(fail("formulas.createFromSelection", obj({{"range", "Sheet2!A1:A2"}})),
            "invalid parameters for `formulas.createFromSelection`: `Sheet2!A1:A2` names a sheet other than the active one");
  EXPECT_EQ(fail("formulas.createFromSelection", obj({{"range", "A1:?"}})).rfind("invalid parameters", 0), 0u);
  // Holding the snapshot lets this show that the refusals did not swap in a new workbook.
  EXPECT_EQ(doc().wb, before);
}

}  // namespace
}  // namespace quorvane
