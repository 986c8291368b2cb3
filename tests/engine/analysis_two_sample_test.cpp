// Correlation and covariance matrices, the three t-tests and the F-test: layouts, error cells,
// the readers' refusals, and probabilities that agree with the worksheet functions.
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

// Each test lays samples out with `values`, runs a tool, then reads the report back as text
// through `shown` or as doubles through `number`. Expected probabilities and critical values come
// from `eval`, so the tests pin the tools to the worksheet functions instead of to copied
// constants.
class TwoSample : public AnalysisFixture {
 protected:
  // The formula evaluated in a cell of the workbook.
  Value eval(std::string_view formula) { return calc::evaluate(wb(), 0, 0, 0, formula); }
  // Joins numbers into a function's argument list: {2.5, 10} gives "2.5,10" and an empty list
  // gives "". Seventeen significant digits let a double survive the trip through formula text
  // unchanged, which the exact EXPECT_EQ comparisons on probabilities depend on.
  static std::string args(std::initializer_list<double> xs) {
    std::string out;
    for (double x : xs) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", x);
      out += (out.empty() ? "" : ",") + std::string(buf);
    }
    return out;
  }
};

TEST_F(TwoSample, CorrelationAndCovarianceMatrices) {
  values("A1", "[[1,2],[2,4],[3,6]]");
  // The sums of deviation products are 2, 4 and 8 over three rows; dividing by n - 1 would show 1,
  // 2 and 4 instead.
  EXPECT_EQ(tool(R"({"tool":"covariance","range":"A1:B3","output":"D1"})"),
            R"({"cols":3,"range":"D1:F3","rows":3,"sheet":"Sheet1","tool":"covariance"})");
  // The population divisor: 2/3, 4/3 and 8/3; nothing above the diagonal.
  EXPECT_EQ(shown("D1:F3"), "|Column 1|Column 2;Column 1|0.666666666666667|;Column 2|1.33333333333333|2.66666666666667");
  ASSERT_TRUE(tool(R"({"tool":"correlation","range":"A1:B3","output":"D5"})").starts_with("{"));
  EXPECT_EQ(shown("D5:F7"), "|Column 1|Column 2;Column 1|1|;Column 2|1|1");

  // A constant column: no correlation with anything, its diagonal still 1, covariances 0.
  values("H1", "[[1,5],[2,5],[4,5]]");
  ASSERT_TRUE(tool(R"({"tool":"correlation","range":"H1:I3","output":"K1"})").starts_with("{"));
  // The report starts at K1 with names in its first row and column, so L2:M3 is the bare matrix.
  EXPECT_EQ(shown("L2:M3"), "1|;#DIV/0!|1");
  ASSERT_TRUE(tool(R"({"tool":"covariance","range":"H1:I3","output":"K5"})").starts_with("{"));
  EXPECT_EQ(shown("L7:M7"), "0|0");
}

TEST_F(TwoSample, MatrixLabelsGroupingAndRefusals) {
  values("A1", R"([["a","b","c"]])");
  // Labels on a one-row range leave every variable empty.
  ASSERT_TRUE(tool(R"({"tool":"correlation","range":"A1:C1","labels":true,"output":"A3"})").starts_with("{"));
  EXPECT_EQ(shown("A3:D6"), "|a|b|c;a|1||;b|#DIV/0!|1|;c|#DIV/0!|#DIV/0!|1");
  ASSERT_TRUE(tool(R"({"tool":"covariance","range":"A1:C1","labels":true,"output":"F3"})").starts_with("{"));
  // Unlike correlation, whose diagonal is 1 even for an empty variable, a covariance with no
  // observations has nothing to divide by, so the diagonal is an error too.
  EXPECT_EQ(shown("G4:I6"), "#DIV/0!||;#DIV/0!|#DIV/0!|;#DIV/0!|#DIV/0!|#DIV/0!");
  // By rows, names from the first column.
  values("A10", R"([["up",1,2,3],["down",3,2,1]])");
  ASSERT_TRUE(tool(R"({"tool":"correlation","range":"A10:D11","labels":true,"groupedBy":"rows","output":"F10"})")
                  .starts_with("{"));
  EXPECT_EQ(shown("F10:H12"), "|up|down;up|1|;down|-1|1");
  // An empty cell is not skipped here.
  values("A20", "[[1,2],[null,3]]");
  EXPECT_EQ(refused(R"({"tool":"covariance","range":"A20:B21","output":"F20"})"), "Input range contains non-numeric data.");
  // A to IW is 257 columns, one over the limit. The cells are empty, so this message also shows
  // that the count is checked before the contents.
  EXPECT_EQ(refused(R"({"tool":"covariance","range":"A30:IW31","output":"F20"})"),
            "invalid parameters for `data.analysisToolPak`: too many variables (256 at most)");
}

