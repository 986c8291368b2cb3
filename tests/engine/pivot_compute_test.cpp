// compute: the records pass (filters, keys, summary functions, limits) and whole reports
// compared with golden dumps.
#include "engine/pivot/compute.h"

#include <gtest/gtest.h>

#include "engine/pivot/model.h"
#include "pivot_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace pivot_test;

TEST(PivotCompute, RegionsByYears) {
  const Workbook wb = book(sales_book);
  const pivot::Output out =
      report(wb, def(R"({"source": "A1:C5", "rows": ["Region"], "columns": ["Year"], "values": ["Sales"]})"));
  EXPECT_EQ(dump(out),
            "Header | \"Sum of Sales\"/H | \"Column Labels\"/H | . | .\n"
            "Header | \"Row Labels\"/H | 2023/C[General] | 2024/C[General] | \"Grand Total\"/C\n"
            "Item | \"East\"/R | 10/D | 5/D | 15/D\n"
            "Item | \"West\"/R | 20/D | 7/D | 27/D\n"
            "GrandTotal | \"Grand Total\"/G | 30/G | 12/G | 42/G\n");
  EXPECT_EQ(out.data_rows, (std::vector<std::uint32_t>{2, 3}));
  using Caption = std::pair<std::uint32_t, std::string>;
  EXPECT_EQ(out.captions, (std::vector<Caption>{{1, "2023"}, {2, "2024"}}));
  EXPECT_EQ(out.label_col, 0u);
  EXPECT_EQ(out.header_row, 0u);
  EXPECT_EQ(out.width, 4u);
}

// The data cells of a one-column report, top to bottom, as texts.
std::string data_column(const pivot::Output& out, std::size_t col) {
  std::string s;
  for (std::size_t r = out.header_row + 1; r < out.grid.row_count(); ++r) {
    s += s.empty() ? "" : ",";
    s += value_text(out.grid.at(r, col).value);
  }
  return s;
}

TEST(PivotCompute, SummaryFunctions) {
  const Workbook wb = book(R"({"Sheet1": [["K", "V", "One", "Texts", "Err", "Big"],
    ["a", 1, 5, "x", 1, 1e308], ["a", "x", null, "y", "#N/A", 1e308], ["a", true, null, null, 2, null],
    ["a", null, null, null, null, null]]})");
  struct Case {
    std::string_view col;
    PivotFunc func;
    std::string_view want;
  };
  constexpr Case cases[] = {
      {"V", PivotFunc::Sum, "1"},          {"V", PivotFunc::Count, "3"},
      {"V", PivotFunc::CountNumbers, "1"}, {"V", PivotFunc::Average, "1"},
      {"V", PivotFunc::Product, "1"},      {"Texts", PivotFunc::Max, "0"},
      {"Texts", PivotFunc::Min, "0"},      {"Texts", PivotFunc::Product, "0"},
      {"Texts", PivotFunc::Sum, "0"},      {"Texts", PivotFunc::Average, "#DIV/0!"},
      {"One", PivotFunc::StdDev, "#DIV/0!"}, {"One", PivotFunc::Var, "#DIV/0!"},
      {"One", PivotFunc::StdDevP, "0"},    {"One", PivotFunc::VarP, "0"},
      {"Texts", PivotFunc::VarP, "#DIV/0!"}, {"Err", PivotFunc::Sum, "#N/A"},
      {"Err", PivotFunc::Max, "#N/A"},     {"Err", PivotFunc::Count, "3"},
      {"Err", PivotFunc::CountNumbers, "2"}, {"Big", PivotFunc::Sum, "#NUM!"},
      {"Big", PivotFunc::Max, "1e+308"},   {"Big", PivotFunc::Average, "#NUM!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.col) + " " + std::to_string(static_cast<int>(c.func)));
    PivotTable p = def(R"({"source": "A1:F5", "rows": ["K"], "grand_totals_cols": false})");
    p.values.push_back(PivotValue{std::string(c.col), c.func, "v"});
    EXPECT_EQ(data_column(report(wb, p), 1), c.want);
  }
  // Spread: 2, 4, 4, 4, 5, 5, 7, 9.
  const Workbook spread = book(R"({"Sheet1": [["K", "V"], ["a", 2], ["a", 4], ["a", 4], ["a", 4], ["a", 5],
    ["a", 5], ["a", 7], ["a", 9]]})");
  struct Stat {
    PivotFunc func;
    double want;
  };
  constexpr Stat stats[] = {{PivotFunc::StdDevP, 2}, {PivotFunc::VarP, 4}, {PivotFunc::Var, 32.0 / 7},
                            {PivotFunc::Min, 2},     {PivotFunc::Max, 9},  {PivotFunc::Average, 5}};
  for (const Stat& s : stats) {
    PivotTable p = def(R"({"source": "A1:B9", "rows": ["K"], "grand_totals_cols": false})");
    p.values.push_back(PivotValue{"V", s.func, "v"});
    const pivot::Output out = report(spread, p);
    EXPECT_NEAR(out.grid.at(1, 1).value.as_number(), s.want, 1e-12) << static_cast<int>(s.func);
  }
}

