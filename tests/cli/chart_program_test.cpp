// The built program with the chart commands: a chart made from a block, saved to XLSX and read
// back, and ids that continue after the charts a file already holds.
#include <gtest/gtest.h>

#include <string>

#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// Drops spaces and newlines so that expectations need not follow the program's JSON layout. Spaces
// inside quoted strings go too: a title "Chart Title" becomes "ChartTitle", so expected text must
// be written without spaces. Other whitespace, such as tabs, stays.
std::string squeeze(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

// Fills A1:C4 with an empty corner, series names in B1:C1, categories in A2:A4 and numbers in
// B2:C4. A chart of the whole block therefore has two series.
constexpr const char* quarters =
    R"(range.setValues={"range":"A1","values":[[null,"East","West"],["Q1",1,2],["Q2",3,4],["Q3",5,6]]})";

// The chart is checked twice after the save: in the summary that info gives of the XLSX, and in
// full after convert has turned the same file into JSON.
TEST(ProgramCharts, AChartSurvivesASaveAndAReopen) {
  const std::string book = temp_path("chart.xlsx");
  const std::string back = temp_path("chart_back.json");
  auto made = run_program({"run", "--cmd", quarters, "--cmd", R"(insert.chart={"range":"A1:C4","type":"line"})",
                           "--out", book});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find(R"({"command":"insert.chart","result":{"chart":1}})"), std::string::npos) << made.out;

  auto info = run_program({"info", book, "--json"});
  EXPECT_EQ(info.status, 0) << info.err;
  // The block ends in column C and the chart is placed at E1, leaving column D free.
  EXPECT_NE(squeeze(info.out).find(R"("charts":[{"at":"E1","id":1,"kind":"Line","series":2,"title":"ChartTitle")"),
            std::string::npos)
      << info.out;
  auto conv = run_program({"convert", book, back});
  ASSERT_EQ(conv.status, 0) << conv.err;
  const std::string json = squeeze(slurp(back));
  // Each series takes its name from its header cell and shares the categories of column A. The
  // references are absolute and carry the sheet name, so B1:B4 splits into $B$1 and $B$2:$B$4.
  EXPECT_NE(json.find(R"("name":"Sheet1!$B$1","categories":"Sheet1!$A$2:$A$4","values":"Sheet1!$B$2:$B$4")"),
            std::string::npos);
  EXPECT_NE(json.find(R"("name":"Sheet1!$C$1","categories":"Sheet1!$A$2:$A$4","values":"Sheet1!$C$2:$C$4")"),
            std::string::npos);
}

TEST(ProgramCharts, ANewChartTakesTheNextIdAfterTheFilesCharts) {
  const std::string file = std::string(QV_CORPUS_DIR) + "/poi/test-data/spreadsheet/WithTwoCharts.xlsx";
  const std::string book = temp_path("three_charts.xlsx");
  auto o = run_program({"run", "--in", file, "--cmd", R"(range.setValues={"range":"F1","values":[["a"],[1],[2]]})",
                        "--cmd", R"(insert.chart={"range":"F1:F3"})", "--out", book});
  ASSERT_EQ(o.status, 0) << o.err;
  // The file already holds charts 1 and 2, so the new one must be 3.
  EXPECT_NE(o.out.find(R"({"command":"insert.chart","result":{"chart":3}})"), std::string::npos) << o.out;
  auto info = run_program({"info", book, "--json"});
  const std::string compact = squeeze(info.out);
  // No type was given, so the chart is a clustered column. With a single series the title is its
  // header "a", and F1:F3 puts the chart at H1, again one column clear of the data.
  EXPECT_NE(compact.find(R"("at":"H1","id":3,"kind":"ColumnClustered","series":1,"title":"a")"), std::string::npos)
      << info.out;
  // The file's own charts must keep their ids and kinds beside the new one.
  EXPECT_NE(compact.find(R"("at":"A1","id":1,"kind":"LineMarkers")"), std::string::npos) << info.out;
  EXPECT_NE(compact.find(R"("at":"A1","id":2,"kind":"Area")"), std::string::npos) << info.out;
}

TEST(ProgramCharts, EditedPropertiesAndSparklinesAreSaved) {
  const std::string book = temp_path("chart_set.xlsx");
  const std::string back = temp_path("chart_set_back.json");
  // chart.set names no chart; it acts on the one that insert.chart has just made, so the order of
  // these commands matters.
  auto o = run_program({"run", "--quiet", "--cmd", quarters, "--cmd", R"(insert.chart={"range":"A1:C4"})", "--cmd",
                        R"(chart.set={"type":"bar","subtype":"stacked","legend":"top","style":7,"title":"Sales","xTitle":"Quarter","yTitle":"Units"})",
                        "--cmd", R"(insert.sparkline={"range":"B2:C2","location":"D2","type":"column"})", "--out",
                        book});
  ASSERT_EQ(o.status, 0) << o.err;
  auto conv = run_program({"convert", book, back});
  ASSERT_EQ(conv.status, 0) << conv.err;
  const std::string json = squeeze(slurp(back));
  // The type "bar" and subtype "stacked" are stored as one kind.
  EXPECT_NE(json.find(R"("kind":"BarStacked")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("title":"Sales")"), std::string::npos);
  EXPECT_NE(json.find(R"("legend":"Top")"), std::string::npos);
  EXPECT_NE(json.find(R"("style":7)"), std::string::npos);
  EXPECT_NE(json.find(R"("x_title":"Quarter","y_title":"Units")"), std::string::npos);
  // The saved position counts from zero, so D2 is row 1, column 3. The source has gained the sheet
  // name that the command left out.
  EXPECT_NE(json.find(R"("cell":{"row":1,"col":3},"source":"Sheet1!B2:C2","kind":"Column")"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::cli
