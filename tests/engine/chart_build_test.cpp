// Charts from a block: the kind table, header detection, the scatter rule, placement, the
// default title, the size guard and object ids.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cmd/chart/charts.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

// Adds ways to fill the first sheet and to read its charts back; the tests themselves act through
// commands, by `run` or `outcome`.
class ChartBuild : public SheetBook {
 protected:
  // The assertion is fatal for this helper alone: on a refusal it returns, and the calling test
  // goes on with the failure recorded.
  void values(std::string_view json) {
    auto r = run("range.setValues", json);
    ASSERT_TRUE(r) << r.error().text();
  }
  // The quarters block: A1 empty, East and West over Q1 to Q3 and six numbers.
  void quarters() { values(R"({"range":"A1","values":[[null,"East","West"],["Q1",1,2],["Q2",3,4],["Q3",5,6]]})"); }
  // Writes straight into the workbook, without a command. The cell at row r and column c, counted
  // from 0, holds r + c + 1, so a block filled this way has no text that could pass for a header.
  void numbers(std::uint32_t rows, std::uint32_t cols) {
    change([&](Workbook& b) {
      for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c) b.sheet_mut(0)->set_value(r, c, Value::number(r + c + 1.0));
    });
  }
  // `at` throws when the chart is missing instead of reading past the list. Take the reference
  // again after another insert, since the list it points into may have grown.
  const Chart& chart(std::size_t k = 0) { return wb().sheet(0).charts.at(k); }
  std::vector<std::string> values_of(const Chart& c) {
    std::vector<std::string> out;
    for (const Series& s : c.series) out.push_back(s.values);
    return out;
  }
};

TEST(ChartKind, TypeAndSubtypeTexts) {
  struct Case {
    std::string_view type, subtype;
    ChartKind kind;
  };
  // A subtype the type does not have is dropped and the type's plain kind is used: a bar with
  // markers is a clustered bar, and a line with `stacked100` a plain line. Case counts in the
  // type, so `boxwhisker` is an unknown type.
  constexpr Case cases[] = {
      {"column", "", ChartKind::ColumnClustered},      {"Column", "stacked", ChartKind::ColumnClustered},
      {"column", "stacked", ChartKind::ColumnStacked}, {"column", "stacked100", ChartKind::ColumnStacked100},
      {"column", "clustered", ChartKind::ColumnClustered}, {"bar", "stacked100", ChartKind::BarStacked100},
      {"bar", "markers", ChartKind::BarClustered},     {"line", "markers", ChartKind::LineMarkers},
      {"line", "stacked", ChartKind::LineStacked},     {"line", "stacked100", ChartKind::Line},
      {"area", "stacked", ChartKind::AreaStacked},     {"area", "stacked100", ChartKind::Area},
      {"scatter", "lines", ChartKind::ScatterLines},   {"scatter", "markers", ChartKind::Scatter},
      {"pie", "stacked", ChartKind::Pie},              {"doughnut", "", ChartKind::Doughnut},
      {"boxWhisker", "", ChartKind::BoxWhisker},       {"boxwhisker", "", ChartKind::ColumnClustered},
      {"combo", "", ChartKind::Combo},                 {"", "", ChartKind::ColumnClustered},
  };
  // The texts are read as the chart rows read them: exactly, an unknown type being a clustered
  // column chart whatever the subtype, and an unknown subtype none.
  using cmd::chart::ChartSubtype;
  using cmd::chart::ChartType;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "/" + std::string(c.subtype));
    // `Unlisted` is kept apart from the column type. If an unknown text fell back to the column
    // type itself, `Column` with `stacked` would come out stacked.
    const ChartType type = cmd::chart::chart_types.find(c.type).value_or(ChartType::Unlisted);
    const ChartSubtype subtype = cmd::chart::chart_subtypes.find(c.subtype).value_or(ChartSubtype::Plain);
    EXPECT_EQ(cmd::chart::chart_kind(type, subtype), c.kind);
  }
}

