// Refresh, change of source, deletion, pivot charts and recommended pivot tables.
#include <string>

#include "pivot_cmd_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using pivot_cmd_test::PivotSession;
using pivot_cmd_test::report_text;
using pivot_cmd_test::setup_block;

// The setup data's report once C2, East's 2023 sales, has gone from 10 to 100: East 100 + 5 = 105,
// the 2023 column 100 + 20 = 120, the grand total 120 + 12 = 132. Commas part the cells and " / "
// the rows.
const std::string refreshed_text =
    "Sum of Sales,Column Labels,, / Row Labels,2023,2024,Grand Total / East,100,5,105 / West,20,7,27 / "
    "Grand Total,120,12,132";

// Each command gets its own session, so both start from a report that the cell edit has left out
// of date.
TEST(PivotRefresh, SourceChangesReachTheReportOnlyWhenRefreshed) {
  for (std::string_view id : {"pivot.refresh", "data.refreshAll"}) {
    PivotSession t;
    t.with_pivot();
    t.ok("cell.set", R"({"cell":"Sheet1!C2","input":"100"})");
    EXPECT_EQ(t.csv("Sheet2", "A3:D7"), report_text);
    const std::string answer = t.out(id);
    // The answers differ in shape: a single refresh reports its range and the 4 source rows below
    // the header, a refresh of everything counts the pivot tables it rewrote.
    EXPECT_EQ(answer, id == "pivot.refresh" ? R"({"range":"A3:D7","records":4})" : R"({"errors":[],"refreshed":1})");
    EXPECT_EQ(t.csv("Sheet2", "A3:D7"), refreshed_text);
    EXPECT_EQ(t.s.documents[0].undo.back().label, id == "pivot.refresh" ? "Refresh" : "Refresh All");
  }
  // With no pivot table to refresh the command still succeeds, but it must not leave an empty step
  // on the undo stack.
  PivotSession blank;
  EXPECT_EQ(blank.out("data.refreshAll"), R"({"errors":[],"refreshed":0})");
  EXPECT_TRUE(blank.s.documents[0].undo.empty());
}

// A table read from a file keeps the order the file listed a field's items in when refreshed, for
// a field without a sort of its own: West before East here, and North, which the file did not
// list, after both; a sorted field sorts. The refresh is marked, for the save to see.
TEST(PivotRefresh, KeepsTheFilesItemOrder) {
  PivotSession t;
  t.with_pivot();
  // North goes into row 6, just below the stored source, so the source has to be widened to A1:C6
  // before a refresh can see it.
  t.ok("range.setValues", R"({"range":"Sheet1!A6:C6","values":[["North",2024,1]]})");
  t.change([](Workbook& wb) {
    PivotTable& p = wb.sheet_mut(*wb.sheet_index("Sheet2"))->pivots[0];
    p.source = "Sheet1!A1:C6";
    // Both sorts are switched off because a field's own sort wins over the listed order, as the
    // last step of this test shows.
    p.rows[0].sort = PivotSort::None;
    p.columns[0].sort = PivotSort::None;
    auto read = std::make_shared<PivotAsRead>();
    // The listed order is the reverse of first appearance in the data, so the result can't come
    // about by chance. "region" is in lower case on purpose: it still has to match the field
    // Region.
    read->item_order = {{"region", {"West", "East"}}, {"Year", {"2024", "2023"}}};
    p.kept = Kept<PivotTable, PivotMarkup>(PivotTable{}, PivotMarkup{std::move(read), std::nullopt, false});
  });
  // The mark is checked before the refresh too, so that finding it set afterwards proves the
  // refresh set it.
  EXPECT_FALSE(t.pivot().kept.against(t.pivot()).markup->refreshed);
  t.ok("pivot.refresh");
  // North has no 2023 record, so its cell there is empty rather than 0; the column totals are 7 +
  // 5 + 1 = 13 and 20 + 10 = 30.
  EXPECT_EQ(t.csv("Sheet2", "A4:D8"),
            "Row Labels,2024,2023,Grand Total / West,7,20,27 / East,5,10,15 / North,1,,1 / Grand Total,13,30,43");
  EXPECT_TRUE(t.pivot().kept.against(t.pivot()).markup->refreshed);
  t.change([](Workbook& wb) { wb.sheet_mut(*wb.sheet_index("Sheet2"))->pivots[0].rows[0].sort = PivotSort::Asc; });
  t.ok("pivot.refresh");
  EXPECT_EQ(t.csv("Sheet2", "A5:A7"), "East / North / West");
}

