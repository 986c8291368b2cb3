// The report grid: page filters, header blocks, subtotal and grand-total captions, show-as
// modes, data formats and what pivot charts read, compared with golden dumps.
#include "engine/pivot/compute.h"

#include <gtest/gtest.h>

#include "pivot_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace pivot_test;
using Caption = std::pair<std::uint32_t, std::string>;

// With no row, column or value field the report is a single placeholder line. Page filters still
// get their lines above it, closed off by one blank line.
TEST(PivotReport, PageFiltersAboveThePlaceholder) {
  const Workbook wb = book(sales_book);
  const pivot::Output out = report(wb, def(R"({"source": "A1:C5", "filters": ["Region"]})"));
  EXPECT_EQ(dump(out),
            "Filter | \"Region\"/F | \"(All)\"/F\n"
            "Blank | . | .\n"
            "Placeholder | \"PivotTable1 \u2014 choose fields\"/P | .\n");
  // The filter line needs two columns, one for the field and one for its selection, and that sets
  // the width. The header row is 2 because the filter line is row 0 and the blank line row 1.
  EXPECT_EQ(out.width, 2u);
  EXPECT_EQ(out.header_row, 2u);
  EXPECT_TRUE(out.data_rows.empty());
  EXPECT_TRUE(out.captions.empty());
  EXPECT_EQ(out.label_col, std::nullopt);

  // Without filters nothing stands above the placeholder, so one column is enough. The table's own
  // name goes into the text in place of the default PivotTable1.
  const pivot::Output bare = report(wb, def(R"({"source": "A1:C5", "name": "Mine"})"));
  EXPECT_EQ(dump(bare), "Placeholder | \"Mine \u2014 choose fields\"/P\n");
  EXPECT_EQ(bare.width, 1u);

  // The filter's selection as the filter row shows it; filters on an axis field get no row.
  const pivot::Output filtered = report(wb, def(R"({"source": "A1:C5", "rows": ["Year"], "values": ["Sales"],
      "filters": [{"source_col": "region", "selected": ["east"]}, {"source_col": "Year", "selected": ["2023"]},
                  {"source_col": "Sales", "selected": ["5", "10"]}, {"source_col": "Year", "selected": []}]})"));
  // One selected item is shown as the definition spells it, here in lower case, and two or more
  // become "(Multiple Items)". The record East, 2023, 10 passes the Region, Sales and first Year
  // filters, but the second Year filter has an empty selection, which lets no record through. So
  // no item line is left and the grand total is blank.
  EXPECT_EQ(dump(filtered),
            "Filter | \"Region\"/F | \"east\"/F\n"
            "Filter | \"Sales\"/F | \"(Multiple Items)\"/F\n"
            "Blank | . | .\n"
            "Header | \"Row Labels\"/H | \"Sum of Sales\"/H\n"
            "GrandTotal | \"Grand Total\"/G | .\n");
  // Two filter lines and the blank line take rows 0 to 2. The two Year filters add nothing to the
  // count, since Year is a row field.
  EXPECT_EQ(filtered.header_row, 3u);
}

TEST(PivotReport, HeadersWithoutFieldCaptions) {
  const Workbook wb = book(sales_book);
  // The two total switches are easy to mix up: grand_totals_rows adds the column at the right with
  // each row's total, and grand_totals_cols adds the line at the bottom with each column's total.
  // Both are off here, so only items remain. Turning off show_headers drops "Row Labels" and
  // "Column Labels" but keeps the value field's name in the corner.
  const pivot::Output out = report(wb, def(R"({"source": "A1:C5", "rows": ["Region"], "columns": ["Year"],
      "values": ["Sales"], "show_headers": false, "grand_totals_rows": false, "grand_totals_cols": false})"));
  EXPECT_EQ(dump(out),
            "Header | \"Sum of Sales\"/H | . | .\n"
            "Header | . | 2023/C[General] | 2024/C[General]\n"
            "Item | \"East\"/R | 10/D | 5/D\n"
            "Item | \"West\"/R | 20/D | 7/D\n");
}