TEST_F(TwoSample, PairedTest) {
  values("A1", "[[1,2],[2,4],[3,7]]");
  EXPECT_EQ(tool(R"({"tool":"tTestPaired","range1":"A1:A3","range2":"B1:B3","output":"D1"})"),
            R"({"cols":3,"range":"D1:F14","rows":14,"sheet":"Sheet1","tool":"tTestPaired"})");
  EXPECT_EQ(shown("D1:F9"),
            "t-Test: Paired Two Sample for Means||;||;|Variable 1|Variable 2;Mean|2|4.33333333333333;Variance|1|6.33333333333333;"
            "Observations|3|3;Pearson Correlation|0.993399267798783|;Hypothesized Mean Difference|0|;df|2|");
  EXPECT_EQ(shown("D10:D14"), "t Stat;P(T<=t) one-tail;t Critical one-tail;P(T<=t) two-tail;t Critical two-tail");
  // Differences -1, -2, -4: mean -7/3; the probabilities take |t|.
  const double t = (-7.0 / 3) / (std::sqrt(7.0 / 3) / std::sqrt(3.0));
  // The squared deviations of the differences from their mean are 16/9, 1/9 and 25/9; halved,
  // their sum gives the variance 7/3, and t is about -2.6458. The tolerance allows for a different
  // order of arithmetic.
  EXPECT_NEAR(number("E10"), t, 1e-14);
  // t is read back from the report, not taken from the local value, so both sides start from the
  // same double and can be compared exactly.
  EXPECT_EQ(number("E11"), eval("T.DIST.RT(" + args({std::abs(number("E10")), 2}) + ")").as_number());
  // No alpha was passed, so the default of 0.05 applies: the one-tail critical value takes 1 -
  // alpha, the two-tail one below takes alpha itself.
  EXPECT_EQ(number("E12"), eval("T.INV(0.95,2)").as_number());
  EXPECT_EQ(number("E13"), eval("T.DIST.2T(" + args({std::abs(number("E10")), 2}) + ")").as_number());
  EXPECT_EQ(number("E14"), eval("T.INV.2T(0.05,2)").as_number());

  // Identical samples: no spread in the differences, so no t; the critical values stand.
  ASSERT_TRUE(tool(R"({"tool":"tTestPaired","range1":"A1:A3","range2":"A1:A3","output":"H1","alpha":0.1})").starts_with("{"));
  EXPECT_EQ(shown("I10:I14"), "#DIV/0!;#DIV/0!;" + eval("T.INV(0.9,2)").display() + ";#DIV/0!;" +
                                  eval("T.INV.2T(0.1,2)").display());

  // Pairs need every cell and equal counts.
  values("A10", "[[1,2],[null,3],[4,5],[5,null]]");
  // The ranges also differ in length, four cells against three, yet the empty A11 is what gets
  // reported.
  EXPECT_EQ(refused(R"({"tool":"tTestPaired","range1":"A10:A13","range2":"B10:B12"})"), "Input range contains non-numeric data.");
  // Equal lengths now, and the pair with the empty cell is still refused, not dropped.
  EXPECT_EQ(refused(R"({"tool":"tTestPaired","range1":"A11:A13","range2":"B10:B12"})"), "Input range contains non-numeric data.");
  values("A20", "[[1,2],[2,4],[3,7],[null,8]]");
  // Every cell is a number here, three against four, so the check on counts is reached.
  EXPECT_EQ(refused(R"({"tool":"tTestPaired","range1":"A20:A22","range2":"B20:B23"})"),
            "Input ranges must have the same number of values.");
}

