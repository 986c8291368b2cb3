// Anova, rank and percentile, histogram, moving average and exponential smoothing: layouts, error
// cells, the tools' own refusals and the edge cases of each.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "calc/evaluate.h"

namespace quorvane {
namespace QV_UNITY_ID {

using analysis_testing::AnalysisFixture;

class Grouped : public AnalysisFixture {
 protected:
  Value eval(std::string_view formula) { return calc::evaluate(wb(), 0, 0, 0, formula); }
  // The tool's answer must be a success.
  void ok(std::string_view params) {
    const std::string r = tool(params);
    ASSERT_TRUE(r.starts_with("{")) << params << " -> " << r;
  }
};

TEST_F(Grouped, AnovaTable) {
  // Groups of different sizes with empty cells inside: counts take only the numbers.
  values("A1", "[[1,4,7],[2,null,8],[null,6,9],[3,5,null]]");
  EXPECT_EQ(tool(R"({"tool":"anovaSingle","range":"A1:C4","output":"E1"})"),
            R"({"cols":7,"range":"E1:K15","rows":15,"sheet":"Sheet1","tool":"anovaSingle"})");
  EXPECT_EQ(shown("E1:I7"),
            "Anova: Single Factor||||;||||;SUMMARY||||;Groups|Count|Sum|Average|Variance;"
            "Column 1|3|6|2|1;Column 2|3|15|5|1;Column 3|3|24|8|1");
  EXPECT_EQ(shown("E8:K14"),
            "||||||;||||||;ANOVA||||||;Source of Variation|SS|df|MS|F|P-value|F crit;"
            "Between Groups|54|2|27|27|" + eval("F.DIST.RT(27,2,6)").display() + "|" + eval("F.INV.RT(0.05,2,6)").display() +
                ";Within Groups|6|6|1|||;||||||");
  EXPECT_EQ(shown("E15:G15"), "Total|60|8");
  EXPECT_EQ(number("J12"), eval("F.DIST.RT(27,2,6)").as_number());

  // Equal means with spread: F is 0 and its probability still comes from the function; alpha moves F crit.
  values("A10", R"([["a","b"],[1,2],[3,2]])");
  ok(R"({"tool":"anovaSingle","range":"A10:B12","labels":true,"alpha":0.1,"output":"M1"})");
  EXPECT_EQ(shown("M5:M6"), "a;b");
  EXPECT_EQ(shown("N11:S11"), "0|1|0|0|" + eval("F.DIST.RT(0,1,2)").display() + "|" + eval("F.INV.RT(0.1,1,2)").display());

  // Two groups of one number: nothing within, every cell that needs it #DIV/0!; Total still adds up.
  values("A20", "[[1,3]]");
  ok(R"({"tool":"anovaSingle","range":"A20:B20","output":"M20"})");
  EXPECT_EQ(shown("Q24:Q25"), "#DIV/0!;#DIV/0!");
  EXPECT_EQ(shown("M30:S31"), "Between Groups|2|1|2|#DIV/0!|#DIV/0!|#DIV/0!;Within Groups|0|0|#DIV/0!|||");
  EXPECT_EQ(shown("M33:O33"), "Total|2|1");
}

TEST_F(Grouped, AnovaRefusals) {
  values("A1", "[[1,2],[3,null],[5,null]]");
  const std::string groups = "Anova needs at least two groups, each with at least one number.";
  const std::string bad = "invalid parameters for `data.analysisToolPak`: ";
  const struct {
    std::string_view params;
    std::string message;
  } cases[] = {
      {R"("range":"A1:A3")", groups},                      // one column
      {R"("range":"A1:C3")", groups},                      // the third group has no number
      {R"("range":"A1:B3","alpha":0)", bad + "alpha must be between 0 and 1"},
      {R"("range":"A1:B3","alpha":1)", bad + "alpha must be between 0 and 1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refused(R"({"tool":"anovaSingle","output":"E1",)" + std::string(c.params) + "}"), c.message) << c.params;
  set("B3", "x");
  EXPECT_EQ(refused(R"({"tool":"anovaSingle","range":"A1:B3","output":"E1"})"), "Input range contains non-numeric data.");
  EXPECT_EQ(shown("E1"), "");
}

TEST_F(Grouped, RankAndPercentile) {
  values("A1", "[[5,1],[null,2],[7,3],[5,4]]");
  EXPECT_EQ(tool(R"({"tool":"rankPercentile","range":"A1:B4","output":"D1"})"),
            R"({"cols":8,"range":"D1:K5","rows":5,"sheet":"Sheet1","tool":"rankPercentile"})");
  // Positions count the empty cell; equal values share the best rank and keep their input order.
  EXPECT_EQ(shown("D1:G4"), "Point|Column1|Rank|Percent;3|7|1|1;1|5|2|0;4|5|2|0");
  // The percent is cut, not rounded, to three decimals; the second block directly beside the first.
  EXPECT_EQ(shown("H1:K5"), "Point|Column2|Rank|Percent;4|4|1|1;3|3|2|0.666;2|2|3|0.333;1|1|4|0");
  EXPECT_EQ(number("K3"), 0.666);
  EXPECT_EQ(style_at("K3").num_fmt.text(), "0.00%");
  EXPECT_EQ(style_at("J3").num_fmt.text(), "General");

  // A single number ranks first at 100%; an empty column writes only its header.
  values("A10", R"([["one","none"],[9,null]])");
  ok(R"({"tool":"rankPercentile","range":"A10:B11","labels":true,"output":"D10"})");
  EXPECT_EQ(shown("D10:K11"), "Point|one|Rank|Percent|Point|none|Rank|Percent;1|9|1|1||||");

  set("B11", "x");
  EXPECT_EQ(refused(R"({"tool":"rankPercentile","range":"A10:B11","labels":true,"output":"D20"})"),
            "Input range contains non-numeric data.");
}

TEST_F(Grouped, HistogramAutomaticBins) {
  values("A1", "[[1],[2],[3],[4]]");
  EXPECT_EQ(tool(R"({"tool":"histogram","range":"A1:A4","output":"C1"})"),
            R"({"cols":2,"range":"C1:D5","rows":5,"sheet":"Sheet1","tool":"histogram"})");
  EXPECT_EQ(shown("C1:D5"), "Bin|Frequency;1|1;2.5|1;4|2;More|0");

  // Nine numbers: three intervals, four edges from the smallest to the largest.
  values("F1", "[[0],[1],[2],[3],[4],[5],[6],[7],[9]]");
  ok(R"({"tool":"histogram","range":"F1:F9","output":"H1"})");
  EXPECT_EQ(shown("H1:I6"), "Bin|Frequency;0|1;3|3;6|3;9|2;More|0");

  // Every number equal: one edge holding them all.
  values("K1", "[[5,5],[5,5]]");
  ok(R"({"tool":"histogram","range":"K1:L2","output":"N1","bins":7})");  // a number is no bin range
  EXPECT_EQ(shown("N1:O3"), "Bin|Frequency;5|4;More|0");

  // Labels drop only the top-left cell of a two-column range; the rest of its first row is data.
  values("K10", R"([["x",1],[2,3]])");
  ok(R"({"tool":"histogram","range":"K10:L11","labels":true,"output":"N10"})");
  EXPECT_EQ(shown("N10:O13"), "Bin|Frequency;1|1;3|2;More|0");

  EXPECT_EQ(refused(R"({"tool":"histogram","range":"Z1:Z5","output":"N20"})"), "The input range holds no numbers.");
}

TEST_F(Grouped, HistogramBinRangeCumulativeAndPareto) {
  values("A1", "[[5],[10],[10],[3],[7],[12]]");
  values("B1", "[[10],[5],[10]]");
  // Unsorted, duplicated edges: the second 10 never counts; a value on an edge stays in its bin.
  ok(R"({"tool":"histogram","range":"A1:A6","bins":"B1:B3","cumulative":true,"output":"D1"})");
  EXPECT_EQ(shown("D1:F5"), "Bin|Frequency|Cumulative %;5|2|0.333333333333333;10|3|0.833333333333333;10|0|0.833333333333333;More|1|1");

  EXPECT_EQ(style_at("F5").num_fmt.text(), "0.00%");

  // Pareto by count, stable: counts 3, 5, 3, More 0 give 5, 3 (the earlier), 3, More.
  values("H1", "[[1],[1],[1],[2],[2],[2],[2],[2],[3],[3],[3]]");
  values("I1", "[[1],[2],[3]]");
  ok(R"({"tool":"histogram","range":"H1:H11","binRange":"I1:I3","pareto":true,"output":"K1"})");
  EXPECT_EQ(shown("K1:N5"), "Bin|Frequency|Bin|Frequency;1|3|2|5;2|5|1|3;3|3|3|3;More|0|More|0");
  ok(R"({"tool":"histogram","range":"H1:H11","binRange":"I1:I3","pareto":true,"cumulative":true,"output":"K10"})");
  EXPECT_EQ(shown("N10:P14"), "Bin|Frequency|Cumulative %;2|5|0.454545454545455;1|3|0.727272727272727;3|3|1;More|0|1");

  // Bins and no data: counts 0, no fraction.
  ok(R"({"tool":"histogram","range":"Z1:Z3","bins":"I1:I3","cumulative":true,"output":"K20"})");
  EXPECT_EQ(shown("K21:M22"), "1|0|#DIV/0!;2|0|#DIV/0!");

  EXPECT_EQ(refused(R"({"tool":"histogram","range":"A1:A6","bins":"R1:R2","output":"K30"})"),
            "The bin range holds no numbers.");
  std::string many = "[";
  for (int i = 0; i < 100'001; ++i) many += (i ? ",[" : "[") + std::to_string(i) + "]";
  values("S1", many + "]");
  EXPECT_EQ(refused(R"({"tool":"histogram","range":"A1:A6","bins":"S1:S100001","output":"K30"})"),
            "invalid parameters for `data.analysisToolPak`: too many bins (100000 at most)");
}

// The tool's counts are FREQUENCY's over the same edges (a value on an edge counts in that
// edge's bin), and its Pareto table is those rows sorted by count, largest first and ties in
// their order, as SORTBY gives them.
TEST_F(Grouped, HistogramAgreesWithFrequencyAndSortBy) {
  values("A1", "[[1],[2],[2],[3],[5],[5],[6],[8],[9],[9],[9]]");
  values("B1", "[[2],[5],[8]]");
  ok(R"({"tool":"histogram","range":"A1:A11","bins":"B1:B3","pareto":true,"output":"D1"})");
  EXPECT_EQ(shown("E2:E5"), "3;3;2;3");
  set("J1", "=FREQUENCY(A1:A11,B1:B3)");
  EXPECT_EQ(shown("E2:E5"), shown("J1:J4"));
  set("L1", R"(=SORTBY(HSTACK(VSTACK(B1:B3,"More"),FREQUENCY(A1:A11,B1:B3)),FREQUENCY(A1:A11,B1:B3),-1))");
  EXPECT_EQ(shown("F2:G5"), shown("L1:M4"));
  EXPECT_EQ(shown("F2:F5"), "2;5;More;8");
}

TEST_F(Grouped, MovingAverage) {
  values("A1", "[[1],[2],[3],[4],[5]]");
  EXPECT_EQ(tool(R"({"tool":"movingAverage","range":"A1:A5","output":"C1"})"),
            R"({"cols":1,"range":"C1:C5","rows":5,"sheet":"Sheet1","tool":"movingAverage"})");
  EXPECT_EQ(shown("C1:C5"), "#N/A;#N/A;2;3;4");
  ok(R"({"tool":"movingAverage","range":"A1:A5","standardErrors":true,"output":"E1"})");
  EXPECT_EQ(shown("E1:F5"), "#N/A|#N/A;#N/A|#N/A;2|#N/A;3|#N/A;4|1");
  // A window of one point: forecasts are the data, errors 0; a window of every point: one forecast.
  ok(R"({"tool":"movingAverage","range":"A1:A5","interval":1,"standardErrors":true,"output":"H1"})");
  EXPECT_EQ(shown("H1:I5"), "1|0;2|0;3|0;4|0;5|0");
  ok(R"({"tool":"movingAverage","range":"A1:A5","interval":5,"output":"K1"})");
  EXPECT_EQ(shown("K1:K5"), "#N/A;#N/A;#N/A;#N/A;3");
  // A row is read left to right and written down one column; labels drop the first cell.
  values("A10", R"([["name",2,4,6]])");
  EXPECT_EQ(tool(R"({"tool":"movingAverage","range":"A10:D10","labels":true,"interval":2,"output":"A12"})"),
            R"({"cols":1,"range":"A12:A14","rows":3,"sheet":"Sheet1","tool":"movingAverage"})");
  EXPECT_EQ(shown("A12:B14"), "#N/A|;3|;5|");
}

TEST_F(Grouped, ExponentialSmoothing) {
  values("A1", "[[10],[20],[30],[40]]");
  ok(R"({"tool":"exponentialSmoothing","range":"A1:A3","output":"C1"})");
  EXPECT_EQ(shown("C1:C3"), "#N/A;10;17");
  // Errors need three forecasts in a row.
  ok(R"({"tool":"exponentialSmoothing","range":"A1:A4","damping":0,"standardErrors":true,"output":"E1"})");
  EXPECT_EQ(shown("E1:F4"), "#N/A|#N/A;10|#N/A;20|#N/A;30|10");
  ok(R"({"tool":"exponentialSmoothing","range":"A1:A4","damping":1,"output":"H1"})");
  EXPECT_EQ(shown("H1:H4"), "#N/A;10;10;10");
  // A label on a one-cell range leaves no data: an empty report for smoothing, a refusal for the average.
  set("J1", "name");
  EXPECT_EQ(tool(R"({"tool":"exponentialSmoothing","range":"J1","labels":true,"output":"K1"})"),
            R"({"cols":1,"range":"K1","rows":1,"sheet":"Sheet1","tool":"exponentialSmoothing"})");
  EXPECT_EQ(shown("K1"), "");
  EXPECT_EQ(refused(R"({"tool":"movingAverage","range":"J1","labels":true,"output":"K1"})"),
            "The interval must be a whole number from 1 to the number of data points.");
}

TEST_F(Grouped, SmoothingRefusals) {
  values("A1", "[[1,2],[3,4],[null,5]]");
  const std::string interval = "The interval must be a whole number from 1 to the number of data points.";
  const struct {
    std::string_view params;
    std::string message;
  } cases[] = {
      {R"("tool":"movingAverage","range":"A1:A2","interval":2.5)", interval},
      {R"("tool":"movingAverage","range":"A1:A2","interval":0)", interval},
      {R"("tool":"movingAverage","range":"A1:A2","interval":3)", interval},
      {R"("tool":"exponentialSmoothing","range":"A1:A2","damping":"30%")", "The damping factor must be between 0 and 1."},
      {R"("tool":"exponentialSmoothing","range":"A1:A2","damping":-0.1)", "The damping factor must be between 0 and 1."},
      {R"("tool":"movingAverage","range":"A1:B2")", "Input range must be a single row or column."},
      {R"("tool":"exponentialSmoothing","range":"A1:A3")", "Input range contains non-numeric data."},
      {R"("tool":"movingAverage")", "invalid parameters for `data.analysisToolPak`: missing `range` (the input range)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refused(R"({"output":"E1",)" + std::string(c.params) + "}"), c.message) << c.params;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