TEST(PivotReport, TwoValueFieldsUnderAColumnField) {
  const Workbook wb = book(sales_book);
  const pivot::Output out = report(wb, def(R"({"source": "A1:C5", "rows": ["Region"], "columns": ["Year"],
      "values": ["Sales", {"source_col": "Sales", "func": "Count", "name": "Count of Sales"}]})"));
  // With two value fields each column item takes two grid columns, and its caption stands over the
  // first of them. 2023 covers columns 1 and 2, 2024 covers 3 and 4, and the totals take 5 and 6.
  // The value names need a third header line, and the corner no longer names a value field.
  EXPECT_EQ(dump(out),
            "Header | . | \"Column Labels\"/H | . | . | . | . | .\n"
            "Header | . | 2023/C[General] | . | 2024/C[General] | . | \"Total Sum of Sales\"/C | "
            "\"Total Count of Sales\"/C\n"
            "Header | \"Row Labels\"/H | \"Sum of Sales\"/C | \"Count of Sales\"/C | \"Sum of Sales\"/C | "
            "\"Count of Sales\"/C | . | .\n"
            "Item | \"East\"/R | 10/D | 1/D | 5/D | 1/D | 15/D | 2/D\n"
            "Item | \"West\"/R | 20/D | 1/D | 7/D | 1/D | 27/D | 2/D\n"
            "GrandTotal | \"Grand Total\"/G | 30/G | 2/G | 12/G | 2/G | 42/G | 4/G\n");
  // Each caption is keyed by grid column and joins the column item to the value name. The
  // grand-total columns 5 and 6 have none, so a chart reading the captions does not plot totals as
  // series.
  EXPECT_EQ(out.captions, (std::vector<Caption>{{1, "2023 - Sum of Sales"},
                                                {2, "2023 - Count of Sales"},
                                                {3, "2024 - Sum of Sales"},
                                                {4, "2024 - Count of Sales"}}));
  // Without a column field the value names stand on the one header row.
  const pivot::Output flat = report(wb, def(R"({"source": "A1:C5", "rows": ["Region"],
      "values": ["Sales", {"source_col": "Year", "func": "Max", "name": "Max of Year"}]})"));
  // A grand total applies the field's own function to the records again instead of adding up the
  // lines: the Max column ends in 2024, not 4048.
  EXPECT_EQ(dump(flat),
            "Header | \"Row Labels\"/H | \"Sum of Sales\"/H | \"Max of Year\"/H\n"
            "Item | \"East\"/R | 15/D | 2024/D\n"
            "Item | \"West\"/R | 27/D | 2024/D\n"
            "GrandTotal | \"Grand Total\"/G | 42/G | 2024/G\n");
  EXPECT_EQ(flat.captions, (std::vector<Caption>{{1, "Sum of Sales"}, {2, "Max of Year"}}));
}