TEST_F(ChartBuild, HeaderRowAndColumnMakeNamedSeriesBesideTheBlock) {
  quarters();
  EXPECT_EQ(outcome("insert.chart", R"({"range":"A1:C4"})"), R"({"chart":1})");
  const Chart& c = chart();
  ASSERT_EQ(c.series.size(), 2u);
  // The name is an absolute reference to the header cell, not its text, and so are the categories.
  // The header row is left out of the values, which start in row 2.
  EXPECT_EQ(c.series[0].name, "Sheet1!$B$1");
  EXPECT_EQ(c.series[1].name, "Sheet1!$C$1");
  EXPECT_EQ(c.series[1].categories, "Sheet1!$A$2:$A$4");
  EXPECT_EQ(values_of(c), (std::vector<std::string>{"Sheet1!$B$2:$B$4", "Sheet1!$C$2:$C$4"}));
  EXPECT_EQ(c.title, "Chart Title");
  // Cells are row then column, counted from 0. The block ends in column C, index 2, and the chart
  // goes to index 4, cell E1, so one column stays free between them.
  EXPECT_EQ(c.anchor.cell, (CellRef{0, 4}));
  EXPECT_EQ(c.anchor.width, 480);
  EXPECT_EQ(c.anchor.height, 288);
  EXPECT_EQ(c.legend, LegendPos::Bottom);
  EXPECT_TRUE(c.gridlines);
  EXPECT_EQ(c.style, 1u);
  // The source keeps the block as given, without the dollar signs that the series references
  // carry.
  EXPECT_EQ(c.source, "Sheet1!A1:C4");
  EXPECT_FALSE(c.by_rows);
  EXPECT_EQ(doc().undo.back().label, "Insert Chart");

  // Scatter keeps both series: the first already has categories.
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:C4","type":"pie","at":"H9","width":5})"));
  // A pie has its legend on the right and no gridlines. `at` overrides the place beside the block:
  // H9 is row 8, column 7.
  EXPECT_EQ(chart(1).legend, LegendPos::Right);
  EXPECT_FALSE(chart(1).gridlines);
  EXPECT_EQ(chart(1).anchor.cell, (CellRef{8, 7}));
  EXPECT_EQ(chart(1).anchor.width, 5);
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:C4","type":"scatter"})"));
  EXPECT_EQ(chart(2).series.size(), 2u);
  // A type text none of the words spell is a clustered column whatever the subtype; so is no type.
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:C4","type":"Column","subtype":"stacked"})"));
  EXPECT_EQ(chart(3).kind, ChartKind::ColumnClustered);
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:C4","subtype":"stacked"})"));
  // Without a type the chart is a real column chart, so the subtype counts here, unlike with the
  // unknown text `Column` before.
  EXPECT_EQ(chart(4).kind, ChartKind::ColumnStacked);
}

TEST_F(ChartBuild, ScatterTakesItsXValuesFromTheFirstSeries) {
  // With numbers alone there is no header row and no category column. The first of the two series
  // is then taken out, and its values become the X values of the other.
  numbers(6, 2);
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:B6","type":"scatter"})"));
  ASSERT_EQ(chart().series.size(), 1u);
  EXPECT_EQ(chart().series[0].values, "Sheet1!$B$1:$B$6");
  EXPECT_EQ(chart().series[0].categories, "Sheet1!$A$1:$A$6");
  // Without a header the series has no name, and so the chart has no title.
  EXPECT_FALSE(chart().series[0].name);
  EXPECT_FALSE(chart().title);

  // Text in the first row turns it into a header, so values and X values start in row 2. The X
  // column is again taken out, and the one series left gives the chart its title, Y.
  values(R"({"range":"A1","values":[["X","Y"]]})");
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:B6","type":"scatter"})"));
  ASSERT_EQ(chart(1).series.size(), 1u);
  EXPECT_EQ(chart(1).series[0].name, "Sheet1!$B$1");
  EXPECT_EQ(chart(1).series[0].values, "Sheet1!$B$2:$B$6");
  EXPECT_EQ(chart(1).series[0].categories, "Sheet1!$A$2:$A$6");
  EXPECT_EQ(chart(1).title, "Y");
}

