// "data.analysisToolPak": the tool list and matching, the shared readers, and the placement of a
// report grid (output cell, new sheet, refusals, overwriting, percent styles, undo).
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/analysis/report.h"
#include "engine/bus/command.h"
#include "engine/typed/params.h"

namespace quorvane {
namespace QV_UNITY_ID {

using analysis_testing::AnalysisFixture;
namespace an = cmd::analysis;

class AnalysisCommand : public AnalysisFixture {
 protected:
  // Places a grid as the command would with these parameters.
  std::string place(const an::Grid& g, std::string_view params) {
    const CommandSpec* spec = find_command("data.analysisToolPak");
    const Json given = parse_json(params).value();  // Params keeps a view of it
    auto p = read_params(s, *spec, given);
    if (!p) return "error: " + p.error().text();
    auto r = an::write_report(s, *p, "descriptive", g);
    return r ? r->dump() : "error: " + r.error().text();
  }
  static an::Grid block(std::uint32_t rows, std::uint32_t cols) {
    an::Grid g;
    for (std::uint32_t r = 0; r < rows; ++r)
      for (std::uint32_t c = 0; c < cols; ++c) g.num(r, c, r * 10 + c);
    return g;
  }
};

TEST_F(AnalysisCommand, WithoutAToolListsTheThirteenAndChangesNothing) {
  const std::string list = tool("{}");
  EXPECT_EQ(list,
            R"({"tools":[{"id":"anovaSingle","label":"Anova: Single Factor"},{"id":"correlation","label":"Correlation"},)"
            R"({"id":"covariance","label":"Covariance"},{"id":"descriptive","label":"Descriptive Statistics"},)"
            R"({"id":"exponentialSmoothing","label":"Exponential Smoothing"},)"
            R"({"id":"fTest","label":"F-Test Two-Sample for Variances"},{"id":"histogram","label":"Histogram"},)"
            R"({"id":"movingAverage","label":"Moving Average"},{"id":"rankPercentile","label":"Rank and Percentile"},)"
            R"({"id":"regression","label":"Regression"},{"id":"tTestPaired","label":"t-Test: Paired Two Sample for Means"},)"
            R"({"id":"tTestEqual","label":"t-Test: Two-Sample Assuming Equal Variances"},)"
            R"({"id":"tTestUnequal","label":"t-Test: Two-Sample Assuming Unequal Variances"}]})");
  EXPECT_EQ(tool(R"({"tool":"  "})"), list);
  EXPECT_EQ(tool(R"({"tool":7})"), list);
  EXPECT_TRUE(doc().undo.empty());
  // A caller with a user interface gets the dialog.
  s.requests.clear();
  ASSERT_TRUE(s.execute("data.analysisToolPak", Json::object()));
  ASSERT_EQ(s.requests.size(), 1u);
  EXPECT_EQ(std::get<UiRequest::Dialog>(s.requests[0].v).name, "analysisToolPak");
}

TEST_F(AnalysisCommand, ToolsMatchByIdOrLabelWhateverTheCaseSpacingOrPunctuation) {
  values("A1", "[[1],[2]]");
  // The match is made before the input is read: a refused input shows which tool ran.
  EXPECT_EQ(refused(R"({"tool":" DESCRIPTIVE statistics "})"),
            "invalid parameters for `data.analysisToolPak`: missing `range` (the input range)");
  EXPECT_EQ(refused(R"({"tool":"x"})"), "invalid parameters for `data.analysisToolPak`: unknown tool `x`");
  EXPECT_EQ(refused(R"({"tool":"  no such tool "})"), "invalid parameters for `data.analysisToolPak`: unknown tool `no such tool`");
  EXPECT_EQ(an::norm(" Anova: Single-Factor "), "anovasinglefactor");
}

// The command's numbers and flags, read by its row: `interval` a number, `labels` a flag.
TEST_F(AnalysisCommand, NumberAndFlagReaders) {
  const CommandSpec* spec = find_command("data.analysisToolPak");
  struct Case {
    std::string_view json;
    std::optional<double> number;
    bool flag;
  };
  const Case cases[] = {
      {"4", 4, true},          {R"("4%")", 4, false},       {R"(" 4 %% ")", 4, false}, {R"("-2.5e1")", -25, false},
      {"true", std::nullopt, true}, {"false", std::nullopt, false}, {R"("TRUE")", std::nullopt, true},
      {R"("1")", 1, true},     {"0", 0, false},             {R"("yes")", std::nullopt, false},
      {R"("inf")", std::nullopt, false}, {R"("")", std::nullopt, false}, {"null", std::nullopt, false},
      {"[1]", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Json given = parse_json(std::string(R"({"interval":)") + std::string(c.json) + R"(,"labels":)" +
                                  std::string(c.json) + "}")
                           .value();
    auto p = read_params(s, *spec, given);
    ASSERT_TRUE(p) << p.error().text();
    EXPECT_EQ(an::num(*p, "interval"), c.number);
    EXPECT_EQ(an::flag(*p, "labels"), c.flag);
  }
  const Json not_object = Json::array();
  EXPECT_EQ(an::num(read_params(s, *spec, not_object).value(), "interval"), std::nullopt);
  // Only "rows" in any letter case groups by rows; any other word means the columns.
  for (const auto& [text, rows] : {std::pair{"rows", true}, {"Rows", true}, {"row", true}, {"ROWx", false}, {"ro", false}, {"columns", false}}) {
    SCOPED_TRACE(text);
    const Json given = parse_json(std::string(R"({"groupedBy":")") + text + "\"}").value();
    EXPECT_EQ(an::by_rows(read_params(s, *spec, given).value()), rows);
  }
}

TEST_F(AnalysisCommand, InputRanges) {
  values("A1", "[[1],[2],[3]]");
  // A blank range ends the search even with an input beside it.
  EXPECT_EQ(refused(R"({"tool":"descriptive","range":" ","input":"A1:A3"})"),
            "invalid parameters for `data.analysisToolPak`: missing `range` (the input range)");
  EXPECT_EQ(tool(R"({"tool":"descriptive","range":5,"input":"A1:A3","output":"C1"})"),
            R"({"cols":2,"range":"C1:D15","rows":15,"sheet":"Sheet1","tool":"descriptive"})");
  EXPECT_EQ(refused(R"({"tool":"descriptive","range":"total"})"),
            "invalid parameters for `data.analysisToolPak`: not a range: `total`");
  EXPECT_EQ(refused(R"({"tool":"descriptive","range":"Nowhere!A1"})"),
            "invalid parameters for `data.analysisToolPak`: no sheet named `Nowhere`");
  EXPECT_EQ(refused(R"({"tool":"descriptive","range":"A1:B500001"})"),
            "invalid parameters for `data.analysisToolPak`: the input range is too large (1000000 cells at most)");
  // A whole column is cut to the used range before it is counted.
  EXPECT_EQ(tool(R"({"tool":"descriptive","range":"A:A","output":"F1"})"),
            R"({"cols":2,"range":"F1:G15","rows":15,"sheet":"Sheet1","tool":"descriptive"})");
  EXPECT_EQ(shown("G15"), "3");
}

TEST_F(AnalysisCommand, LabelsAndGrouping) {
  values("A1", R"([[null,2019,"x"],[1,2,3],[4,5,6]])");
  // A blank header keeps its default label but is still not data; 2019 names its column.
  tool(R"({"tool":"descriptive","range":"A1:C3","labels":"TRUE","output":"E1"})");
  EXPECT_EQ(shown("E1:J1"), "Column1||2019||x|");
  EXPECT_EQ(shown("E15:J15"), "Count|2|Count|2|Count|2");
  tool(R"({"tool":"descriptive","range":"A1:C3","labels":1,"output":"E20"})");
  EXPECT_EQ(shown("E20:J20"), "Column1||2019||x|");
  // Any other text leaves the first row as data, where the text is refused.
  EXPECT_EQ(refused(R"({"tool":"descriptive","range":"A1:C3","labels":"yes","output":"E40"})"),
            "Input range contains non-numeric data.");
  // By rows the names come from the first column.
  values("A10", R"([["a",1,2],["b",3,5]])");
  tool(R"({"tool":"descriptive","range":"A10:C11","labels":true,"groupedBy":"Rows","output":"E60"})");
  EXPECT_EQ(shown("E60:H60"), "a||b|");
  EXPECT_EQ(shown("E62:H62"), "Mean|1.5|Mean|4");
}

TEST_F(AnalysisCommand, PlacementAtAnOutputCell) {
  // Only the output's top-left cell counts; the grid gives the size.
  EXPECT_EQ(place(block(3, 2), R"({"output":"E5:F6"})"),
            R"({"cols":2,"range":"E5:F7","rows":3,"sheet":"Sheet1","tool":"descriptive"})");
  EXPECT_EQ(shown("E5:F7"), "0|1;10|11;20|21");
  EXPECT_EQ(doc().undo.size(), 0u);  // placed outside the bus here

  // Another sheet's cell writes there and leaves the active sheet alone.
  place(block(1, 1), R"({"output":"E1"})");
  run("home.insertSheet");
  run("sheet.activate", R"({"sheet":0})");
  const std::size_t sheets = wb().sheets.size();
  const std::string other = wb().sheet(1).name;
  EXPECT_EQ(place(block(1, 1), R"({"output":"')" + other + R"('!B2"})"),
            R"({"cols":1,"range":"B2","rows":1,"sheet":")" + other + R"(","tool":"descriptive"})");
  EXPECT_EQ(wb().active_sheet, 0u);
  EXPECT_EQ(wb().sheets.size(), sheets);
  EXPECT_EQ(shown("B2", &sheet(1)), "0");
}

TEST_F(AnalysisCommand, PlacementOnANewSheet) {
  values("A1", "[[2],[1],[2],[1]]");
  EXPECT_EQ(tool(R"({"tool":"descriptive","range":"A1:A4"})"),
            R"({"cols":2,"range":"A1:B15","rows":15,"sheet":"Sheet2","tool":"descriptive"})");
  EXPECT_EQ(wb().active_sheet, 1u);
  EXPECT_EQ(active().name, "Sheet2");
  EXPECT_EQ(shown("A3:B3"), "Mean|1.5");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Data Analysis"})");
  EXPECT_EQ(wb().sheets.size(), 1u);
  run("edit.redo");

  // outputTo newSheet wins over an output cell; a blank output does not fall back to outputRange.
  EXPECT_EQ(place(block(1, 1), R"({"outputTo":"newSheet","output":"E1","newSheet":" Report "})"),
            R"({"cols":1,"range":"A1","rows":1,"sheet":"Report","tool":"descriptive"})");
  EXPECT_EQ(place(block(1, 1), R"({"output":" ","outputRange":"E1"})"),
            R"({"cols":1,"range":"A1","rows":1,"sheet":"Sheet3","tool":"descriptive"})");
  EXPECT_EQ(place(block(1, 1), R"({"outputTo":"range","outputRange":"E1"})"),
            R"({"cols":1,"range":"E1","rows":1,"sheet":"Sheet3","tool":"descriptive"})");
  EXPECT_EQ(place(block(1, 1), R"({"outputTo":"RANGE"})"),
            "error: invalid parameters for `data.analysisToolPak`: missing `output` (the output range)");
  EXPECT_EQ(place(block(1, 1), R"({"newSheet":"report"})"), "error: That name is already taken. Try a different one.")
      << "the sheet-name check's own message";
}

TEST_F(AnalysisCommand, SizeAndFitRefusals) {
  EXPECT_EQ(place(block(1, 1), R"({"output":"XFD1048576"})"),
            R"({"cols":1,"range":"XFD1048576","rows":1,"sheet":"Sheet1","tool":"descriptive"})");
  const std::string doesnt_fit = "error: The report doesn't fit on the sheet below and right of the output cell.";
  EXPECT_EQ(place(block(2, 1), R"({"output":"A1048576"})"), doesnt_fit);
  an::Grid wide;
  wide.num(0, 19'999, 1);
  EXPECT_EQ(place(wide, R"({"output":"A1"})"), doesnt_fit);
  EXPECT_EQ(place(wide, "{}"), doesnt_fit);
  EXPECT_EQ(wb().sheets.size(), 1u);
  an::Grid big;
  big.num(2'000'000, 1, 1);  // 2,000,001 rows of 2 columns
  EXPECT_EQ(place(big, "{}"), "error: invalid parameters for `data.analysisToolPak`: the report is too large");
  // An empty grid still counts as one cell, and writes nothing.
  EXPECT_EQ(place(an::Grid(), R"({"output":"C3"})"),
            R"({"cols":1,"range":"C3","rows":1,"sheet":"Sheet1","tool":"descriptive"})");
}

TEST_F(AnalysisCommand, NewSheetOnAProtectedWorkbookIsRefused) {
  values("A1", "[[1],[2]]");
  ASSERT_EQ(run("review.protectWorkbook"), R"({"on":true})");
  EXPECT_EQ(refused(R"({"tool":"descriptive","range":"A1:A2"})"), "The workbook is protected and cannot be changed.");
  // An output cell adds no sheet, so it is allowed.
  EXPECT_EQ(tool(R"({"tool":"descriptive","range":"A1:A2","output":"C1"})"),
            R"({"cols":2,"range":"C1:D15","rows":15,"sheet":"Sheet1","tool":"descriptive"})");
}

TEST_F(AnalysisCommand, OccupiedTargets) {
  // A formula giving "" holds data; a cell with only a fill does not.
  set("B2", R"(="")");
  EXPECT_EQ(place(block(2, 2), R"({"output":"A1"})"),
            "error: The output range A1:B2 already holds data; pass overwrite: true to replace it.");
  run("edit.clearContents", R"({"range":"B2"})");
  run("home.fillColor", R"({"range":"A1:B2","color":"#FFFF00"})");
  EXPECT_TRUE(place(block(2, 2), R"({"output":"A1"})").starts_with("{"));

  // A spilled value inside the area counts too.
  set("E2", "=SEQUENCE(3)");
  EXPECT_EQ(place(block(1, 1), R"({"output":"E3"})"),
            "error: The output range E3 already holds data; pass overwrite: true to replace it.");

  // Overwriting clears what the report leaves blank, and the cleared cell keeps its look.
  values("H1", "[[1,2],[3,4]]");
  run("home.bold", R"({"range":"I2","on":true})");
  an::Grid corner;
  corner.num(0, 0, 9);
  corner.num(1, 0, 8);
  corner.num(0, 1, 7);
  EXPECT_TRUE(place(corner, R"({"output":"H1","overwrite":"true"})").starts_with("{"));
  EXPECT_EQ(shown("H1:I2"), "9|7;8|");
  EXPECT_TRUE(style_at("I2").font.bold);
  EXPECT_EQ(active().cell(1, 8)->value, Value());
}

TEST_F(AnalysisCommand, PercentCellsKeepTheTargetsLook) {
  run("home.bold", R"({"range":"B1","on":true})");
  run("home.fontColor", R"({"range":"B1","color":"#FF0000"})");
  an::Grid g;
  g.num(0, 0, 0.5);
  g.num(0, 1, 0.25);
  g.percent_at(0, 1);
  ASSERT_TRUE(place(g, R"({"output":"A1"})").starts_with("{"));
  const Style& pct = style_at("B1");
  EXPECT_EQ(pct.num_fmt.text(), "0.00%");
  EXPECT_TRUE(pct.font.bold);
  EXPECT_EQ(pct.font.color, style_at("B1").font.color);
  EXPECT_NE(pct.font.color, Style().font.color);
  EXPECT_EQ(style_at("A1").num_fmt.text(), "General");
}

TEST_F(AnalysisCommand, GridStoresNumbersAsTheReportShowsThem) {
  an::Grid g;
  g.num(0, 0, -0.0);
  g.num(0, 1, std::numeric_limits<double>::infinity());
  g.num(0, 2, std::numeric_limits<double>::quiet_NaN());
  g.put(0, 3, Value());
  g.txt(1, 0, "a");
  g.txt(1, 0, "b");  // replaces
  const std::string_view heads[] = {"x", "", "z"};
  g.labels(2, 1, heads);
  an::pair_row(g, 3, "Mean", Value::number(1), Value());
  EXPECT_EQ(g.rows(), 4u);
  EXPECT_EQ(g.cols(), 4u);
  std::string out;
  for (const auto& e : g.cells()) out += std::to_string(e.row) + "," + std::to_string(e.col) + "=" + e.value.display() + " ";
  EXPECT_EQ(out, "0,0=0 0,1=#NUM! 0,2=#NUM! 1,0=b 2,1=x 2,3=z 3,0=Mean 3,1=1 ");
  EXPECT_FALSE(std::signbit(g.cells()[0].value.as_number()));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