TEST(PivotCompute, FieldsTheSourceLacksAreLeftOut) {
  const Workbook wb = book(sales_book);
  const pivot::Output out = report(wb, def(R"({"source": "A1:C5", "rows": ["Gone", "Region"], "columns": ["Nope"],
      "values": ["Sales", "Missing"], "filters": [{"source_col": "Absent", "selected": []}]})"));
  EXPECT_EQ(dump(out),
            "Header | \"Row Labels\"/H | \"Sum of Sales\"/H\n"
            "Item | \"East\"/R | 15/D\n"
            "Item | \"West\"/R | 27/D\n"
            "GrandTotal | \"Grand Total\"/G | 42/G\n");
}

TEST(PivotCompute, FieldLimits) {
  const Workbook wb = book(sales_book);
  PivotTable p = def(R"({"source": "A1:C5"})");
  for (int i = 0; i < 31; ++i) p.rows.push_back(PivotField{"region"});
  p.columns.push_back(PivotField{"Year"});
  EXPECT_EQ(refusal(wb, p), "(computed)");
  p.columns.push_back(PivotField{"Year"});
  EXPECT_EQ(refusal(wb, p), "A PivotTable can have at most 32 row and column fields.");
  PivotTable v = def(R"({"source": "A1:C5"})");
  v.values.assign(256, PivotValue{"Sales", PivotFunc::Sum, "s"});
  EXPECT_EQ(refusal(wb, v), "(computed)");
  v.values.push_back(PivotValue{"Sales", PivotFunc::Sum, "s"});
  EXPECT_EQ(refusal(wb, v), "A PivotTable can have at most 256 value fields.");
  EXPECT_EQ(refusal(wb, def(R"({"source": "Nowhere!A1"})")), "The reference isn't valid.");
}

TEST(PivotCompute, KeysAndAccumulatorsAreBounded) {
  // The bounds lowered so that a small source reaches them: 1,000 keys, 1,500 accumulators.
  const pivot::detail::Limits limits{1'000, 1'500};
  std::string json = R"({"Sheet1": [["K", "Y", "V"])";
  for (int i = 0; i < 600; ++i) json += ",[" + std::to_string(i) + "," + std::to_string(i % 2) + ",1]";
  json += "]}";
  const Workbook wb = book(json);
  auto run = [&](std::string_view definition) {
    auto out = pivot::detail::compute_within(wb, def(definition), 0, limits);
    return out ? std::string("(computed)") : out.error();
  };
  // One row field: 601 keys. With the column field as well every record adds three keys, so the
  // 1,001st comes with the 333rd record, however small the report would be once collapsed.
  EXPECT_EQ(run(R"({"source": "A:C", "rows": ["K"], "values": ["V"]})"), "(computed)");
  EXPECT_EQ(run(R"({"source": "A:C", "rows": [{"source_col": "K", "collapsed_items": ["0"]}], "columns": ["K"]})"),
            "The PivotTable report is too large.");
  // A key holds an accumulator per source column that its value fields, or the calculated
  // fields among them, read: 601 keys of two columns pass the 1,500, of three they do not.
  EXPECT_EQ(run(R"({"source": "A:C", "rows": ["K"], "values": ["V", "Y", "V"]})"), "(computed)");
  EXPECT_EQ(run(R"({"source": "A:C", "rows": ["K"], "values": ["V", "Y", "K"]})"),
            "The PivotTable report is too large.");
  EXPECT_EQ(run(R"({"source": "A:C", "rows": ["K"], "values": ["V", "C"],
                    "calculated_fields": [{"name": "C", "formula": "K+Y"}]})"),
            "The PivotTable report is too large.");
  // One record on two row fields and one column field falls under six keys: (), (a), (a, b) by
  // () and (c).
  const Workbook one = book(R"({"Sheet1": [["A", "B", "C"], [1, 2, 3]]})");
  const PivotTable p = def(R"({"source": "A1:C2", "rows": ["A", "B"], "columns": ["C"]})");
  EXPECT_TRUE(pivot::detail::compute_within(one, p, 0, {6, 6}));
  EXPECT_FALSE(pivot::detail::compute_within(one, p, 0, {5, 6}));
}

