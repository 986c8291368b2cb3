// Moving, copying, inserting and deleting whole sheets recalculates only what the order of the sheets can
// change; the results equal a full recalculation's.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "calc/calc_state.h"
#include "calc/edit_oracle.h"
#include "session_fixture.h"
#include "watching_calc.h"

namespace quorvane {
namespace {

using engine_testing::WatchingCalc;
using engine_testing::HeadlessFixture;
using Script = std::vector<std::pair<std::string, std::string>>;

class SheetsRecalc : public HeadlessFixture {
 protected:
  void fresh() {
    HeadlessFixture::SetUp();
    auto watching = std::make_unique<WatchingCalc>(std::move(doc().calc));
    calc = watching.get();
    doc().calc = std::move(watching);
  }
  void script(const Script& commands) {
    for (const auto& [id, params] : commands) run(id, engine_testing::json(params));
  }
  std::uint64_t computed() const { return calc->engine_state()->last_computed; }

  WatchingCalc* calc = nullptr;
};

// Three sheets read each other in every way the order of the sheets shows: 3-D spans, sheet
// numbers and counts, references a deletion turns into #REF!, names scoped to a sheet, INDIRECT,
// references to a sheet not there yet.
const Script three_sheets = {
    {"home.insertSheet", R"j({"name":"Two","before":1})j"},
    {"home.insertSheet", R"j({"name":"Three","before":2})j"},
    {"range.setValues", R"j({"sheet":"Sheet1","range":"A1:A3","values":[[1],[2],[3]]})j"},
    {"range.setValues", R"j({"sheet":"Two","range":"A1:A3","values":[[10],[20],[30]]})j"},
    {"range.setValues", R"j({"sheet":"Three","range":"A1:A3","values":[[100],[200],[300]]})j"},
    {"cell.set", R"j({"sheet":"Sheet1","cell":"B1","input":"=SUM(Sheet1:Three!A1)"})j"},
    {"cell.set", R"j({"sheet":"Sheet1","cell":"B2","input":"=SHEET()*10+SHEETS()"})j"},
    {"cell.set", R"j({"sheet":"Sheet1","cell":"B3","input":"=Two!A2+1"})j"},
    {"cell.set", R"j({"sheet":"Sheet1","cell":"B4","input":"=B3*2"})j"},
    {"cell.set", R"j({"sheet":"Sheet1","cell":"B5","input":"=SHEET(Three!A1)"})j"},
    {"cell.set", R"j({"sheet":"Sheet1","cell":"B6","input":"=INDIRECT(\"Two!A3\")"})j"},
    {"cell.set", R"j({"sheet":"Sheet1","cell":"B7","input":"=SUM(A1:A3)"})j"},
    {"cell.set", R"j({"sheet":"Three","cell":"B1","input":"=SUM(Sheet1:Two!A2)"})j"},
    {"cell.set", R"j({"sheet":"Three","cell":"B2","input":"=Sheet1!B4+A1"})j"},
    {"range.fill", R"j({"sheet":"Three","range":"C1:C3","input":"=A1*2"})j"},
    {"formulas.defineName", R"j({"name":"Here","refersTo":"=Two!$A$1","scope":"Two"})j"},
    {"cell.set", R"j({"sheet":"Two","cell":"B1","input":"=Here*3"})j"},
    {"cell.set", R"j({"sheet":"Two","cell":"B2","input":"=SHEET()"})j"},
    {"cell.set", R"j({"sheet":"Two","cell":"B3","input":"=ISREF(Four!A1)"})j"},
    {"cell.set", R"j({"sheet":"Two","cell":"B4","input":"=SUM(Four!A1:A3)+1"})j"},
    {"cell.set", R"j({"sheet":"Two","cell":"B5","input":"=SUM('Two (2)'!A1:A3)+Two!A1"})j"},
};

TEST_F(SheetsRecalc, EveryMoveInsertionAndDeletionEqualsAFullRecalculation) {
  const struct {
    const char* command;
    const char* params;
  } edits[] = {
      {"sheet.move", R"j({"sheet":"Sheet1","to":2})j"}, {"sheet.move", R"j({"sheet":"Three","to":0})j"},
      {"sheet.move", R"j({"sheet":"Two","to":2})j"},    {"home.deleteSheet", R"j({"sheet":"Two"})j"},
      {"home.deleteSheet", R"j({"sheet":"Sheet1"})j"},  {"home.deleteSheet", R"j({"sheet":"Three"})j"},
      {"home.insertSheet", R"j({"name":"Four","before":1})j"}, {"home.insertSheet", R"j({"name":"Five","before":3})j"},
      {"sheet.move", R"j({"sheet":"Two","to":1,"copy":true})j"},   {"sheet.move", R"j({"sheet":"Sheet1","to":3,"copy":true})j"},
      {"sheet.move", R"j({"sheet":"Three","to":0,"copy":true})j"},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(std::string(e.command) + " " + e.params);
    fresh();
    script(three_sheets);
    calc->full = 0;
    calc->by_sheets = 0;
    run(e.command, engine_testing::json(e.params));
    EXPECT_EQ(calc->by_sheets, 1);
    EXPECT_EQ(calc->full, 0);
    EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
    // The graph knows every sheet's formulas where they now are: an input edited on each sheet
    // recomputes what reads it.
    for (std::size_t si = 0; si < doc().wb->sheets.size(); ++si) {
      run("cell.set", engine_testing::json(R"j({"sheet":)j" + std::to_string(si) + R"j(,"cell":"A2","input":"7"})j"));
      EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
    }
  }
}

// A column of formulas reading its own sheet is left alone when sheets move or one is copied (the
// copy's formulas hold what they compute); what reads the order, or a deleted sheet, is computed
// with what depends on it. A spill anywhere still has everything computed.
TEST_F(SheetsRecalc, OnlyWhatTheOrderCanChangeIsComputed) {
  const struct {
    const char* what;
    Script extra;
    const char* command;
    const char* params;
    std::uint64_t computed;
  } cases[] = {
      {"formulas of one sheet", {}, "sheet.move", R"j({"sheet":"Sheet1","to":1})j", 0},
      {"a sheet number and its reader",
       {{"cell.set", R"j({"sheet":"Sheet1","cell":"C1","input":"=SHEET()"})j"},
        {"cell.set", R"j({"sheet":"Sheet1","cell":"C2","input":"=C1+1"})j"}},
       "sheet.move", R"j({"sheet":"Sheet1","to":1})j", 2},
      {"a reader of the deleted sheet", {{"cell.set", R"j({"sheet":"Sheet1","cell":"C1","input":"=Two!A1"})j"}},
       "home.deleteSheet", R"j({"sheet":"Two"})j", 1},
      {"a spill", {{"cell.set", R"j({"sheet":"Sheet1","cell":"D1","input":"=SEQUENCE(3)"})j"}},
       "sheet.move", R"j({"sheet":"Sheet1","to":1})j", 101},
      {"a copy of the formulas", {}, "sheet.move", R"j({"sheet":"Sheet1","to":1,"copy":true})j", 0},
      // The sheet numbers of the source and of the copy, each with its reader.
      {"a copy of a sheet number",
       {{"cell.set", R"j({"sheet":"Sheet1","cell":"C1","input":"=SHEET()"})j"},
        {"cell.set", R"j({"sheet":"Sheet1","cell":"C2","input":"=C1+1"})j"}},
       "sheet.move", R"j({"sheet":"Sheet1","to":1,"copy":true})j", 4},
      {"a copy of a spill", {{"cell.set", R"j({"sheet":"Sheet1","cell":"D1","input":"=SEQUENCE(3)"})j"}},
       "sheet.move", R"j({"sheet":"Sheet1","to":1,"copy":true})j", 202},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    run("home.insertSheet", engine_testing::json(R"j({"name":"Two","before":1})j"));
    run("range.fill", engine_testing::json(R"j({"sheet":"Sheet1","range":"A1:A100","input":"7"})j"));
    run("range.fill", engine_testing::json(R"j({"sheet":"Sheet1","range":"B1:B100","input":"=A1*2"})j"));
    script(c.extra);
    run(c.command, engine_testing::json(c.params));
    EXPECT_EQ(computed(), c.computed);
    EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
  }
}

// A copied sheet's formulas that show where they are (their sheet's name or number, their own
// text) or read through something the copy gets its own of (a name scoped to the sheet, a table)
// hold, after the copy, what a full recalculation gives; so does the source's reader of the copy.
TEST_F(SheetsRecalc, ACopyOfFormulasShowingTheirSheetEqualsAFullRecalculation) {
  fresh();
  script({
      {"home.insertSheet", R"j({"name":"Two","before":1})j"},
      {"range.setValues", R"j({"sheet":"Sheet1","range":"A1:B3","values":[["Key","N"],["a",4],["b",5]]})j"},
      {"insert.table", R"j({"sheet":"Sheet1","range":"A1:B3","header":true})j"},
      {"formulas.defineName", R"j({"name":"Local","refersTo":"=Sheet1!$B$2","scope":"Sheet1"})j"},
      {"cell.set", R"j({"sheet":"Sheet1","cell":"D1","input":"=CELL(\"filename\",A1)"})j"},
      {"cell.set", R"j({"sheet":"Sheet1","cell":"D2","input":"=SHEET()+SHEETS()"})j"},
      {"cell.set", R"j({"sheet":"Sheet1","cell":"D3","input":"=FORMULATEXT(D2)"})j"},
      {"cell.set", R"j({"sheet":"Sheet1","cell":"D4","input":"=INDIRECT(\"B3\")*2"})j"},
      {"cell.set", R"j({"sheet":"Sheet1","cell":"D5","input":"=Local+SUM(Table1[N])"})j"},
      {"cell.set", R"j({"sheet":"Sheet1","cell":"D6","input":"=Sheet1!B2+B3"})j"},
      {"cell.set", R"j({"sheet":"Sheet1","cell":"D7","input":"=IFERROR('Sheet1 (2)'!B2,-1)"})j"},
      {"cell.set", R"j({"sheet":"Two","cell":"A1","input":"=SUM(Sheet1:Two!B2)"})j"},
  });
  ASSERT_TRUE(calc::testing::same_as_full(*doc().wb));
  calc->full = 0;
  calc->by_sheets = 0;
  run("sheet.move", engine_testing::json(R"j({"sheet":"Sheet1","to":2,"copy":true})j"));
  EXPECT_EQ(calc->by_sheets, 1);
  EXPECT_EQ(calc->full, 0);
  EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
  EXPECT_EQ(shown("D7", 0), "4");  // the copy, missing until now
  EXPECT_EQ(shown("D2", 2), "6");  // the copy's number and the new count
  // The copy's own inputs and the source's are each read by their own formulas.
  run("cell.set", engine_testing::json(R"j({"sheet":2,"cell":"B2","input":"40"})j"));
  EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
  run("cell.set", engine_testing::json(R"j({"sheet":0,"cell":"B3","input":"50"})j"));
  EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
}

}  // namespace
}  // namespace quorvane