TEST(PivotReport, ColumnSubtotalsAndGrandTotals) {
  const Workbook wb = book(sales_book);
  // No row field is given, so all records fall into one item line without a label, and there is no
  // grand-total line below it.
  const pivot::Output out =
      report(wb, def(R"({"source": "A1:C5", "columns": ["Region", "Year"], "values": ["Sales"]})"));
  // Each outer item is followed by its subtotal column, captioned on the outer field's header
  // line. East takes columns 1 and 2 with 10 and 5, and column 3 holds their total, 15. The grand
  // total, 42, is 15 + 27 and does not count the items a second time.
  EXPECT_EQ(dump(out),
            "Header | \"Sum of Sales\"/H | \"Column Labels\"/H | . | . | . | . | . | .\n"
            "Header | . | \"East\"/C | . | \"East Total\"/C | \"West\"/C | . | \"West Total\"/C | \"Grand Total\"/C\n"
            "Header | . | 2023/C[General] | 2024/C[General] | . | 2023/C[General] | 2024/C[General] | . | .\n"
            "Item | . | 10/D | 5/D | 15/D | 20/D | 7/D | 27/D | 42/D\n");
  // Three header lines take rows 0 to 2, which puts the only record line at row 3.
  EXPECT_EQ(out.data_rows, (std::vector<std::uint32_t>{3}));
  // The keys jump from 2 to 4 because column 3 is the East subtotal. Columns 6 and 7, the West
  // subtotal and the grand total, are left out in the same way.
  EXPECT_EQ(out.captions, (std::vector<Caption>{{1, "East - 2023"}, {2, "East - 2024"}, {4, "West - 2023"},
                                                {5, "West - 2024"}}));
  // The label column belongs to the row fields, so without one it is unset, although column 0 is
  // still there in the grid.
  EXPECT_EQ(out.label_col, std::nullopt);
  // With two value fields a subtotal names the value field, and so does each grand total.
  const pivot::Output two = report(wb, def(R"({"source": "A1:C5", "columns": ["Region", "Year"],
      "values": ["Sales", "Year"], "layout": "Outline"})"));
  // Row 1 is the header line of the outer column field. With two columns per item, East's years
  // take 1 to 4 and its subtotals 5 and 6. West's years take 7 to 10 and its subtotals 11 and 12,
  // which leaves 13 and 14 for the grand totals.
  const auto row = two.grid.row(1);
  EXPECT_EQ(value_text(row[1].value), "\"East\"");
  EXPECT_EQ(value_text(row[5].value), "\"East Sum of Sales\"");
  EXPECT_EQ(value_text(row[6].value), "\"East Sum of Year\"");
  EXPECT_EQ(value_text(row[12].value), "\"West Sum of Year\"");
  EXPECT_EQ(value_text(row[13].value), "\"Total Sum of Sales\"");
  EXPECT_EQ(value_text(row[14].value), "\"Total Sum of Year\"");
  EXPECT_EQ(value_text(two.grid.at(0, 1).value), "\"Region\"");  // the first column field outside compact form
}