TEST_F(ChartBuild, NumbersInTheFirstRowMakeItData) {
  // 2019 and 2020 are numbers, so the first row is data and the values start in row 1. The first
  // column holds two texts and a blank, which still makes it the categories, `Region` among them.
  values(R"({"range":"A1","values":[["Region",2019,2020],["North",1,2],[null,3,4]]})");
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:C3"})"));
  const Chart& c = chart();
  EXPECT_EQ(values_of(c), (std::vector<std::string>{"Sheet1!$B$1:$B$3", "Sheet1!$C$1:$C$3"}));
  EXPECT_FALSE(c.series[0].name);
  EXPECT_EQ(c.series[0].categories, "Sheet1!$A$1:$A$3");
}

TEST_F(ChartBuild, OneSeriesIsTitledByItsNameCellOnce) {
  values(R"({"range":"A1","values":[["Revenue"],[1],[2]]})");
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:A3"})"));
  EXPECT_EQ(chart().title, "Revenue");
  // A wide block runs by rows; with an empty corner under a header row the first column names
  // the series, here with an error.
  values(R"({"range":"C1","values":[[null,"a","b","c","d"]]})");
  // The name cell holds an error, and the title takes the text that the error shows.
  put(0, "C2", "=1/0");
  values(R"({"range":"D2","values":[[1,2,3,4]]})");
  // A title that is no text is passed over, so the chart falls back to the name of its one series.
  ASSERT_TRUE(run("insert.chart", R"({"range":"C1:G2","title":5})"));
  ASSERT_EQ(chart(1).series.size(), 1u);
  EXPECT_EQ(chart(1).series[0].name, "Sheet1!$C$2");
  EXPECT_EQ(chart(1).title, "#DIV/0!");
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:A3","title":"Mine"})"));
  // A title given as text wins over the name of the series, even though this block would be titled
  // `Revenue`.
  EXPECT_EQ(chart(2).title, "Mine");
}

// The series run along the rows when there are more columns than rows plus one. Five columns over
// three rows are more than 4, so each row is a series; four columns are not, so each column is
// one.
TEST_F(ChartBuild, OrientationFollowsTheBlockShape) {
  numbers(3, 5);
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:E3"})"));
  EXPECT_TRUE(chart(0).by_rows);
  EXPECT_EQ(chart(0).series.size(), 3u);
  EXPECT_EQ(chart(0).series[0].values, "Sheet1!$A$1:$E$1");
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:D3"})"));
  EXPECT_FALSE(chart(1).by_rows);
  EXPECT_EQ(chart(1).series.size(), 4u);
}

TEST_F(ChartBuild, SizeGuardAndRefusedSizes) {
  numbers(2, 2);
  // ALL is column 1000, so this block has 1,000,000 cells and is still accepted. One column more,
  // up to ALM, makes 1,001,000 cells and is refused.
  EXPECT_EQ(outcome("insert.chart", R"({"range":"A1:ALL1000"})"), R"({"chart":1})");
  const std::string too_large = "error: invalid parameters for `insert.chart`: range too large for a chart";
  EXPECT_EQ(outcome("insert.chart", R"({"range":"A1:ALM1000"})"), too_large);
  EXPECT_EQ(outcome("insert.chart", R"({"range":"A:D"})"), too_large);
  EXPECT_EQ(outcome("insert.chartRecommendations", R"({"range":"A:D"})"),
            "error: invalid parameters for `insert.chartRecommendations`: range too large for a chart");
  // The limit on sizes is the range of a float, about 3.4e38. Both 1e300 and -1e39 would fit in a
  // double and are refused all the same.
  EXPECT_EQ(outcome("insert.chart", R"({"range":"A1:B2","width":1e300})"),
            "error: invalid parameters for `insert.chart`: number out of range");
  EXPECT_EQ(outcome("insert.chart", R"({"range":"A1:B2","height":-1e39})"),
            "error: invalid parameters for `insert.chart`: number out of range");
  // Compares the first 25 characters, the length of the expected text, and leaves the rest of the
  // message open.
  EXPECT_EQ(outcome("insert.chart", R"({"range":"A1:B2","at":"nowhere"})").substr(0, 25), "error: invalid parameters");
  // None of the refused commands may leave a chart behind. The next insert answers with id 2, so
  // they used up no id either.
  EXPECT_EQ(wb().sheet(0).charts.size(), 1u);
  // A width that is no number is passed over and the default of 480 used, while a number out of
  // range is refused.
  EXPECT_EQ(outcome("insert.chart", R"({"range":"A1:B2","width":"wide"})"), R"({"chart":2})");
  EXPECT_EQ(chart(1).anchor.width, 480);
}

