// The scenario summary sheet: layout, values from one trial per run, names, styles and undo.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/whatif/scenario_store.h"
#include "whatif_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

// Builds scenarios on a sheet, runs the summary command and reads the sheet it adds. The report
// has a column for the current values and one for each scenario of the active sheet, with rows for
// the changing cells first and the result cells after them. The command makes the report the
// active sheet, so the helpers read whichever sheet is active, and a test that wants a second
// report must go back to the scenarios' sheet first.
class ScenarioSummary : public whatif_testing::WhatIfFixture {
 protected:
  // A failed assertion here leaves only this helper, not the calling test, which goes on without
  // the scenario.
  void add(std::string_view params) { ASSERT_FALSE(run("data.scenarioAdd", params).starts_with("error")) << params; }
  const Sheet& report() { return sheet(wb().active_sheet); }
  std::string at(std::string_view a1) { return shown(a1, wb().active_sheet); }
  std::string row(std::string_view range) { return block(range, wb().active_sheet); }
};

TEST_F(ScenarioSummary, ReportLayout) {
  set("B1", "1");
  set("B2", "2");
  set("B3", "=B1+B2");
  add(R"({"name":"Best","changing":"B1:B2","values":[10,20]})");
  ASSERT_FALSE(run("data.scenarioShow", R"({"name":"Best"})").starts_with("error"));
  EXPECT_EQ(run("data.scenarioSummary", R"({"resultCells":"B3"})"),
            R"({"changingCells":2,"resultCells":1,"scenarios":1,"sheet":"Scenario Summary"})");
  ASSERT_EQ(wb().active_sheet, 1u);
  EXPECT_EQ(report().name, "Scenario Summary");
  // Cells are parted by a bar and rows by a semicolon. Best has just been shown, so the current
  // values equal its own: 10, 20 and the sum 30.
  EXPECT_EQ(row("B2:D9"),
            "Scenario Summary||;|Current Values:|Best;Changing Cells:||;$B$1|10|10;$B$2|20|20;Result Cells:||;$B$3|30|30;||");
  EXPECT_EQ(at("B10"),
            "Notes: Current Values column represents values of changing cells at time Scenario Summary Report was created.");
  const StyleTable& styles = wb().styles;
  for (std::string_view bold : {"B2", "C3", "D3", "B4", "B7"}) {
    const CellRef c = *CellRef::parse(bold);
    EXPECT_TRUE(styles.get(report().cell(c.row, c.col)->style).font.bold) << bold;
  }
  // Row 4, column 1 counted from zero is B5, the label of the first changing cell, which keeps the
  // default style.
  EXPECT_EQ(report().cell(4, 1)->style, 0u);
  EXPECT_EQ(report().col_width(1), 110);
  EXPECT_EQ(report().col_width(2), 100);
  EXPECT_EQ(report().col_width(3), sheet(0).default_col_width);
  // C5 holds the value 10 itself, not a formula pointing back at B1.
  EXPECT_FALSE(report().cell(4, 2)->formula);
  EXPECT_EQ(doc().selection.active, (CellRef{0, 0}));
  // Undo takes the whole sheet away.
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Scenario Summary"})");
  EXPECT_EQ(wb().sheets.size(), 1u);
  EXPECT_EQ(wb().active_sheet, 0u);
}

// Each scenario runs on the trial from the document's own values, with a dependency graph that
// matches them: a formula one scenario overwrites is recalculated in the next.
TEST_F(ScenarioSummary, EveryScenarioFromTheDocumentsValues) {
  set("B1", "1");
  set("B2", "=B1*10");
  set("B3", "=B2+1");
  add(R"({"name":"s1","changing":"B2","values":[5]})");
  add(R"({"name":"s2","changing":"B1","values":[2]})");
  EXPECT_EQ(run("data.scenarioSummary", R"({"resultCells":"B3"})"),
            R"({"changingCells":2,"resultCells":1,"scenarios":2,"sheet":"Scenario Summary"})");
  // Changing cells stand in order of first use, so B2 from s1 precedes B1 from s2. A cell the
  // scenario does not set shows its current value: s2 has 10 for B2, although its result of 21
  // comes from B2 recalculated as 20 (2*10, plus 1).
  EXPECT_EQ(row("B5:E8"), "$B$2|10|5|10;$B$1|1|1|2;Result Cells:|||;$B$3|11|6|21");
}

