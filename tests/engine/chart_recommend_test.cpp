// Suggested chart types by the shape of the data, and the commands that insert the first one.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

// Checks which chart types are suggested for blocks of different shape, and that the inserting
// commands use the first suggestion. The helpers write cells straight to the first sheet or
// through range.setValues, and labels() returns either the suggested names or the error text as a
// single entry. Cells stay between calls within a test, so later blocks go into other columns or
// overwrite earlier ones.
class ChartRecommend : public SheetBook {
 protected:
  void values(std::string_view json) {
    auto r = run("range.setValues", json);
    ASSERT_TRUE(r) << r.error().text();
  }
  // A column of n numbers under a heading in A1.
  void column(std::uint32_t n, double negative_at = -1) {
    // Row r from zero holds r - 1, so n = 5 gives 0 to 4 in A2:A6. The default negative_at of -1
    // matches no row.
    change([&](Workbook& b) {
      Sheet& sh = *b.sheet_mut(0);
      sh.set_value(0, 0, Value::text("Sales"));
      for (std::uint32_t r = 1; r <= n; ++r) sh.set_value(r, 0, Value::number(r == negative_at ? -1.0 : r - 1.0));
    });
  }
  void numbers(std::uint32_t rows, std::uint32_t cols, std::uint32_t first_col = 0) {
    change([&](Workbook& b) {
      for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c) b.sheet_mut(0)->set_value(r, first_col + c, Value::number(r + c + 1.0));
    });
  }
  // The labels of the list, or the error text.
  std::vector<std::string> labels(std::string_view range) {
    // The range goes into the JSON unescaped, so it must hold no quotes.
    auto r = run("insert.chartRecommendations", std::string(R"({"range":")") + std::string(range) + "\"}");
    if (!r) return {r.error().text()};
    std::vector<std::string> out;
    for (const Json& item : *r->as_array()) out.push_back(*item.get("label")->as_string());
    return out;
  }
};

using Labels = std::vector<std::string>;
const Labels short_one{"Clustered Column", "Clustered Bar", "Pie", "Doughnut", "Line with Markers"};
const Labels short_many{"Clustered Column", "Clustered Bar", "Stacked Column", "Line with Markers", "Stacked Bar"};

TEST_F(ChartRecommend, OneSeries) {
  column(5);
  EXPECT_EQ(labels("A1:A6"), short_one);
  EXPECT_EQ(outcome("insert.chartRecommendations", R"({"range":"A1:A6"})"),
            R"([{"label":"Clustered Column","subtype":"","type":"column"},{"label":"Clustered Bar","subtype":"","type":"bar"},)"
            R"({"label":"Pie","subtype":"","type":"pie"},{"label":"Doughnut","subtype":"","type":"doughnut"},)"
            R"({"label":"Line with Markers","subtype":"markers","type":"line"}])");
  // Asking for suggestions leaves no undo step, and neither does change().
  EXPECT_TRUE(doc().undo.empty());
  EXPECT_EQ(labels("A2"), (Labels{"Clustered Column", "Clustered Bar", "Line with Markers"}));

  column(5, 3);
  // The -1 in A4 rules out Pie and Doughnut.
  EXPECT_EQ(labels("A1:A6"), (Labels{"Clustered Column", "Clustered Bar", "Line with Markers"}));
  column(13);
  // Thirteen points make a long series, while twelve in A1:A13 still count as short. The refill
  // also overwrote the -1, so Pie is back.
  EXPECT_EQ(labels("A1:A14"), (Labels{"Line", "Clustered Column", "Area"}));
  EXPECT_EQ(labels("A1:A13"), short_one);
}

TEST_F(ChartRecommend, SeveralSeries) {
  numbers(6, 2, 1);
  // Two columns of bare numbers suggest Scatter first; text labels in column A then turn the same
  // numbers into ordinary series.
  EXPECT_EQ(labels("B1:C6"), (Labels{"Scatter", "Line with Markers", "Clustered Column"}));
  values(R"({"range":"A1","values":[["a"],["b"],["c"],["d"],["e"],["f"]]})");
  EXPECT_EQ(labels("A1:C6"), short_many);
  numbers(20, 3, 5);
  EXPECT_EQ(labels("F1:H20"), (Labels{"Line", "Clustered Column", "Area", "Stacked Column"}));
  // Column 20 from zero is U, so ten columns end at AD.
  numbers(2, 10, 20);
  EXPECT_EQ(labels("U1:AD2"), short_many);
}

TEST_F(ChartRecommend, NumbersOnlyInLabelsDoNotCount) {
  values(R"({"range":"A1","values":[[null,"x","y"],[1,"b","c"],[2,"e","f"]]})");
  // The only numbers stand in the first column, which serves as labels, so nothing is left to
  // plot.
  EXPECT_EQ(labels("A1:C3"), Labels{"Select data for the chart first."});
  EXPECT_EQ(outcome("insert.chart", R"({"range":"A1:C3","type":"auto"})"), "error: Select data for the chart first.");
  EXPECT_TRUE(wb().sheet(0).charts.empty());
}

TEST_F(ChartRecommend, RecommendedChartsInsertsTheFirstSuggestion) {
  numbers(6, 2);
  // The cases pass no range, so the command works on the selection.
  doc().selection = Selection::range(*RangeRef::parse("A1:B6"));
  struct Case {
    std::string_view params;
    ChartKind kind;
  };
  // A missing type or "auto" takes the first suggestion and ignores the subtype. An explicit null
  // does not count as missing and gives a clustered column.
  const Case cases[] = {
      {"{}", ChartKind::Scatter},
      {R"({"type":"pie"})", ChartKind::Pie},
      {R"({"type":null})", ChartKind::ColumnClustered},
      {R"({"type":"auto","subtype":"stacked"})", ChartKind::Scatter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    ASSERT_TRUE(run("insert.recommendedCharts", c.params));
    EXPECT_EQ(wb().sheet(0).charts.back().kind, c.kind);
    EXPECT_EQ(doc().undo.back().label, "Recommended Charts");
  }
  // One undo step for each of the four inserts.
  EXPECT_EQ(doc().undo.size(), 4u);
}

}  // namespace
}  // namespace quorvane::test