TEST_F(ChartBuild, ABlockAtTheGridsEdgePlacesTheChartInTheLastColumn) {
  // The usual place, two columns past the end of the block, lies outside the grid for both ranges,
  // so it is held to the last column.
  for (std::string_view range : {"XFC1:XFD3", "XFB1:XFC3"}) {
    SCOPED_TRACE(range);
    ASSERT_TRUE(run("insert.chart", std::string(R"({"range":")") + std::string(range) + "\"}"));
    EXPECT_EQ(wb().sheet(0).charts.back().anchor.cell, (CellRef{0, CellRef::max_col}));
  }
}

TEST_F(ChartBuild, IdsFollowEveryObjectOfTheWorkbook) {
  numbers(3, 2);
  // The table takes id 7, and the next chart gets 8 although the sheet has no chart yet: charts
  // and tables share one run of ids.
  change([](Workbook& b) {
    Table t;
    t.id = 7;
    t.name = "T";
    t.range = *RangeRef::parse("H1:H2");
    b.sheet_mut(0)->tables.push_back(t);
  });
  EXPECT_EQ(outcome("insert.chart", R"({"range":"A1:B3"})"), R"({"chart":8})");
  EXPECT_EQ(outcome("insert.chart", R"({"range":"A1:B3"})"), R"({"chart":9})");
}

TEST_F(ChartBuild, TheSelectionOrItsRegionIsTheBlock) {
  quarters();
  // One selected cell, B2, stands for the filled region around it, A1:C4. The selection of several
  // cells further down is taken as it is.
  doc().selection = Selection::at(1, 1);
  ASSERT_TRUE(run("insert.chart"));
  EXPECT_EQ(chart().source, "Sheet1!A1:C4");
  doc().selection = Selection::range(*RangeRef::parse("B2:C3"));
  ASSERT_TRUE(run("insert.chart"));
  EXPECT_EQ(chart(1).source, "Sheet1!B2:C3");
}

TEST_F(ChartBuild, QuotedSheetNamesInReferences) {
  sheets({"Q1 Sales"});
  // The numbers below the texts keep the first column from being categories, so both columns are
  // series.
  values(R"({"range":"B2","values":[["a","b"],[1,2]]})");
  ASSERT_TRUE(run("insert.chart", R"({"range":"B2:C3"})"));
  EXPECT_EQ(chart().source, "'Q1 Sales'!B2:C3");
  // The space in the name calls for quotes in each reference. A single data row is still written
  // as a range from a cell to itself.
  EXPECT_EQ(chart().series[0].values, "'Q1 Sales'!$B$3:$B$3");
  EXPECT_EQ(chart().series[0].name, "'Q1 Sales'!$B$2");
}

TEST_F(ChartBuild, UndoRemovesTheChart) {
  quarters();
  ASSERT_TRUE(run("insert.chart", R"({"range":"A1:C4"})"));
  ASSERT_TRUE(run("edit.undo"));
  EXPECT_TRUE(wb().sheet(0).charts.empty());
}

}  // namespace
}  // namespace quorvane::test