TEST_F(TwoSample, EqualAndUnequalVariances) {
  values("A1", "[[1,2],[2,4],[3,7],[4,9],[null,10],[6,12],[null,15]]");
  // The empty cells are skipped: 5 and 7 numbers.
  ASSERT_TRUE(tool(R"({"tool":"tTestEqual","range1":"A1:A7","range2":"B1:B7","output":"D1","difference":2})").starts_with("{"));
  EXPECT_EQ(shown("D6:F6"), "Observations|5|7");
  EXPECT_EQ(shown("D8:F9"), "Hypothesized Mean Difference|2|;df|10|");
  // The first sample is 1, 2, 3, 4, 6: mean 3.2, squared deviations 14.8, over 4 gives 3.7. The
  // second variance is taken from the report.
  const double v1 = 3.7, v2 = number("F5");
  // Each variance is weighted by its own degrees of freedom, 4 and 6, which add up to the df of 10
  // shown above.
  const double vp = (4 * v1 + 6 * v2) / 10;
  EXPECT_EQ(shown("D7:F7"), "Pooled Variance|" + Value::number(vp).display() + "|");
  const double t_equal = (3.2 - number("F4") - 2) / std::sqrt(vp * (1.0 / 5 + 1.0 / 7));
  EXPECT_NEAR(number("E10"), t_equal, 1e-13);
  EXPECT_EQ(number("E13"), eval("T.DIST.2T(" + args({std::abs(number("E10")), 10}) + ")").as_number());

  ASSERT_TRUE(tool(R"({"tool":"tTestUnequal","range1":"A1:A7","range2":"B1:B7","output":"H1"})").starts_with("{"));
  // This layout has no pooled variance row, so everything from the hypothesized difference down
  // sits one row higher than in the equal-variance report.
  EXPECT_EQ(shown("H7:H13"), "Hypothesized Mean Difference;df;t Stat;P(T<=t) one-tail;t Critical one-tail;"
                             "P(T<=t) two-tail;t Critical two-tail");
  // Welch's df, a whole number, used in every call.
  const double a = v1 / 5, b = v2 / 7;
  // With a = 0.74 and b about 2.898 the quotient is about 8.61, which rounds to 9; cutting it
  // would give 8.
  const double welch = std::round((a + b) * (a + b) / (a * a / 4 + b * b / 6));
  EXPECT_EQ(number("I8"), welch);
  EXPECT_EQ(number("I11"), eval("T.INV(0.95," + args({welch}) + ")").as_number());
  EXPECT_EQ(number("I13"), eval("T.INV.2T(0.05," + args({welch}) + ")").as_number());
  // hypothesizedDifference wins over difference.
  ASSERT_TRUE(tool(R"({"tool":"tTestUnequal","range1":"A1:A7","range2":"B1:B7","output":"L1","hypothesizedDifference":1,)"
                   R"("difference":2})").starts_with("{"));
  EXPECT_EQ(shown("M7"), "1");
}