TEST(PivotReport, OutlineAndTabularForms) {
  const Workbook wb = book(sales_book);
  // The shared part has no braces, so that each report below can add its own layout settings
  // before the object is closed.
  const std::string rows = R"("source": "A1:C5", "rows": ["Region", "Year"], "values": ["Sales"])";
  // Outline form gives each row field its own column. With subtotals at the bottom the group line
  // carries no value, and a separate line closes the group: 10 + 5 gives 15 for East.
  EXPECT_EQ(dump(report(wb, def("{" + rows + R"(, "layout": "Outline", "subtotals_top": false})"))),
            "Header | \"Region\"/H | \"Year\"/H | \"Sum of Sales\"/H\n"
            "Group | \"East\"/R | . | .\n"
            "Item | . | 2023/R[General] | 10/D\n"
            "Item | . | 2024/R[General] | 5/D\n"
            "Subtotal | \"East Total\"/S | . | 15/S\n"
            "Group | \"West\"/R | . | .\n"
            "Item | . | 2023/R[General] | 20/D\n"
            "Item | . | 2024/R[General] | 7/D\n"
            "Subtotal | \"West Total\"/S | . | 27/S\n"
            "GrandTotal | \"Grand Total\"/G | . | 42/G\n");
  const pivot::Output tabular = report(wb, def("{" + rows + R"(, "layout": "Tabular", "subtotals": false})"));
  // Tabular form has no group lines. The outer item stands on the line of its first inner item,
  // and the lines after it leave that cell blank.
  EXPECT_EQ(dump(tabular),
            "Header | \"Region\"/H | \"Year\"/H | \"Sum of Sales\"/H\n"
            "Item | \"East\"/R | 2023/R[General] | 10/D\n"
            "Item | . | 2024/R[General] | 5/D\n"
            "Item | \"West\"/R | 2023/R[General] | 20/D\n"
            "Item | . | 2024/R[General] | 7/D\n"
            "GrandTotal | \"Grand Total\"/G | . | 42/G\n");
  // The label column is that of the innermost row field, here Year in column 1, because only that
  // field has a label on each record line.
  EXPECT_EQ(tabular.label_col, 1u);
  EXPECT_EQ(tabular.data_rows, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  // Compact form with subtotals on top: the headings carry the values and are no record lines.
  const pivot::Output compact = report(wb, def("{" + rows + "}"));
  // Both row fields share column 0 in compact form, so the level of an inner item shows only in
  // the mark after its label.
  EXPECT_EQ(dump(compact),
            "Header | \"Row Labels\"/H | \"Sum of Sales\"/H\n"
            "Group | \"East\"/R | 15/D\n"
            "Item | 2023/R[General]>1 | 10/D\n"
            "Item | 2024/R[General]>1 | 5/D\n"
            "Group | \"West\"/R | 27/D\n"
            "Item | 2023/R[General]>1 | 20/D\n"
            "Item | 2024/R[General]>1 | 7/D\n"
            "GrandTotal | \"Grand Total\"/G | 42/G\n");
  // Rows 1 and 4 are the group headings and row 7 is the grand total. Listing the headings would
  // count East's 15 on top of its 10 and 5.
  EXPECT_EQ(compact.data_rows, (std::vector<std::uint32_t>{2, 3, 5, 6}));
  EXPECT_EQ(compact.captions, (std::vector<Caption>{{1, "Sum of Sales"}}));
}

TEST(PivotReport, PercentagesOfTotals) {
  // The sales add up to 8, with 4 for each region, 3 for 2023 and 5 for 2024. The three modes
  // therefore divide by different numbers and cannot be mistaken for one another.
  const Workbook wb = book(R"({"Sheet1": [["Region", "Year", "Sales"],
    ["East", 2023, 1], ["West", 2023, 2], ["East", 2024, 3], ["West", 2024, 2]]})");
  struct Case {
    std::string_view show_as;
    std::string_view body;
  };
  // East in 2023 is 1: divided by the grand total it is 1/8 = 0.125, by its column 1/3, and by its
  // row 1/4. Total cells follow the same rule, so East's row total is 4/8 = 0.5 under
  // PercentOfColumnTotal, and the 2023 total is 3/8 = 0.375 under PercentOfRowTotal.
  constexpr Case cases[] = {
      {"PercentOfGrandTotal",
       "Item | \"East\"/R | 0.125/D[0.00%] | 0.375/D[0.00%] | 0.5/D[0.00%]\n"
       "Item | \"West\"/R | 0.25/D[0.00%] | 0.25/D[0.00%] | 0.5/D[0.00%]\n"
       "GrandTotal | \"Grand Total\"/G | 0.375/G[0.00%] | 0.625/G[0.00%] | 1/G[0.00%]\n"},
      {"PercentOfColumnTotal",
       "Item | \"East\"/R | 0.3333333333333333/D[0.00%] | 0.6/D[0.00%] | 0.5/D[0.00%]\n"
       "Item | \"West\"/R | 0.6666666666666666/D[0.00%] | 0.4/D[0.00%] | 0.5/D[0.00%]\n"
       "GrandTotal | \"Grand Total\"/G | 1/G[0.00%] | 1/G[0.00%] | 1/G[0.00%]\n"},
      {"PercentOfRowTotal",
       "Item | \"East\"/R | 0.25/D[0.00%] | 0.75/D[0.00%] | 1/D[0.00%]\n"
       "Item | \"West\"/R | 0.5/D[0.00%] | 0.5/D[0.00%] | 1/D[0.00%]\n"
       "GrandTotal | \"Grand Total\"/G | 0.375/G[0.00%] | 0.625/G[0.00%] | 1/G[0.00%]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.show_as);
    const pivot::Output out = report(wb, def(R"({"source": "A1:C5", "rows": ["Region"], "columns": ["Year"],
        "values": [{"source_col": "Sales", "name": "S", "show_as": ")" + std::string(c.show_as) + R"("}]})"));
    const std::string all = dump(out);
    // The header lines are the same in the three modes, so the comparison starts at the first item
    // line.
    EXPECT_EQ(all.substr(all.find("Item")), c.body);
  }
  // A zero grand total divides nothing.
  const Workbook zero = book(R"({"Sheet1": [["Region", "Sales"], ["East", 0], ["West", 0]]})");
  EXPECT_EQ(dump(report(zero, def(R"({"source": "A1:B3", "rows": ["Region"],
      "values": [{"source_col": "Sales", "name": "S", "show_as": "PercentOfGrandTotal"}]})"))),
            "Header | \"Row Labels\"/H | \"S\"/H\n"
            "Item | \"East\"/R | #DIV/0!/D[0.00%]\n"
            "Item | \"West\"/R | #DIV/0!/D[0.00%]\n"
            "GrandTotal | \"Grand Total\"/G | #DIV/0!/G[0.00%]\n");
}

TEST(PivotReport, PercentagesKeepErrors) {
  // East's own cells hold #DIV/0! and #N/A; its row total takes the first error met, #N/A.
  const Workbook wb = book(R"({"Sheet1": [["Region", "Year", "Sales"],
    ["East", 2024, "#N/A"], ["East", 2023, "#DIV/0!"], ["East", 2025, 3], ["West", 2023, 1], ["West", 2024, 3]]})");
  const pivot::Output out = report(wb, def(R"({"source": "A1:C6", "rows": ["Region"], "columns": ["Year"],
      "values": [{"source_col": "Sales", "name": "S", "show_as": "PercentOfRowTotal"}], "grand_totals_cols": false})"));
  const std::string all = dump(out);
  // A cell's own error wins over that of its total, so East keeps #DIV/0! in 2023. The valid 3 in
  // 2025 is divided by the failed total and becomes #N/A. That total goes by source order, in
  // which the 2024 record comes first, and not by the order of the columns. West has no record for
  // 2025, and its cell stays blank instead of turning into 0%.
  EXPECT_EQ(all.substr(all.find("Item")),
            "Item | \"East\"/R | #DIV/0!/D[0.00%] | #N/A/D[0.00%] | #N/A/D[0.00%] | #N/A/D[0.00%]\n"
            "Item | \"West\"/R | 0.25/D[0.00%] | 0.75/D[0.00%] | . | 1/D[0.00%]\n");
}