// The middle one of three reports grows into a table: it alone fails, the others are rewritten.
TEST(PivotRefresh, RefreshAllGoesOnPastAFailure) {
  PivotSession t;
  t.ok("range.setValues", setup_block);
  // The shared end of the three requests, with the closing brace they leave off. Each report has a
  // header, East, West and a grand total, so they fill F1:G4, F10:G13 and F20:G23.
  const std::string at = R"(,"rows":["Region"],"values":["Sales"]})";
  t.ok("insert.pivotTable", R"({"source":"Sheet1!A1:C5","destination":"Sheet1!F1")" + at);
  t.ok("insert.pivotTable", R"({"source":"Sheet1!A1:C5","destination":"Sheet1!F10","name":"Middle")" + at);
  t.ok("insert.pivotTable", R"({"source":"Sheet1!A1:C5","destination":"Sheet1!F20")" + at);
  t.ok("range.setValues", R"({"range":"A6:C6","values":[["North",2024,1]]})");
  t.change([](Workbook& wb) {
    Sheet& sh = *wb.sheet_mut(0);
    for (auto& p : sh.pivots) p.source = "Sheet1!A1:C6";
    Table table;
    table.name = "T";
    // The table starts right below the middle report. That report fits at four rows, but with
    // North it needs F10:G14 and runs into the table at row 14.
    table.range = *RangeRef::parse("F14:G15");
    sh.tables.push_back(table);
  });
  EXPECT_EQ(t.out("data.refreshAll"),
            R"({"errors":[{"error":"A PivotTable report cannot overlap a table.","pivot":"Middle"}],"refreshed":2})");
  // The first and last reports have grown by a row, which moves their totals to rows 5 and 24. Had
  // the middle one been rewritten, F13 would read West.
  EXPECT_EQ(t.csv("Sheet1", "F5"), "Grand Total");
  EXPECT_EQ(t.csv("Sheet1", "F13"), "Grand Total");  // as it was
  EXPECT_EQ(t.csv("Sheet1", "F24"), "Grand Total");
}

TEST(PivotChangeSource, ChangingTheSourceDropsMissingFields) {
  PivotSession t;
  t.with_pivot();
  EXPECT_EQ(t.out("pivot.changeSource", "{}"), "error: invalid parameters for `pivot.changeSource`: missing `source`");
  // The new source is also accepted under the name `range`. Columns A and B hold no Sales, so that
  // field goes while Region and Year stay.
  EXPECT_EQ(t.out("pivot.changeSource", R"({"range":"Sheet1!A1:B5"})"),
            R"({"dropped":["Sales"],"range":"A3:D7","source":"Sheet1!A1:B5"})");
  // With no values field left the report keeps its row and column headings, and its corner cell is
  // empty.
  EXPECT_EQ(t.csv("Sheet2", "A3:C4"), ",Column Labels, / Row Labels,2023,2024");
  // Undo brings Sales back, which the next change of source relies on when it expects both Year
  // and Sales to be dropped.
  t.ok("edit.undo");
  // A header in another letter case keeps its field; rows are dropped before values.
  t.ok("range.setValues", R"({"range":"Sheet1!E1:F3","values":[["REGION","Other"],["a",1],["b",2]]})");
  EXPECT_EQ(t.ok("pivot.changeSource", R"({"source":"Sheet1!E1:F3"})").get("dropped")->dump(), R"(["Year","Sales"])");
  // The field keeps its own spelling and does not take over REGION from the new header.
  EXPECT_EQ(t.pivot().rows[0].source_col, "Region");
  t.ok("edit.undo");
  EXPECT_EQ(t.out("pivot.changeSource", R"({"source":"Nowhere"})"), "error: The reference isn't valid.");
}