TEST_F(ScenarioSummary, StoredValuesAndCellsBeyondThem) {
  add_sheet("Other");
  set("B1", "1");
  ASSERT_FALSE(run("home.numberFormat", R"({"range":"B1","code":"0.000"})").starts_with("error"));
  ASSERT_FALSE(run("home.bold", R"({"range":"B1"})").starts_with("error"));
  // Seven cells and six values: the seventh cell is no part of the report.
  auto copy = std::make_shared<Workbook>(wb());
  // Stored directly because the add command refuses a count of values that does not match the
  // cells. The scenario on Other is left out of the report, and SHEET1 matches Sheet1 regardless
  // of case.
  whatif::store_scenarios(
      *copy, std::vector<whatif::Scenario>{
                 {"elsewhere", "Other", "B1", JsonArray{Json(3)}, ""},
                 {"p", "SHEET1", "B1,B2,B3,B4,B5,B6,B7",
                  JsonArray{Json("12%"), Json("=B1"), Json("#DIV/0!"), Json(""), Json(JsonArray{Json(1), Json("a")}), Json(1e300)},
                  ""}});
  doc().wb = copy;
  EXPECT_EQ(run("data.scenarioSummary"), R"({"changingCells":6,"resultCells":0,"scenarios":1,"sheet":"Scenario Summary"})");
  // 12% is read as the number 0.12, but =B1 stays text and is not evaluated, and the array is
  // shown as its JSON text.
  EXPECT_EQ(row("B5:D10"), "$B$1|1|0.12;$B$2||=B1;$B$3||#DIV/0!;$B$4||;$B$5||[1,\"a\"];$B$6||1E+300");
  // Without result cells the notes stand in row 6 + n.
  EXPECT_EQ(at("B12").substr(0, 6), "Notes:");
  EXPECT_EQ(at("B11"), "");
  // The number format is copied, the font is not.
  const Style& value_style = wb().styles.get(report().cell(4, 3)->style);
  // D5 takes the format of B1, 0.000, even though its value was written as a percentage.
  EXPECT_EQ(value_style.num_fmt, NumFmt("0.000"));
  EXPECT_FALSE(value_style.font.bold);
}

TEST_F(ScenarioSummary, NamesAndRefusals) {
  add_sheet("scenario summary 2");
  set("B1", "1");
  EXPECT_EQ(run("data.scenarioSummary"), "error: There are no scenarios on this sheet.");
  add(R"({"name":"a","changing":"B1","values":[2]})");
  EXPECT_EQ(run("data.scenarioSummary").substr(0, 1), "{");
  ASSERT_FALSE(run("sheet.activate", R"({"sheet":"Sheet1"})").starts_with("error"));
  // The first report took the plain name, and the existing lower-case sheet blocks number 2
  // because names are compared without regard to case, so the next free number is 3.
  EXPECT_EQ(run("data.scenarioSummary"), R"({"changingCells":1,"resultCells":0,"scenarios":1,"sheet":"Scenario Summary 3"})");
  ASSERT_FALSE(run("sheet.activate", R"({"sheet":"Sheet1"})").starts_with("error"));
  const std::string bad = "error: invalid parameters for `data.scenarioSummary`: ";
  EXPECT_EQ(run("data.scenarioSummary", R"({"resultCells":"scenario summary 2!A1"})"),
            bad + "result cells must be on the scenarios' sheet");
  EXPECT_EQ(run("data.scenarioSummary", R"({"resultCells":"A1:A256"})"), bad + "too many cells (at most 255)");
  EXPECT_EQ(run("data.scenarioSummary", R"({"resultCells":"nowhere"})"), bad + "not a range: `nowhere`");
  // A protected workbook structure refuses, as every command adding a sheet does.
  auto locked = std::make_shared<Workbook>(wb());
  locked->protected_structure = true;
  doc().wb = locked;
  EXPECT_EQ(run("data.scenarioSummary"), "error: The workbook is protected and cannot be changed.");
  // Sheet1, the sheet added by hand and two reports: no refused call added one.
  EXPECT_EQ(wb().sheets.size(), 4u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
