// Editing charts of the active sheet: finding them, their properties, switching rows and
// columns, and deleting them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cmd/chart/charts.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

// Runs chart commands on a small table in A1:C4 of Sheet1 and checks the resulting model, the
// outcome text and the undo label. SetUp writes the table, add_chart inserts a chart over it, and
// set applies one property change that must succeed. States the tests do not reach by command,
// such as a chart without a source, are put into the workbook through change(). The last test
// needs no workbook and hands built series straight to series_block.
class ChartEdit : public SheetBook {
 protected:
  void SetUp() override {
    SheetBook::SetUp();
    auto r = run("range.setValues", R"({"range":"A1","values":[[null,"East","West"],["Q1",1,2],["Q2",3,4],["Q3",5,6]]})");
    ASSERT_TRUE(r) << r.error().text();
  }
  void add_chart(std::string_view params = R"({"range":"A1:C4"})") {
    auto r = run("insert.chart", params);
    ASSERT_TRUE(r) << r.error().text();
  }
  // Refers into the live workbook, so a test that compares before and after takes a copy first.
  const Chart& chart(std::size_t k = 0) { return wb().sheet(0).charts.at(k); }
  std::vector<std::string> names(const Chart& c) {
    std::vector<std::string> out;
    for (const Series& s : c.series) out.push_back(s.name.value_or("-"));
    return out;
  }
  // A failed ASSERT leaves only this helper; the calling test goes on.
  void set(std::string_view params) {
    auto r = run("chart.set", params);
    ASSERT_TRUE(r) << params << ": " << r.error().text();
  }
};

TEST_F(ChartEdit, EachPropertyActsAlone) {
  add_chart();
  set(R"({"style":99,"width":5,"legend":"Left","title":null})");
  // Numbers outside the range stop at the nearest limit: 99 becomes 16, and width 5 becomes 20.
  // "Left" with a capital matches no legend place, so Bottom stays.
  EXPECT_EQ(chart().style, 16u);
  EXPECT_EQ(chart().anchor.width, 20);
  EXPECT_EQ(chart().legend, LegendPos::Bottom);
  EXPECT_FALSE(chart().title);
  EXPECT_EQ(doc().undo.back().label, "Chart Properties");

  struct Case {
    std::string_view params;
    std::uint32_t style;
  };
  // The cases share one chart and depend on their order: 2.5 is not cut to 2 but leaves 1, and the
  // string "9" leaves the 7 set just before it.
  const Case styles[] = {{R"({"style":0})", 1}, {R"({"style":-3})", 1}, {R"({"style":2.5})", 1}, {R"({"style":7})", 7},
                         {R"({"style":"9"})", 7}};
  for (const auto& c : styles) {
    SCOPED_TRACE(c.params);
    set(c.params);
    EXPECT_EQ(chart().style, c.style);
  }

  set(R"({"width":50000,"height":1e300,"dx":-30,"dy":2.5,"at":"H3"})");
  // Sizes are capped at 10000, while offsets keep their sign and fraction.
  EXPECT_EQ(chart().anchor.width, 10000);
  EXPECT_EQ(chart().anchor.height, 10000);
  EXPECT_EQ(chart().anchor.dx, -30);
  EXPECT_EQ(chart().anchor.dy, 2.5);
  // CellRef takes row then column, both from zero, so H3 is {2, 7}.
  EXPECT_EQ(chart().anchor.cell, (CellRef{2, 7}));

  set(R"({"title":"","xTitle":"Quarter","yTitle":"Sales","legend":"left","dataLabels":true,"gridlines":false})");
  // An empty title is still a title, unlike the absent one that null gives.
  EXPECT_EQ(chart().title, "");
  EXPECT_EQ(chart().x_title, "Quarter");
  EXPECT_EQ(chart().legend, LegendPos::Left);
  EXPECT_TRUE(chart().data_labels);
  EXPECT_FALSE(chart().gridlines);
  set(R"({"title":5,"xTitle":false,"legend":7,"dataLabels":"no"})");
  // A title of the wrong type clears it, but a wrong legend or dataLabels value leaves the old
  // one. yTitle was not passed and stays.
  EXPECT_FALSE(chart().title);
  EXPECT_FALSE(chart().x_title);
  EXPECT_EQ(chart().y_title, "Sales");
  EXPECT_EQ(chart().legend, LegendPos::Left);
  EXPECT_TRUE(chart().data_labels);

  set(R"({"subtype":"stacked"})");
  // A subtype counts only together with a type.
  EXPECT_EQ(chart().kind, ChartKind::ColumnClustered);
  set(R"({"type":"column","subtype":"stacked"})");
  EXPECT_EQ(chart().kind, ChartKind::ColumnStacked);
  set(R"({"type":"line"})");
  EXPECT_EQ(chart().kind, ChartKind::Line);
}