TEST(PivotReport, RunningTotalsDownTheFirstRowField) {
  const Workbook wb = book(R"({"Sheet1": [["Region", "City", "Sales"],
    ["A", "Y", 2], ["B", "X", 4], ["B", "Y", 8], ["C", "X", 16], ["A", "Z", "t"]]})");
  // The source stops at row 5, which leaves out the text record in the last row. The next report
  // takes it in.
  const pivot::Output one = report(wb, def(R"({"source": "A1:C5", "rows": ["Region"],
      "values": [{"source_col": "Sales", "name": "S", "show_as": "RunningTotal"}]})"));
  // The run is 2, then 2 + 12 = 14, then 14 + 16 = 30. The grand total is the plain sum and is not
  // added to the run.
  EXPECT_EQ(dump(one),
            "Header | \"Row Labels\"/H | \"S\"/H\n"
            "Item | \"A\"/R | 2/D\n"
            "Item | \"B\"/R | 14/D\n"
            "Item | \"C\"/R | 30/D\n"
            "GrandTotal | \"Grand Total\"/G | 30/G\n");
  // Inner items run within themselves: (B, X) adds (A, X), which is missing and adds 0; a text
  // cell sums to 0 and stays in the run.
  const pivot::Output two = report(wb, def(R"({"source": "A1:C6", "rows": ["Region", "City"],
      "values": [{"source_col": "Sales", "name": "S", "show_as": "RunningTotal"}]})"));
  // An inner item adds the item of the same name in the groups before it, not the line above. (B,
  // Y) is 8 + 2 = 10 and (C, X) is 16 + 4 = 20, while the group headings run among themselves: 2,
  // 14, 30.
  EXPECT_EQ(dump(two),
            "Header | \"Row Labels\"/H | \"S\"/H\n"
            "Group | \"A\"/R | 2/D\n"
            "Item | \"Y\"/R>1 | 2/D\n"
            "Item | \"Z\"/R>1 | 0/D\n"
            "Group | \"B\"/R | 14/D\n"
            "Item | \"X\"/R>1 | 4/D\n"
            "Item | \"Y\"/R>1 | 10/D\n"
            "Group | \"C\"/R | 30/D\n"
            "Item | \"X\"/R>1 | 20/D\n"
            "GrandTotal | \"Grand Total\"/G | 30/G\n");
  // Descending items run in report order.
  const pivot::Output desc = report(wb, def(R"({"source": "A1:C5", "rows": [{"source_col": "Region", "sort": "Desc"}],
      "values": [{"source_col": "Sales", "name": "S", "show_as": "RunningTotal"}], "grand_totals_cols": false})"));
  // C now comes first, so the run is 16, then 16 + 12 = 28, then 28 + 2 = 30.
  EXPECT_EQ(dump(desc),
            "Header | \"Row Labels\"/H | \"S\"/H\n"
            "Item | \"C\"/R | 16/D\n"
            "Item | \"B\"/R | 28/D\n"
            "Item | \"A\"/R | 30/D\n");
}