// A pivot table whose source is gone can still be pointed at a new one; other commands still
// read the stored source first.
TEST(PivotChangeSource, ALostSourceCanBeReplaced) {
  PivotSession t;
  t.with_pivot();
  t.ok("sheet.rename", R"({"sheet":"Sheet1","name":"Old"})");
  // The pivot table's sheet, Sheet2, stands first in the workbook, hence index 0. Its source is
  // overwritten directly with a sheet that doesn't exist.
  t.change([](Workbook& wb) { wb.sheet_mut(0)->pivots[0].source = "Gone!A1:C5"; });
  EXPECT_EQ(t.out("pivot.refresh"), "error: The reference isn't valid.");
  EXPECT_EQ(t.out("pivot.changeSource", R"({"source":"Old!A1:C5"})"),
            R"({"dropped":[],"range":"A3:D7","source":"Old!A1:C5"})");
  // The renamed sheet holds the same records, so the report comes out unchanged.
  EXPECT_EQ(t.csv("Sheet2", "A3:D7"), report_text);
}

TEST(PivotChart, ChartsFollowTheirPivotTable) {
  PivotSession t;
  t.with_pivot();
  // Charts are numbered from 1 in the answer. There is one series per year; the Grand Total column
  // makes none.
  EXPECT_EQ(t.out("insert.pivotChart", R"({"type":"line"})"), R"({"chart":1,"pivot":"PivotTable1","series":2})");
  const Chart& c = t.sheet("Sheet2").charts.at(0);
  EXPECT_EQ(c.kind, ChartKind::Line);
  EXPECT_EQ(c.title, "Chart Title");
  EXPECT_EQ(c.pivot, "Sheet2!PivotTable1");
  EXPECT_EQ(c.anchor.cell, (CellRef{2, 5}));  // F3: one empty column after the report
  EXPECT_EQ(c.legend, LegendPos::Bottom);
  EXPECT_TRUE(c.gridlines);
  // Rows 5 and 6 are East and West. The total in row 7 stays out, or it would be plotted as one
  // more category.
  EXPECT_EQ(c.series[0].values, "Sheet2!$B$5:$B$6");
  EXPECT_EQ(c.series[0].categories, "Sheet2!$A$5:$A$6");
  EXPECT_EQ(c.series[1].name, "\"2024\"");
  // A refresh rebuilds the series; deleting the pivot table keeps the chart unbound.
  t.ok("pivot.sort", R"({"field":"Region","order":"desc"})");
  t.ok("pivot.removeField", R"({"field":"Year"})");
  EXPECT_EQ(t.sheet("Sheet2").charts.at(0).series.size(), 1u);
  // Without Year there is no row of column labels, so the items move up to rows 4 and 5 and a
  // single series remains.
  EXPECT_EQ(t.sheet("Sheet2").charts.at(0).series[0].values, "Sheet2!$B$4:$B$5");
  EXPECT_EQ(t.out("pivot.delete"), "{}");
  EXPECT_EQ(t.out("pivot.list"), "[]");
  EXPECT_EQ(t.sheet("Sheet2").charts.at(0).pivot, std::nullopt);
  EXPECT_EQ(t.sheet("Sheet2").charts.at(0).series.size(), 1u);
  EXPECT_TRUE(t.sheet("Sheet2").cells.iter_range(*RangeRef::parse("A3:D7")).empty());
  EXPECT_EQ(t.out("edit.undo"), R"({"undone":"Delete PivotTable"})");
  // One undo restores the pivot table, its cells and the chart's link to it together.
  EXPECT_EQ(t.sheet("Sheet2").charts.at(0).pivot, "Sheet2!PivotTable1");
  EXPECT_EQ(t.csv("Sheet2", "A3:B6"), "Row Labels,Sum of Sales / West,27 / East,15 / Grand Total,42");
}

