// Moving, inserting and deleting whole sheets recalculates only what the order of the sheets can change; the
// results equal a full recalculation's.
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
  }
}

// A column of formulas reading its own sheet is left alone when sheets move; what reads the
// order, or a deleted sheet, is computed with what depends on it. A spill anywhere still has
// everything computed, and so does a copy of a sheet (new formulas).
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
  fresh();
  run("home.insertSheet", engine_testing::json(R"j({"name":"Two","before":1})j"));
  calc->full = 0;
  run("sheet.move", engine_testing::json(R"j({"sheet":"Sheet1","to":1,"copy":true})j"));
  EXPECT_EQ(calc->full, 1);
}

}  // namespace
}  // namespace quorvane