TEST_F(TwoSample, FTest) {
  values("A1", "[[1,2],[2,4],[3,7],[4,9]]");
  EXPECT_EQ(tool(R"({"tool":"fTest","range1":"A1:A4","range2":"B1:B4","output":"D1"})"),
            R"({"cols":3,"range":"D1:F10","rows":10,"sheet":"Sheet1","tool":"fTest"})");
  // The variances are 5/3 and 29/3, so F is 5/29, about 0.172.
  const double f = number("E5") / number("F5");
  // Guards the premise of the checks below: with F at one or more they would be comparing against
  // the wrong tail.
  ASSERT_LT(f, 1);
  EXPECT_EQ(shown("D7:F8"), "df|3|3;F|" + Value::number(f).display() + "|");
  // Below one the left tail: F.DIST and F.INV.
  EXPECT_EQ(number("E9"), eval("F.DIST(" + args({f, 3, 3}) + ",TRUE)").as_number());
  EXPECT_EQ(number("E10"), eval("F.INV(0.05,3,3)").as_number());
  ASSERT_TRUE(tool(R"({"tool":"fTest","range1":"B1:B4","range2":"A1:A4","output":"H1"})").starts_with("{"));
  // Swapping the ranges turns F into 29/5 = 5.8, above one, so the probability and the critical
  // value come from the right tail.
  EXPECT_EQ(number("I9"), eval("F.DIST.RT(" + args({1 / f, 3, 3}) + ")").as_number());
  EXPECT_EQ(number("I10"), eval("F.INV.RT(0.05,3,3)").as_number());
  // A second sample without spread.
  values("C1", "[[5],[5],[5]]");
  ASSERT_TRUE(tool(R"({"tool":"fTest","range1":"A1:A4","range2":"C1:C3","output":"L1"})").starts_with("{"));
  // Dividing by a zero variance leaves no F, and the critical value goes with it, whereas the
  // paired t-test keeps its critical values when t is an error.
  EXPECT_EQ(shown("M8:M10"), "#DIV/0!;#DIV/0!;#DIV/0!");
}

TEST_F(TwoSample, ReaderRefusals) {
  values("A1", R"([[1,2],[2,"x"],[3,4]])");
  const std::string bad = "invalid parameters for `data.analysisToolPak`: ";
  struct Case {
    std::string_view params;
    // Owns its text because some messages are built by concatenation; a view of such a temporary
    // would dangle once the array is initialized.
    std::string message;
  };
  // Some rows fix the order of checks as well as the wording: A1:B3 contains the text "x", yet its
  // shape is refused first. An empty string for a range counts as a missing one.
  const Case cases[] = {
      {R"("tool":"tTestEqual","range1":"A1:A3","range2":"A1:A3","alpha":"5%")", bad + "alpha must be between 0 and 1"},
      {R"("tool":"fTest","range1":"A1:A3","range2":"A1:A3","alpha":1)", bad + "alpha must be between 0 and 1"},
      {R"("tool":"tTestEqual","range2":"A1:A3")", bad + "missing `range1` (the input range)"},
      {R"("tool":"tTestEqual","range1":"A1:A3","range2":"")", bad + "missing `range2` (the input range)"},
      {R"("tool":"tTestEqual","range1":"A1:B3","range2":"A1:A3")", "Input range must be a single row or column."},
      {R"("tool":"tTestEqual","range1":"A1:A3","range2":"B1:B3")", "Input range contains non-numeric data."},
      {R"("tool":"tTestEqual","range1":"A1","range2":"A1:A3")", "Each input range needs at least two numbers."},
      // The first range's faults come before the second is read.
      {R"("tool":"fTest","range1":"A1","range2":"nowhere")", "Each input range needs at least two numbers."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(refused("{" + std::string(c.params) + "}"), c.message);
  }
  // Labels name the samples; a one-row range reads along the row.
  values("A10", R"([["before",1,2,3],["after",2,2,5]])");
  ASSERT_TRUE(tool(R"({"tool":"tTestEqual","range1":"A10:D10","range2":"A11:D11","labels":true,"output":"F10"})")
                  .starts_with("{"));
  // Row 12 holds the names, followed by means and variances. Each label is taken from the first
  // cell of its row, leaving 1, 2, 3 (mean 2, variance 1) and 2, 2, 5 (mean 3, variance 3).
  EXPECT_EQ(shown("G12:H14"), "before|after;2|3;1|3");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