TEST(PivotChart, ParametersAndRefusals) {
  PivotSession t;
  t.with_pivot();
  t.ok("home.insertSheet", R"({"name":"Other"})");
  struct Case {
    std::string_view params, answer;
  };
  // Any cell of the report can stand for its pivot table, with or without dollar signs and quotes.
  // Widths are clamped to 10 through 10,000, a null title means none, and a title that isn't text
  // falls back to the default. The last three cases must add no chart.
  const Case cases[] = {
      {R"({"pivot":"Sheet2!$B$5","width":5,"title":null})", R"({"chart":1,"pivot":"PivotTable1","series":2})"},
      {R"({"pivot":"'Sheet2'!B5","width":20000,"title":7,"type":"pie"})", R"({"chart":2,"pivot":"PivotTable1","series":2})"},
      {R"({"pivot":"Sheet2!Z99"})", "error: invalid parameters for `insert.pivotChart`: Sheet2!Z99 is not in a PivotTable"},
      {R"({"pivot":"Nope!B5"})", "error: invalid parameters for `pivot`: no PivotTable `Nope!B5`"},
      {R"({"pivot":"Sheet2!B5","width":"x","at":"??"})", "error: invalid parameters for `cell`: invalid cell reference `??` for `at`"},
  };
  for (const Case& c : cases) EXPECT_EQ(t.out("insert.pivotChart", c.params), c.answer) << c.params;
  const auto& charts = t.sheet("Sheet2").charts;
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(charts[0].title, std::nullopt);
  EXPECT_EQ(charts[0].anchor.width, 10.0f);
  EXPECT_EQ(charts[1].anchor.width, 10'000.0f);
  EXPECT_EQ(charts[1].title, "Chart Title");
  EXPECT_EQ(charts[1].kind, ChartKind::Pie);
  EXPECT_EQ(charts[1].legend, LegendPos::Right);
  EXPECT_FALSE(charts[1].gridlines);
  // One series without column fields is titled "Total"; a report never written refuses.
  t.ok("pivot.removeField", R"({"pivot":"PivotTable1","field":"Year"})");
  Json one = t.ok("insert.pivotChart", R"({"pivot":"PivotTable1","width":"x"})");
  EXPECT_EQ(t.sheet("Sheet2").charts.back().title, "Total");
  // A width that isn't a number is ignored in favour of the default, 480.
  EXPECT_EQ(t.sheet("Sheet2").charts.back().anchor.width, 480.0f);
  // Added straight to the workbook, this pivot table has no written report. It also has no values
  // field, so the two refusals below show that the check for a written report comes first.
  t.change([](Workbook& wb) {
    PivotTable fresh;
    fresh.name = "Fresh";
    fresh.source = "Sheet1!A1:C5";
    fresh.rows = {PivotField{"Region"}};
    fresh.anchor = CellRef{40, 0};
    wb.sheet_mut(*wb.sheet_index("Other"))->pivots.push_back(fresh);
  });
  // A41 is the anchor, row 40 and column 0 counted from zero; it finds the pivot table even before
  // a report exists.
  EXPECT_EQ(t.out("insert.pivotChart", R"({"pivot":"A41"})"), "error: Refresh the PivotTable before adding a PivotChart.");
  t.ok("pivot.refresh", R"({"pivot":"Fresh"})");
  EXPECT_EQ(t.out("insert.pivotChart", R"({"pivot":"Fresh"})"),
            "error: Add a field to the Values area and one to Rows or Columns before creating a PivotChart.");
}

// A report on a protected sheet is not cleared by deleting its pivot table.
TEST(PivotDelete, AProtectedSheetKeepsItsReport) {
  PivotSession t;
  t.with_pivot();
  t.change([](Workbook& wb) { wb.sheet_mut(0)->protection = SheetProtection{}; });
  EXPECT_EQ(t.out("pivot.delete"), "error: The cell or chart you're trying to change is on a protected sheet.");
  // The refusal must change nothing: both the pivot table and its cells are still there.
  EXPECT_EQ(t.sheet("Sheet2").pivots.size(), 1u);
  EXPECT_EQ(t.csv("Sheet2", "A3:D7"), report_text);
  t.change([](Workbook& wb) {
    wb.sheet_mut(0)->protection.reset();
    // Deletion clears the cells of the last written range; without one the pivot table goes but
    // its old text stays in A3.
    wb.sheet_mut(0)->pivots[0].last_range.reset();
  });
  EXPECT_EQ(t.out("pivot.delete"), "{}");  // never written: no cells cleared
  EXPECT_EQ(t.csv("Sheet2", "A3"), "Sum of Sales");
}

TEST(PivotRecommend, SuggestionsFollowTheColumnKinds) {
  PivotSession t;
  t.ok("range.setValues", setup_block);
  Json list = t.ok("insert.recommendedPivotTables", R"({"source":"A1:C5"})");
  std::string titles;
  for (const Json& s : *list.get("suggestions")->as_array()) titles += *s.get("title")->as_string() + "|";
  // Year holds plain numbers, so it is summed like Sales and not used for grouping. Region is the
  // only category, which leaves three suggestions.
  EXPECT_EQ(titles, "Sum of Year by Region|Sum of Year and Sales by Region|Count of Region by Region|");
  EXPECT_EQ(t.out("insert.recommendedPivotTables", R"({"source":"A1:C5","apply":5})"),
            "error: invalid parameters for `insert.recommendedPivotTables`: no suggestion with that index");
  // An index given as text or below zero counts as no choice: the answer is the list again,
  // whereas 5, past the end, is an error.
  EXPECT_TRUE(t.ok("insert.recommendedPivotTables", R"({"source":"A1:C5","apply":"0"})").get("suggestions"));
  EXPECT_TRUE(t.ok("insert.recommendedPivotTables", R"({"source":"A1:C5","apply":-1})").get("suggestions"));
  Json made = t.ok("insert.recommendedPivotTables", R"({"source":"A1:C5","apply":2,"destination":"Sheet1!H1"})");
  EXPECT_EQ(made.get("suggestion")->get("index")->dump(), "2");
  // Index 2 is the third suggestion, the count by Region: a header, two regions and a total in two
  // columns make H1:I4.
  EXPECT_EQ(made.get("range")->dump(), R"("H1:I4")");
  EXPECT_EQ(t.s.documents[0].undo.back().label, "Recommended PivotTables");
}

// Region (4 texts), Product (10 texts), Date (dates) and Sales over 100 records.
TEST(PivotRecommend, TheFivePatternsOfAFullSource) {
  PivotSession t;
  JsonArray rows{Json(JsonArray{"Region", "Product", "Date", "Sales"})};
  for (int i = 0; i < 100; ++i)
    rows.emplace_back(JsonArray{Json("R" + std::to_string(i % 4)), Json("P" + std::to_string(i % 10)), Json(45000 + i), Json(i)});
  t.ok("range.setValues", Json(JsonObject{{"range", "A1:D101"}, {"values", Json(rows)}}).dump());
  // The date format is what makes column C a date field; the bare serials from 45000 up would
  // count as numbers, as Year does in the test above.
  t.ok("home.numberFormat", R"({"range":"C2:C101","format":"Short Date"})");
  Json list = t.ok("insert.recommendedPivotTables", R"({"source":"A1:D101"})");
  std::string titles;
  for (const Json& s : *list.get("suggestions")->as_array()) titles += *s.get("title")->as_string() + "|";
  EXPECT_EQ(titles,
            "Sum of Sales by Region|Sum of Sales by Region and Product|Sum of Sales by Date (quarters)|"
            "Count of Region by Region|Average of Sales by Product|");
  // 1,001 distinct texts are no category; numbers alone give the one sum.
  PivotSession u;
  JsonArray many{Json(JsonArray{"Name", "N"})};
  // 1,002 rows give 1,001 distinct names, since the last row repeats n0.
  for (int i = 0; i < 1002; ++i) many.emplace_back(JsonArray{Json("n" + std::to_string(i % 1001)), Json(i)});
  u.ok("range.setValues", Json(JsonObject{{"range", "A1:B1003"}, {"values", Json(many)}}).dump());
  Json only = u.ok("insert.recommendedPivotTables", R"({"source":"A1:B1003"})");
  ASSERT_EQ(only.get("suggestions")->as_array()->size(), 1u);
  EXPECT_EQ(only.get("suggestions")->as_array()->at(0).get("title")->dump(), R"("Sum of N")");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