TEST(PivotReport, RanksAmongSiblings) {
  // Larger values rank first and ties share a rank; the error is no number and is not counted,
  // while the texts' maximum is 0.
  const Workbook wb = book(R"({"Sheet1": [["Region", "Sales"],
    ["a", 5], ["b", 7], ["c", 7], ["d", 1], ["e", "#N/A"], ["f", "text"]]})");
  const pivot::Output out = report(wb, def(R"({"source": "A1:B7", "rows": ["Region"],
      "values": [{"source_col": "Sales", "name": "R", "show_as": "Rank", "func": "Max"},
                 {"source_col": "Sales", "name": "C", "show_as": "Rank", "func": "Count"}]})"));
  // A rank is one more than the number of larger siblings: b and c tie at 1, and a, with two
  // values above it, is 3. The error stays in its own cell. In the second column each item counts
  // one record, even the error and the text, so all six tie at 1. The grand total has no siblings
  // and gets no rank.
  EXPECT_EQ(dump(out),
            "Header | \"Row Labels\"/H | \"R\"/H | \"C\"/H\n"
            "Item | \"a\"/R | 3/D | 1/D\n"
            "Item | \"b\"/R | 1/D | 1/D\n"
            "Item | \"c\"/R | 1/D | 1/D\n"
            "Item | \"d\"/R | 4/D | 1/D\n"
            "Item | \"e\"/R | #N/A/D | 1/D\n"
            "Item | \"f\"/R | 5/D | 1/D\n"
            "GrandTotal | \"Grand Total\"/G | ~/G | ~/G\n");
}

TEST(PivotReport, ShowAsOnSubtotalLinesAndInnerLevels) {
  // Subtotals at the bottom: a subtotal line ranks and runs among the groups of its level.
  const Workbook wb = book(R"({"Sheet1": [["Region", "City", "Sales"],
    ["A", "X", 3], ["A", "Y", 9], ["B", "X", 5], ["B", "Y", 1], ["B", "Z", 5]]})");
  const pivot::Output out = report(wb, def(R"({"source": "A1:C6", "rows": ["Region", "City"],
      "subtotals_top": false, "values": [
        {"source_col": "Sales", "name": "Run", "show_as": "RunningTotal"},
        {"source_col": "Sales", "name": "Rank", "show_as": "Rank"}]})"));
  // Ranks start again in each group: in B the two fives share 1 and the 1 comes third. (B, Z) runs
  // to just 5, as A has no Z. The subtotals compare 12 with 11 for their ranks and run 12, then 12
  // + 11 = 23.
  EXPECT_EQ(dump(out),
            "Header | \"Row Labels\"/H | \"Run\"/H | \"Rank\"/H\n"
            "Group | \"A\"/R | . | .\n"
            "Item | \"X\"/R>1 | 3/D | 2/D\n"
            "Item | \"Y\"/R>1 | 9/D | 1/D\n"
            "Subtotal | \"A Total\"/S | 12/S | 1/S\n"
            "Group | \"B\"/R | . | .\n"
            "Item | \"X\"/R>1 | 8/D | 1/D\n"
            "Item | \"Y\"/R>1 | 10/D | 3/D\n"
            "Item | \"Z\"/R>1 | 5/D | 1/D\n"
            "Subtotal | \"B Total\"/S | 23/S | 2/S\n"
            "GrandTotal | \"Grand Total\"/G | 23/G | ~/G\n");
}