TEST(PivotCompute, PageFiltersAndItemSelections) {
  const Workbook wb = book(R"({"Sheet1": [["Region", "Date", "Sales"],
    ["East", {"v": 44941, "fmt": "yyyy-mm-dd"}, 1], ["West", 45294, 2], ["east", 45300, 4], [null, 45301, 8]]})");
  struct Case {
    std::string_view def;
    std::string_view body;  // the data column under the header
  };
  constexpr Case cases[] = {
      // An item selection of a row field compares with its labels, letter case aside.
      {R"("rows": ["Region"], "filters": [{"source_col": "REGION", "selected": ["EAST"]}])", "5,5"},
      {R"x("rows": ["Region"], "filters": [{"source_col": "Region", "selected": ["(blank)", "West"]}])x", "2,8,10"},
      {R"("rows": ["Region"], "filters": [{"source_col": "Region", "selected": []}])", "~"},
      // On a field grouped by years the selection names years; off the axes, the dates as shown.
      {R"("rows": [{"source_col": "Date", "date_group": "Years"}],
          "filters": [{"source_col": "Date", "selected": ["2024"]}])", "14,14"},
      {R"("rows": ["Region"], "filters": [{"source_col": "Date", "selected": ["2024-01-03", "2024"]}])", "2,2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.def);
    const PivotTable p = def(R"({"source": "A1:C5", "values": ["Sales"], )" + std::string(c.def) + "}");
    EXPECT_EQ(data_column(report(wb, p), 1), c.body);
  }
}

TEST(PivotCompute, QuartersOfDates) {
  const Workbook wb = book(R"({"Sheet1": [["Date", "Sales"], [44941, 1], [45294, 2], [45200, 4]]})");
  const pivot::Output out =
      report(wb, def(R"({"source": "A1:B4", "rows": [{"source_col": "Date", "date_group": "Quarters"}],
                         "values": ["Sales"]})"));
  EXPECT_EQ(dump(out),
            "Header | \"Row Labels\"/H | \"Sum of Sales\"/H\n"
            "Item | \"Qtr1\"/R | 3/D\n"
            "Item | \"Qtr4\"/R | 4/D\n"
            "GrandTotal | \"Grand Total\"/G | 7/G\n");
}

TEST(PivotCompute, CalculatedValueFields) {
  const Workbook wb = book(R"({"Sheet1": [["Region", "Sales", "Cost", "Margin"],
    ["East", 6, 1, 0], ["East", 4, 3, 0], ["West", 1, "#N/A", 0]]})");
  PivotTable p = def(R"({"source": "A1:D4", "rows": ["Region"],
      "values": [{"source_col": " Margin ", "name": "Margin"}, {"source_col": "Broken", "name": "B"}],
      "calculated_fields": [{"name": "Margin", "formula": "= Sales-Cost "}, {"name": "Broken", "formula": "A1"}]})");
  EXPECT_EQ(dump(report(wb, p)),
            "Header | \"Row Labels\"/H | \"Margin\"/H | \"B\"/H\n"
            "Item | \"East\"/R | 6/D | #NAME?/D\n"
            "Item | \"West\"/R | #N/A/D | #NAME?/D\n"
            "GrandTotal | \"Grand Total\"/G | #N/A/G | #NAME?/G\n");
  // " Margin " names no source column, so without the calculated field it is left out.
  p.calculated_fields.clear();
  p.values[0].source_col = "Margin";
  EXPECT_EQ(data_column(report(wb, p), 1), "0,0,0");
}

}  // namespace
}  // namespace quorvane
