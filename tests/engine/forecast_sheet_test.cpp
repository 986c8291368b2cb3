// The forecast sheet: the sheet it inserts (history, formulas, statistics, table, chart), the
// options and their refusals, locating and reading the history, the forecast's length, undo and
// the saved workbook.
#include <cmath>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"

namespace quorvane {
namespace QV_UNITY_ID {

using analysis_testing::AnalysisFixture;

// Runs data.forecastSheet on small histories and checks the sheet it inserts in front of the
// source sheet. A test writes a history, runs the command and then reads the active sheet, which
// is the new one after a successful run. A further run therefore has to activate the source again
// or name its ranges with the sheet. The refusal tests compare messages and rely on a refused
// command adding no sheet. The last two tests save the workbook and look at what was written.
class ForecastSheet : public AnalysisFixture {
 protected:
  // Without parameters the history is found from the selection. A refusal comes back as text that
  // begins with "error: ".
  std::string forecast(std::string_view params = "{}") { return run("data.forecastSheet", params); }
  // Months 1 to 12 under "Month", sales rising by 2 from 10 under "Sales".
  void monthly() {
    std::string rows = R"([["Month","Sales"])";
    // Sales are 8 + 2m, so month 1 has 10 and month 12 has 32. The forecast for this straight line
    // is easy to work out.
    for (int m = 1; m <= 12; ++m) rows += ",[" + std::to_string(m) + "," + std::to_string(8 + 2 * m) + "]";
    values("A1", rows + "]");
  }
  // `count` points 1, 2, … with values from 1 in column A:B from the first row, no header.
  void points(int count) {
    std::string rows = "[";
    for (int i = 1; i <= count; ++i) rows += (i > 1 ? ",[" : "[") + std::to_string(i) + "," + std::to_string(i) + "]";
    values("A1", rows + "]");
  }
  // The input text of a cell of the active sheet.
  std::string formula(std::string_view a1) {
    // The address must be valid, because the parse result is used unchecked.
    const CellRef c = *CellRef::parse(a1);
    return active().input_text(c.row, c.col);
  }
  // The sheet the last run inserted: it is made the active one.
  const Sheet& made() { return active(); }
};

TEST_F(ForecastSheet, MonthlySeries) {
  monthly();
  // Without `periods` or `end` the forecast is about a third as long as the history: 12 points
  // give 4. The length test below has 24 giving 8 and 2 giving 1.
  EXPECT_EQ(forecast(), R"({"chart":1,"history":12,"periods":4,"sheet":"Sheet2","table":"Table1"})");
  ASSERT_EQ(wb().sheets.size(), 2u);
  EXPECT_EQ(made().name, "Sheet2");
  // The new sheet takes the source's place at index 0 and moves the source to index 1.
  EXPECT_EQ(wb().active_sheet, 0u);
  EXPECT_EQ(shown("A1:E1", &made()),
            "Month|Sales|Forecast(Sales)|Lower Confidence Bound(Sales)|Upper Confidence Bound(Sales)");
  EXPECT_EQ(shown("A2:B3", &made()), "1|10;2|12");
  // In the last row of the history the forecast and both bounds repeat the actual value, so their
  // lines start where the line of sales ends.
  EXPECT_EQ(formula("C13"), "=B13");
  EXPECT_EQ(formula("D13"), "=C13");
  EXPECT_EQ(formula("E13"), "=C13");
  EXPECT_EQ(shown("A14:A17", &made()), "13;14;15;16");
  // The last two arguments are automatic seasonality and filling missing points by interpolation.
  // The history is given as absolute ranges, and just the target date changes from row to row.
  EXPECT_EQ(formula("C14"), "=FORECAST.ETS(A14,$B$2:$B$13,$A$2:$A$13,1,1)");
  EXPECT_EQ(formula("D14"), "=C14-FORECAST.ETS.CONFINT(A14,$B$2:$B$13,$A$2:$A$13,0.95,1,1)");
  EXPECT_EQ(formula("E17"), "=C17+FORECAST.ETS.CONFINT(A17,$B$2:$B$13,$A$2:$A$13,0.95,1,1)");
  // The forecast rows have no actual sales, so their second column stays empty.
  EXPECT_EQ(shown("B14:B17", &made()), ";;;");
  // Recalculated before the command returns.
  EXPECT_NEAR(number("C14", &made()), 34, 1e-6);
  // The line goes on: 8 + 2 * 13 is 34 and 8 + 2 * 16 is 40.
  EXPECT_NEAR(number("C17", &made()), 40, 1e-6);
  EXPECT_LE(number("D14", &made()), number("C14", &made()));
  EXPECT_EQ(made().cols.at(2).size, 130.f);
  EXPECT_TRUE(made().cols.at(4).custom);
  // Column indexes count from zero: C to E are widened, and F, beyond the table, keeps its
  // default.
  EXPECT_FALSE(made().cols.count(5));

  ASSERT_EQ(made().tables.size(), 1u);
  const Table& table = made().tables[0];
  EXPECT_EQ(table.id, 2u);
  EXPECT_EQ(table.name, "Table1");
  // One header row, 12 rows of history and 4 of forecast, over five columns.
  EXPECT_EQ(table.range.a1(), "A1:E17");
  EXPECT_EQ(table.style, "TableStyleMedium2");
  ASSERT_EQ(table.columns.size(), 5u);
  EXPECT_EQ(table.columns[2].name, "Forecast(Sales)");

  ASSERT_EQ(made().charts.size(), 1u);
  const Chart& chart = made().charts[0];
  EXPECT_EQ(chart.id, 1u);
  EXPECT_EQ(chart.kind, ChartKind::Line);
  // One empty column stays between the table, which ends at E, and the chart.
  EXPECT_EQ(chart.anchor.cell.a1(), "G2");
  EXPECT_EQ(chart.anchor.width, 480.f);
  EXPECT_EQ(chart.legend, LegendPos::Bottom);
  EXPECT_EQ(chart.style, 1u);
  ASSERT_EQ(chart.series.size(), 4u);
  EXPECT_EQ(chart.series[0].name, "Sheet2!$B$1");
  // The categories run through the forecast rows, so the history and the forecast share one axis.
  EXPECT_EQ(chart.series[0].categories, "Sheet2!$A$2:$A$17");
  EXPECT_EQ(chart.series[3].values, "Sheet2!$E$2:$E$17");
  // A series without a kind of its own is drawn in the chart's kind.
  EXPECT_FALSE(chart.series[3].kind);

  // One undo step takes the sheet with its table and chart away.
  ASSERT_TRUE(run("edit.undo").starts_with("{")) << run("edit.undo");
  ASSERT_EQ(wb().sheets.size(), 1u);
  EXPECT_EQ(wb().sheet(0).name, "Sheet1");
}

TEST_F(ForecastSheet, OptionsShapeTheSheet) {
  monthly();
  ASSERT_TRUE(forecast(R"({"aggregate":" Sum ","seasonality":"12","fillMissing":"Zeros"})").starts_with("{"));
  // Options are read without regard to case or surrounding spaces: 12 is the season length, 0
  // fills missing points with zeros and 7 is the sum. The aggregation is written because it isn't
  // the default average.
  EXPECT_EQ(formula("C14"), "=FORECAST.ETS(A14,$B$2:$B$13,$A$2:$A$13,12,0,7)");

  // The new sheet is active now: go back to the data for each run.
  auto again = [&](std::string_view params) {
    run("sheet.activate", R"({"sheet":"Sheet1"})");
    // A1 lies inside the data, so the command finds the history around it.
    s.documents[s.active].selection = Selection::at(0, 0);
    const std::string r = forecast(params);
    EXPECT_TRUE(r.starts_with("{")) << params << " -> " << r;
  };
  again(R"({"confidenceInterval":false})");
  // Points into the current workbook, so it is used up before the next run inserts another sheet.
  const Sheet* bare = &made();
  // Without the bounds the table ends at C, the chart has two series and moves left to E2.
  EXPECT_EQ(bare->tables[0].range.a1(), "A1:C17");
  EXPECT_EQ(bare->charts[0].series.size(), 2u);
  EXPECT_EQ(bare->charts[0].anchor.cell.a1(), "E2");
  EXPECT_EQ(shown("D13:D14", bare), ";");

  // The statistics take G and H, after one empty column, and push the chart on to J2.
  again(R"({"statistics":true})");
  EXPECT_EQ(shown("G1:H1", &made()), "Statistic|Value");
  EXPECT_EQ(shown("G2:G8", &made()), "Alpha;Beta;Gamma;MASE;SMAPE;MAE;RMSE");
  // The statistic's number follows the order of the rows: RMSE is the seventh, in row 8.
  EXPECT_EQ(formula("H8"), "=FORECAST.ETS.STAT($B$2:$B$13,$A$2:$A$13,7,1,1)");
  EXPECT_TRUE(style_at("G1", &made()).font.bold);
  EXPECT_FALSE(style_at("G2", &made()).font.bold);
  EXPECT_EQ(made().charts[0].anchor.cell.a1(), "J2");

  again(R"({"chart":"Column","confidence":"90%"})");
  const Chart& chart = made().charts[0];
  EXPECT_EQ(chart.kind, ChartKind::ColumnClustered);
  ASSERT_EQ(chart.series.size(), 4u);
  EXPECT_FALSE(chart.series[0].kind);
  EXPECT_FALSE(chart.series[1].kind);
  // The history and the forecast are columns, while the two bounds are lines over them.
  EXPECT_EQ(chart.series[2].kind, ChartKind::Line);
  EXPECT_EQ(chart.series[3].kind, ChartKind::Line);
  EXPECT_EQ(formula("D14"), "=C14-FORECAST.ETS.CONFINT(A14,$B$2:$B$13,$A$2:$A$13,0.9,1,1)");
  // The source sheet and four forecasts.
  EXPECT_EQ(wb().sheets.size(), 5u);
  // Table names are unique across the workbook, so the fourth forecast's table is Table4.
  EXPECT_EQ(made().tables[0].name, "Table4");
}

TEST_F(ForecastSheet, OptionReading) {
  // Each run inserts a sheet before the active one (the new sheet), so the data stay on the
  // last sheet: name them.
  monthly();
  // A confidence of 95 is read as a percentage and 0.95 as it stands, so both give the same
  // formula. Seasonality 1 means automatic, like "auto", and 0 means none. The average is the
  // default and isn't written, while "counta" adds a final 3.
  const struct {
    std::string_view params;
    std::string_view tail;  // how C14's formula ends
  } cases[] = {
      {R"("confidence":95)", ",0.95,1,1)"},
      {R"("confidence":"95%")", ",0.95,1,1)"},
      {R"("confidence":" 95 ")", ",0.95,1,1)"},
      {R"("confidence":0.95)", ",0.95,1,1)"},
      {R"("seasonality":1)", ",1,1)"},
      {R"("seasonality":"AUTO")", ",1,1)"},
      {R"("seasonality":0)", ",0,1)"},
      {R"("seasonality":8760)", ",8760,1)"},
      {R"("aggregate":"AVERAGE")", ",1,1)"},
      {R"("aggregate":"counta","fillMissing":"interpolation")", ",1,1,3)"},
      {R"("chart":"","statistics":"yes")", ",1,1)"},
  };
  for (const auto& c : cases) {
    const std::string r = forecast(R"({"timeline":"Sheet1!A1:A13","values":"Sheet1!B1:B13",)" + std::string(c.params) + "}");
    ASSERT_TRUE(r.starts_with("{")) << c.params << " -> " << r;
    // D14 is compared because its formula has the confidence level as well as the other options.
    EXPECT_TRUE(formula("D14").ends_with(c.tail)) << c.params << ": " << formula("D14");
    // "yes" doesn't switch the statistics on: with them the chart would be at J2.
    EXPECT_TRUE(made().charts[0].anchor.cell.a1() == "G2") << c.params;
  }
}

TEST_F(ForecastSheet, Refusals) {
  monthly();
  set("D5", "x");
  // Begins the messages about parameters. Those about the selection or the data themselves come
  // without it.
  const std::string bad = "invalid parameters for `data.forecastSheet`: ";
  // Periods are rounded up, but 0.5 is refused all the same, so the lower limit applies to the
  // number as given. An `end` of 12 equals the last point and leaves nothing to forecast. The
  // range down to row 10002 is past the limit of 10000 even without its header.
  const struct {
    std::string_view params;
    std::string message;
  } cases[] = {
      {R"({"timeline":"A1:A13"})", bad + "give both `timeline` and `values`, or neither"},
      {R"({"seasonality":9000})", bad + "`seasonality` is \"auto\", 0 (none) or a season length from 2 to 8,760"},
      {R"({"seasonality":1.5})", bad + "`seasonality` is \"auto\", 0 (none) or a season length from 2 to 8,760"},
      {R"({"seasonality":-1})", bad + "`seasonality` is \"auto\", 0 (none) or a season length from 2 to 8,760"},
      {R"({"seasonality":true})", bad + "`seasonality` is not a number"},
      {R"({"periods":"many"})", bad + "`periods` is not a number"},
      {R"({"fillMissing":" Skip "})", bad + "`fillMissing` is interpolate or zeros, not `skip`"},
      {R"({"aggregate":"mode"})", bad + "unknown `aggregate`: `mode`"},
      {R"({"confidence":100})", bad + "`confidence` is between 0 and 1 (or 0 and 100%)"},
      {R"({"confidence":0})", bad + "`confidence` is between 0 and 1 (or 0 and 100%)"},
      {R"({"chart":"pie"})", bad + "`chart` is line or column, not `pie`"},
      {R"({"range":"A1"})", "Select a timeline column and a values column for the forecast."},
      {R"({"range":"Nope!A1:B13"})", bad + "no sheet named `Nope`"},
      {R"({"range":"A1:"})", bad + "not a range: `A1:`"},
      {R"({"timeline":"A1:B2","values":"B1:B4"})", bad + "the timeline and the values are each one row or one column"},
      {R"({"timeline":"A1:A13","values":"B1:B12"})", bad + "the timeline and the values need the same number of cells"},
      // Whole columns are cut at the used range, unless they start beyond it.
      {R"({"timeline":"A:A","values":"F:F"})", bad + "at most 10000 rows of history"},
      {R"({"timeline":"A:A","values":"B:B","periods":"0"})", bad + "`periods` is from 1 to 10000 for 12 rows of history"},
      {R"({"timeline":"A1:A10002","values":"B1:B10002"})", bad + "at most 10000 rows of history"},
      {R"({"timeline":"D1:D6","values":"E1:E6"})", "The timeline must hold numbers or dates (D5 isn't one)."},
      {R"({"periods":10000.5})", bad + "`periods` is from 1 to 10000 for 12 rows of history"},
      {R"({"periods":0.5})", bad + "`periods` is from 1 to 10000 for 12 rows of history"},
      {R"({"end":12})", "The forecast end must be after the last point of the timeline."},
      {R"({"end":"soon"})", bad + "`end` is not a number or a date: `soon`"},
  };
  // The cases share one workbook, which works as long as a refusal changes nothing.
  for (const auto& c : cases) EXPECT_EQ(forecast(c.params), "error: " + c.message) << c.params;
  EXPECT_EQ(wb().sheets.size(), 1u);

  // No values, no regular timeline.
  values("J1", R"([["t","v"],[1,"a"],[2,"b"]])");
  EXPECT_EQ(forecast(R"({"range":"J1:K3"})"), "error: There are no values to forecast.");
  values("J10", "[[1,5],[1,6]]");
  // Both points are at 1, so there is no step between them to continue.
  EXPECT_EQ(forecast(R"({"range":"J10:K11"})"), "error: The timeline needs at least two points a constant step apart.");
  // Comes last, because the protected workbook refuses even the default run that worked for this
  // data in the other tests.
  ASSERT_TRUE(run("review.protectWorkbook", "{}").starts_with("{"));
  EXPECT_EQ(forecast(), "error: The workbook is protected and cannot be changed.");
}

TEST_F(ForecastSheet, ForecastLength) {
  // In the case that ends at 14.5, the last point is 12 and the step is 1, so 2.5 steps are
  // rounded up to 3. The last case gives `end` and `periods` together, and `end` wins: 15 is three
  // steps on, not one.
  const struct {
    int points;
    std::string_view params;
    std::string_view periods;
  } cases[] = {
      {24, "{}", "8"},
      {2, "{}", "1"},
      {12, R"({"periods":2.2})", "3"},
      {100, R"({"periods":"5000"})", "5000"},
      {12, R"({"end":14.5})", "3"},  // between two steps: up to the next one
      {12, R"({"end":"15","periods":1})", "3"},
  };
  points(100);
  // The upper limit depends on the history: 100 rows allow 5000 periods, where 12 rows allow
  // 10000.
  EXPECT_EQ(forecast(R"({"periods":5001})"),
            "error: invalid parameters for `data.forecastSheet`: `periods` is from 1 to 5000 for 100 rows of history");
  for (const auto& c : cases) {
    // Starts again for each case. Otherwise a forecast sheet would be active, and rows of a longer
    // history would remain below a shorter one.
    SetUp();
    points(c.points);
    const std::string r = forecast(std::string(c.params));
    // The comma after the number keeps 3 from matching 30 or 300.
    EXPECT_NE(r.find(R"("periods":)" + std::string(c.periods) + ","), std::string::npos) << c.params << " -> " << r;
  }
}

TEST_F(ForecastSheet, ReadingTheHistory) {
  // A numeric first row is data; text and errors become missing values; the rows are sorted.
  values("A1", R"([[2024,9],[2023,"x"],[2022,5],[2021,"#N/A"],[null,null],[2020,1]])");
  // The empty fifth row would end the region around a single cell, so the whole block is selected.
  s.documents[s.active].selection = Selection::range(*RangeRef::parse("A1:B6"));
  // The empty row is left out, while the years with text or an error count as history, which makes
  // five points.
  EXPECT_EQ(forecast(), R"({"chart":1,"history":5,"periods":2,"sheet":"Sheet2","table":"Table1"})");
  // There is no header row, so standard labels are used, also inside the forecast's heading.
  EXPECT_EQ(shown("A1:C1", &made()), "Timeline|Values|Forecast(Values)");
  EXPECT_EQ(shown("A2:B6", &made()), "2020|1;2021|;2022|5;2023|;2024|9");
  EXPECT_EQ(shown("A7:A8", &made()), "2025;2026");

  // The same label twice, with the source's formats carried to the new columns.
  SetUp();
  values("A1", R"([["Sales","sales"],[45292,10],[45323,12],[45352,15]])");
  set("A2", "2024-01-01");
  const std::string formatted = run("home.numberFormat", R"({"range":"B2:B4","code":"$#,##0.00"})");
  ASSERT_FALSE(formatted.starts_with("error")) << formatted;
  ASSERT_TRUE(forecast(R"({"range":"A1:B4"})").starts_with("{"));
  // Column names of a table must differ even when case is ignored, so the second becomes "sales2".
  // The headings made from it keep the original label.
  EXPECT_EQ(shown("A1:E1", &made()),
            "Sales|sales2|Forecast(sales)|Lower Confidence Bound(sales)|Upper Confidence Bound(sales)");
  EXPECT_EQ(style_at("C5", &made()).num_fmt.text(), "$#,##0.00");
  EXPECT_EQ(style_at("E5", &made()).num_fmt.text(), "$#,##0.00");
  // The source is at index 1 now, behind the inserted sheet.
  EXPECT_EQ(style_at("A5", &made()).num_fmt, style_at("A2", &sheet(1)).num_fmt);
  // The gaps in the source are 31 and 29 days, so the constant step is a calendar month. Adding a
  // fixed number of days could miss the first of April.
  EXPECT_EQ(number("A5", &made()), 45383);  // a month after the 1st of March, 2024
}

TEST_F(ForecastSheet, SheetScopedNamesAndSelections) {
  monthly();
  ASSERT_TRUE(run("home.insertSheet", R"({"name":"Later"})").starts_with("{"));
  ASSERT_TRUE(run("formulas.defineName", R"({"name":"here","refersTo":"=Later!$A$1","scope":"Later"})").starts_with("{"));
  // The command works on the active sheet, so the source has to be active again after the
  // insertion of the other one.
  ASSERT_TRUE(run("sheet.activate", R"({"sheet":"Sheet1"})").starts_with("{"));
  // Selected: a single cell inside the block, which stands for its current region.
  s.documents[s.active].selection = Selection::at(4, 1);
  ASSERT_TRUE(forecast().starts_with("{"));
  ASSERT_EQ(wb().sheets.size(), 3u);
  EXPECT_EQ(wb().sheet(0).name, "Sheet2");
  EXPECT_EQ(wb().sheet(2).name, "Later");
  ASSERT_EQ(wb().names.size(), 1u);
  // The scope is stored as a sheet index. "Later" was at 1, and the sheet inserted in front moves
  // it to 2; an index left at 1 would tie the name to Sheet1.
  EXPECT_EQ(wb().names[0].scope, std::optional<std::size_t>(2));
  // There is one stored selection for each sheet, so inserting a sheet has to extend this list
  // too.
  EXPECT_EQ(doc().sheet_selections.size(), wb().sheets.size());
}

TEST_F(ForecastSheet, SavedWorkbookKeepsTableAndChart) {
  monthly();
  ASSERT_TRUE(forecast().starts_with("{"));
  auto bytes = write_xlsx(wb(), XlsxKind::Workbook);
  ASSERT_TRUE(bytes);
  // Reads the written bytes back, so that the checks below see what the file holds and not what is
  // in memory.
  auto back = read_xlsx(*bytes);
  ASSERT_TRUE(back);
  const Sheet& sheet = back->first.sheet(0);
  ASSERT_EQ(sheet.tables.size(), 1u);
  EXPECT_EQ(sheet.tables[0].range.a1(), "A1:E17");
  ASSERT_EQ(sheet.charts.size(), 1u);
  EXPECT_EQ(sheet.charts[0].series.size(), 4u);
  // Row 13 and column 2 count from zero, which makes this C14, the first forecast.
  EXPECT_EQ(sheet.input_text(13, 2), "=FORECAST.ETS(A14,$B$2:$B$13,$A$2:$A$13,1,1)");
}

// Over a timeline of dates the chart's categories are cached as dates (numbers with the cells'
// date format), so that other readers label the axis with dates, not serial numbers.
TEST_F(ForecastSheet, ChartCategoriesAreCachedAsDates) {
  for (int m = 1; m <= 12; ++m) {
    set("A" + std::to_string(m + 1), "2023-" + std::to_string(m) + "-01");
    set("B" + std::to_string(m + 1), std::to_string(8 + 2 * m));
  }
  set("A1", "Month");
  set("B1", "Sales");
  ASSERT_TRUE(forecast().starts_with("{"));
  auto bytes = write_xlsx(wb(), XlsxKind::Workbook);
  ASSERT_TRUE(bytes);
  auto pkg = Package::open(*bytes);
  ASSERT_TRUE(pkg);
  auto chart = pkg->read("xl/charts/chart1.xml");
  // The read can fail, and it can succeed without finding the part, so both are tested before the
  // text is used.
  ASSERT_TRUE(chart && *chart);
  const std::string& xml = **chart;
  const std::size_t cat = xml.find("<c:cat>");
  ASSERT_NE(cat, std::string::npos) << xml;
  // Cut down to the categories of the first series, so that text elsewhere in the chart can't
  // satisfy the checks.
  const std::string first = xml.substr(cat, xml.find("</c:cat>", cat) - cat);
  EXPECT_NE(first.find("<c:numRef><c:f>Sheet2!$A$2:$A$17</c:f><c:numCache><c:formatCode>"), std::string::npos) << first;
  // 44927 is the serial of 1 January 2023, the first date entered.
  EXPECT_NE(first.find("<c:pt idx=\"0\"><c:v>44927</c:v></c:pt>"), std::string::npos) << first;
  EXPECT_EQ(first.find("<c:strCache>"), std::string::npos) << first;
  // The category axis shows them with the same format.
  const std::size_t code_at = first.find("<c:formatCode>") + 14;
  // The start is moved past the 14 characters of the opening tag, which leaves just the format
  // code.
  const std::string code = first.substr(code_at, first.find("</c:formatCode>") - code_at);
  EXPECT_NE(xml.find("<c:catAx>"), std::string::npos);
  // The search begins at the category axis, so a format written before it doesn't count.
  EXPECT_NE(xml.find("<c:numFmt formatCode=\"" + code + "\" sourceLinked=\"1\"/>", xml.find("<c:catAx>")), std::string::npos)
      << code << "\n" << xml;
  EXPECT_NE(xml.find("<c:style val=\"2\"/>"), std::string::npos);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