TEST(PivotReport, DataFormats) {
  const Workbook wb = book(R"({"Sheet1": [["K", "Money", "Plain"], ["a", {"v": 2, "fmt": "$#,##0"}, 1]]})");
  const pivot::Output out = report(wb, def(R"({"source": "A1:C2", "rows": ["K"], "grand_totals_cols": false,
      "values": [{"source_col": "Money", "name": "Sum"},
                 {"source_col": "Money", "name": "Count", "func": "Count"},
                 {"source_col": "Money", "name": "Numbers", "func": "CountNumbers"},
                 {"source_col": "Money", "name": "Rank", "show_as": "Rank"},
                 {"source_col": "Money", "name": "Own", "func": "Count", "number_format": "0.0"},
                 {"source_col": "Money", "name": "Share", "show_as": "PercentOfColumnTotal"},
                 {"source_col": "Plain", "name": "Plain"},
                 {"source_col": "Double", "name": "Calc"}],
      "calculated_fields": [{"name": "Double", "formula": "Money*2"}]})"));
  // The source cell's format passes to the sum, but not to counts or ranks, which are no longer
  // amounts of money. A format set on the value field is used even for a count, and a percentage
  // mode brings its own. The calculated field gives 2 * 2 = 4 and takes no format from the field
  // in its formula.
  EXPECT_EQ(dump(out).substr(dump(out).find("Item")),
            "Item | \"a\"/R | 2/D[$#,##0] | 1/D | 1/D | 1/D | 1/D[0.0] | 1/D[0.00%] | 1/D | 4/D\n");
}

TEST(PivotReport, DataColumnLimit) {
  // A column field of 16,384 items: one value field fills exactly the 16,384 data columns, and
  // a grand-total column is one too many.
  std::string json = R"({"Sheet1": [["C", "V"])";
  // Each number occurs once, so the field has 16,384 distinct items and each needs a data column
  // of its own.
  for (int i = 0; i < 16'384; ++i) json += ",[" + std::to_string(i) + ",1]";
  json += "]}";
  const Workbook wb = book(json);
  PivotTable p = def(R"({"source": "A:B", "columns": ["C"], "values": ["V"], "grand_totals_rows": false})");
  const pivot::Output fits = report(wb, p);
  // The width is one more than the limit because the label column is not counted as a data column.
  EXPECT_EQ(fits.width, 16'385u);
  // This switch adds the total column at the right, which makes 16,385 data columns.
  p.grand_totals_rows = true;
  EXPECT_EQ(refusal(wb, p), "The PivotTable report will not fit on the sheet.");
  p.values.clear();  // data columns without value fields count the same
  EXPECT_EQ(refusal(wb, p), "The PivotTable report will not fit on the sheet.");
}

TEST(PivotReport, CaptionsOfNestedColumnItems) {
  const Workbook wb = book(R"({"Sheet1": [["Date", "Sales"], [45300, 1], [45400, 2]]})");
  const pivot::Output out = report(wb, def(R"({"source": "A1:B3", "grand_totals_rows": false, "subtotals": false,
      "columns": [{"source_col": "Date", "date_group": "Years"}, {"source_col": "Date", "date_group": "Quarters"}],
      "values": ["Sales", {"source_col": "Sales", "func": "Count", "name": "N"}]})"));
  // 45300 falls in January 2024 and 45400 in April 2024, hence Qtr1 and Qtr2. A caption joins the
  // column levels from the outer to the inner one and ends with the value name. It repeats the
  // year for each column, although the header shows an item only over its first column.
  EXPECT_EQ(out.captions, (std::vector<Caption>{{1, "2024 - Qtr1 - Sum of Sales"},
                                                {2, "2024 - Qtr1 - N"},
                                                {3, "2024 - Qtr2 - Sum of Sales"},
                                                {4, "2024 - Qtr2 - N"}}));
}

}  // namespace
}  // namespace quorvane