TEST_F(ChartEdit, RefusalsChangeNothing) {
  add_chart();
  const Chart before = chart();
  // An offset of 1e300 is refused where a width of that size would be capped. The valid style 3
  // beside it must not be applied either.
  EXPECT_EQ(outcome("chart.set", R"({"dx":1e300,"style":3})"), "error: invalid parameters for `chart.set`: number out of range");
  EXPECT_EQ(outcome("chart.set", R"({"dy":-1e39})"), "error: invalid parameters for `chart.set`: number out of range");
  // Compares just the 25 characters of the common prefix, leaving the detail of the message open.
  EXPECT_EQ(outcome("chart.set", R"({"at":"no cell","style":3})").substr(0, 25), "error: invalid parameters");
  EXPECT_EQ(chart(), before);
}

TEST_F(ChartEdit, FindingTheChart) {
  EXPECT_EQ(outcome("chart.delete"), "error: invalid parameters for `chart`: no such chart");
  const std::string none = "error: invalid parameters for `chart`: no such chart";
  add_chart();
  add_chart();
  add_chart();
  for (std::string_view params : {R"({"chart":2.0,"style":5})", R"({"chart":"2","style":5})", R"({"chart":-2,"style":5})"}) {
    SCOPED_TRACE(params);
    set(R"({"style":1})");
    set(params);
    // A number with a decimal point, a string and a negative do not count as a chart number, so
    // the last chart is changed, not the one with id 2.
    EXPECT_EQ(chart(2).style, 5u);
    EXPECT_EQ(chart(1).style, 1u);
  }
  set(R"({"chart":2,"style":9})");
  EXPECT_EQ(chart(1).style, 9u);
  EXPECT_EQ(outcome("chart.set", R"({"chart":99})"), none);
  // A number too big for 32 bits is refused like an unknown id; it neither wraps nor falls back to
  // the last chart.
  EXPECT_EQ(outcome("chart.set", R"({"chart":99999999999})"), none);

  // Without a number the last chart goes, so two deletes remove ids 3 and 2 and leave 1.
  EXPECT_EQ(outcome("chart.delete"), "null");
  EXPECT_EQ(outcome("chart.delete"), "null");
  ASSERT_EQ(wb().sheet(0).charts.size(), 1u);
  EXPECT_EQ(chart().id, 1u);
  EXPECT_EQ(doc().undo.back().label, "Delete Chart");
  ASSERT_TRUE(run("edit.undo"));
  EXPECT_EQ(wb().sheet(0).charts.size(), 2u);
}

TEST_F(ChartEdit, AChartOnAnotherSheetCannotBeReached) {
  sheets({"Report", "Data"});
  change([](Workbook& b) {
    Chart c;
    c.id = 4;
    b.sheet_mut(0)->charts.push_back(c);
    // The chart sits on sheet 0 while sheet 1 is active, so even its right id finds nothing.
    b.active_sheet = 1;
  });
  EXPECT_EQ(outcome("chart.delete", R"({"chart":4})"), "error: invalid parameters for `chart`: no such chart");
  EXPECT_EQ(wb().sheet(0).charts.size(), 1u);
}

TEST_F(ChartEdit, SwitchingRowsAndColumnsTwiceGivesBackTheSeries) {
  add_chart();
  const std::vector<Series> columns = chart().series;
  EXPECT_EQ(outcome("chart.switchRowColumn"), "null");
  // Two series down the columns become three along the rows, named by A2 to A4, with the old
  // headings B1:C1 as categories.
  EXPECT_EQ(names(chart()), (std::vector<std::string>{"Sheet1!$A$2", "Sheet1!$A$3", "Sheet1!$A$4"}));
  EXPECT_EQ(chart().series[0].categories, "Sheet1!$B$1:$C$1");
  EXPECT_EQ(chart().series[0].values, "Sheet1!$B$2:$C$2");
  EXPECT_TRUE(chart().by_rows);
  EXPECT_EQ(doc().undo.back().label, "Switch Row/Column");
  ASSERT_TRUE(run("chart.switchRowColumn"));
  EXPECT_EQ(chart().series, columns);
  EXPECT_FALSE(chart().by_rows);
  // Undo takes back only the second switch.
  ASSERT_TRUE(run("edit.undo"));
  EXPECT_TRUE(chart().by_rows);
}

TEST_F(ChartEdit, SwitchWithoutASourceDerivesTheBlock) {
  add_chart();
  change([](Workbook& b) {
    Chart& c = b.sheet_mut(0)->charts[0];
    c.source.reset();
    c.by_rows = true;  // as a file may leave it: the series decide
  });
  ASSERT_TRUE(run("chart.switchRowColumn"));
  // The block is the union of names, categories and values, which brings in the empty corner A1.
  EXPECT_EQ(chart().source, "Sheet1!A1:C4");
  // The series run down columns, so the switch ends by rows; going by the stored flag would have
  // ended by columns.
  EXPECT_TRUE(chart().by_rows);
  EXPECT_EQ(chart().series.size(), 3u);
  ASSERT_TRUE(run("chart.switchRowColumn"));
  EXPECT_EQ(chart().series.size(), 2u);

  // Series naming two sheets give no block: nothing changes.
  change([](Workbook& b) {
    Chart& c = b.sheet_mut(0)->charts[0];
    c.source.reset();
    c.series[1].values = "Other!$C$2:$C$4";
  });
  const Chart before = chart();
  // Having no block counts as success, not as an error.
  EXPECT_EQ(outcome("chart.switchRowColumn"), "null");
  EXPECT_EQ(chart(), before);
}

TEST_F(ChartEdit, WholeColumnSourcesShrinkToTheUsedRows) {
  add_chart();
  change([](Workbook& b) { b.sheet_mut(0)->charts[0].source = "sheet1!A:C"; });
  ASSERT_TRUE(run("chart.switchRowColumn"));
  // The source text stays as written, though its sheet name matches regardless of case and the
  // series stop at row 4.
  EXPECT_EQ(chart().source, "sheet1!A:C");
  EXPECT_EQ(chart().series.size(), 3u);
  EXPECT_EQ(chart().series[2].values, "Sheet1!$B$4:$C$4");

  change([](Workbook& b) {
    // Indexes from zero make this cell ALM1001, so the far corner of the 1001 by 1001 source is in
    // use and trimming cannot shrink it.
    b.sheet_mut(0)->set_value(1'000, 1'000, Value::number(1));
    b.sheet_mut(0)->charts[0].source = "Sheet1!A1:ALM1001";
  });
  const Chart before = chart();
  EXPECT_EQ(outcome("chart.switchRowColumn"),
            "error: invalid parameters for `chart.switchRowColumn`: range too large for a chart");
  EXPECT_EQ(chart(), before);
}

TEST(SeriesBlock, CoversEveryReferenceOfOneSheet) {
  using cmd::chart::series_block;
  std::vector<Series> rows(2);
  rows[0].values = "'My Data'!$B$2:$D$2";
  rows[0].name = "'My Data'!$A$2";
  rows[0].categories = "'my data'!$B$1:$D$1";
  rows[1].values = "'My Data'!$B$3:$D$3";
  auto b = series_block(rows);
  ASSERT_TRUE(b);
  // A2, B1:D1 and B2:D3 together span A1:D3. Sheet names match regardless of case.
  EXPECT_EQ(b->text, "'My Data'!A1:D3");
  EXPECT_TRUE(b->by_rows);

  rows[1].values = "'My Data'!$B$3";
  // One single-cell series is enough to lose by_rows, though the other still runs along a row.
  EXPECT_FALSE(series_block(rows)->by_rows);
  rows[1].values = "'My Data'!C:C";
  // A whole column in one reference widens the block to whole columns.
  EXPECT_EQ(series_block(rows)->text, "'My Data'!A:D");
  rows[1].values = "$B$3:$D$3";
  // A reference without a sheet, a literal list or no series at all gives no block.
  EXPECT_FALSE(series_block(rows));
  rows[1].values = "{1,2,3}";
  EXPECT_FALSE(series_block(rows));
  EXPECT_FALSE(series_block({}));
}

}  // namespace
}  // namespace quorvane::test
