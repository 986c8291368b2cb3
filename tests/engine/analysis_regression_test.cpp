// Regression: the report's layout and error cells, the checks in their order, the optional tables,
// and the fit against the certified values of the NIST StRD least-squares sets.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "calc/evaluate.h"
#include "functions/regression_nist.h"

namespace quorvane {
namespace QV_UNITY_ID {

using analysis_testing::AnalysisFixture;

class Regression : public AnalysisFixture {};

TEST_F(Regression, AnExactFitShowsItsErrorCells) {
  values("A1", "[[1,2],[2,4],[3,6]]");
  EXPECT_EQ(tool(R"({"tool":"regression","inputY":"B1:B3","inputX":"A1:A3","output":"D1"})"),
            R"({"cols":9,"range":"D1:L18","rows":18,"sheet":"Sheet1","tool":"regression"})");
  EXPECT_EQ(shown("D1:D8"), "SUMMARY OUTPUT;;Regression Statistics;Multiple R;R Square;Adjusted R Square;Standard Error;Observations");
  EXPECT_EQ(shown("E4:E8"), "1;1;1;0;3");
  EXPECT_EQ(shown("D10:I14"), "ANOVA|||||;|df|SS|MS|F|Significance F;Regression|1|8|8|#DIV/0!|#DIV/0!;Residual|1|0|0||;"
                              "Total|2|8|||");
  EXPECT_EQ(shown("D16:L18"),
            "|Coefficients|Standard Error|t Stat|P-value|Lower 95%|Upper 95%|Lower 95.0%|Upper 95.0%;"
            "Intercept|0|0|#DIV/0!|#DIV/0!|0|0|0|0;X Variable 1|2|0|#DIV/0!|#DIV/0!|2|2|2|2");
}

TEST_F(Regression, ChecksInOrder) {
  values("A1", "[[1,1,5],[1,2,6],[1,3,8]]");
  const std::string collinear = "The X variables are collinear; the regression can't be computed.";
  struct Case {
    std::string_view params;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"inputX":"A1:A3"})", "invalid parameters for `data.analysisToolPak`: missing `inputY` (the input range)"},
      {R"({"y":"C1:C3"})", "invalid parameters for `data.analysisToolPak`: missing `inputX` (the input range)"},
      {R"({"inputY":"B1:C3","inputX":"A1:A3"})", "Input Y range must be a single column."},
      {R"({"inputY":"C1:C2","inputX":"A1:A3"})", "Input Y range and input X range must have the same number of rows."},
      {R"({"inputY":"C1:C3","inputX":"D1:T3"})", "Input X range must have 16 columns or fewer."},
      {R"({"inputY":"C1:C4","inputX":"B1:B4"})", "Input range contains non-numeric data."},
      {R"({"inputY":"C1:C3","inputX":"A1:B3"})", "Too few observations for this many X variables."},
      // A constant column is all zeros once centred; the tolerance's floor still refuses it.
      {R"({"inputY":"C1:C3","inputX":"A1:A3"})", collinear},
      {R"({"inputY":"C1:C3","inputX":"B1:B3","confidence":100})",
       "invalid parameters for `data.analysisToolPak`: the confidence level must be between 0 and 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    std::string params(c.params);
    params.insert(1, R"("tool":"regression","output":"F1",)");
    EXPECT_EQ(refused(params), c.message);
  }
  // Sixteen X columns are allowed (and then too few observations).
  EXPECT_EQ(refused(R"({"tool":"regression","inputY":"C1:C3","inputX":"D1:S3","output":"F1"})"),
            "Input range contains non-numeric data.");
  // Two identical columns.
  values("E1", "[[1,1],[2,2],[4,4],[3,3]]");
  values("G1", "[[2],[3],[9],[4]]");
  EXPECT_EQ(refused(R"({"tool":"regression","inputY":"G1:G4","inputX":"E1:F4","output":"I1"})"), collinear);
}

TEST_F(Regression, ThroughTheOrigin) {
  values("A1", "[[1,2],[2,4.5],[3,5.5]]");
  EXPECT_EQ(refused(R"({"tool":"regression","inputY":"B1:B2","inputX":"A1:A2","output":"D1"})"),
            "Too few observations for this many X variables.");
  ASSERT_TRUE(tool(R"({"tool":"regression","inputY":"B1:B2","inputX":"A1:A2","output":"D1","constantZero":true})")
                  .starts_with("{"));
  ASSERT_TRUE(tool(R"({"tool":"regression","inputY":"B1:B3","inputX":"A1:A3","output":"D30","constantZero":1})")
                  .starts_with("{"));
  // b = Σxy / Σx² = 27.5 / 14; R² over the uncentred total; df_total = n.
  const double b = 27.5 / 14;
  EXPECT_DOUBLE_EQ(number("E47"), b);
  EXPECT_EQ(shown("D46:L46"), "Intercept|0|#N/A|#N/A|#N/A|#N/A|#N/A|#N/A|#N/A");
  const double sse = std::pow(2 - b, 2) + std::pow(4.5 - 2 * b, 2) + std::pow(5.5 - 3 * b, 2);
  EXPECT_NEAR(number("E34"), 1 - sse / (4 + 20.25 + 30.25), 1e-15);
  EXPECT_EQ(shown("E41:E43"), "1;2;3");
}

TEST_F(Regression, ConfidenceLevelAndOptionalTables) {
  values("A1", R"([["x","y"],[1,1],[2,3],[3,2],[4,5]])");
  ASSERT_TRUE(tool(R"({"tool":"regression","inputY":"B1:B5","inputX":"A1:A5","labels":true,"output":"D1","confidence":0.9,)"
                   R"("residuals":true})").starts_with("{"));
  EXPECT_EQ(shown("K16:L16"), "Lower 90.0%|Upper 90.0%");
  EXPECT_EQ(shown("D18"), "x");
  // R0 = k + 20: three empty rows after the last coefficient row.
  EXPECT_EQ(shown("D22:G25"), "RESIDUAL OUTPUT|||;|||;Observation|Predicted y|Residuals|;1|1.1|-0.1|");
  struct Case {
    std::string_view flags;
    std::string_view cell;  // where "PROBABILITY OUTPUT" lands, the report starting at A30
  };
  const Case cases[] = {
      {R"("normalProbability":true)", "A51"},
      {R"("normalProbability":true,"residuals":true)", "E51"},
      {R"("normalProbability":true,"standardizedResiduals":true)", "F51"},
  };
  std::uint32_t top = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const std::string out = "A" + std::to_string(top);
    ASSERT_TRUE(tool(std::string(R"({"tool":"regression","inputY":"B1:B5","inputX":"A1:A5","labels":true,"output":")") +
                     out + "\"," + std::string(c.flags) + "}")
                    .starts_with("{"));
    const CellRef at = *CellRef::parse(c.cell);
    const CellRef cell{at.row + (top - 30), at.col};
    EXPECT_EQ(active().value(cell.row, cell.col).display(), "PROBABILITY OUTPUT");
    // Percentiles and the sorted y below.
    EXPECT_EQ(active().value(cell.row + 2, cell.col + 1).display(), "y");
    EXPECT_EQ(active().value(cell.row + 3, cell.col).display(), "12.5");
    EXPECT_EQ(active().value(cell.row + 4, cell.col + 1).display(), "2");
    top += 40;
  }
  // Standardized residuals divide by the spread with n - 1, whatever the model's degrees of freedom.
  const double sse = number("C122");
  EXPECT_EQ(shown("D133:D134"), "Standard Residuals;" + Value::number((1 - 1.1) / std::sqrt(sse / 3)).display());
}

TEST_F(Regression, ProbabilitiesAgreeWithTheWorksheetFunctions) {
  values("A1", "[[1,2,1],[2,3,3],[3,1,2],[4,5,5],[5,4,4],[6,6,7]]");
  ASSERT_TRUE(tool(R"({"tool":"regression","inputY":"C1:C6","inputX":"A1:B6","output":"E1"})").starts_with("{"));
  auto eval = [&](const std::string& formula) { return calc::evaluate(wb(), 0, 0, 0, formula).as_number(); };
  const double f = number("I12"), df_reg = number("F12"), df_res = number("F13");
  char sig[96];
  std::snprintf(sig, sizeof sig, "F.DIST.RT(%.17g,%.17g,%.17g)", f, df_reg, df_res);
  EXPECT_EQ(number("J12"), eval(sig)) << "Significance F";
  for (std::uint32_t row = 16; row <= 18; ++row) {
    const double t = active().value(row, 7).as_number(), p = active().value(row, 8).as_number();
    char formula[96];
    std::snprintf(formula, sizeof formula, "T.DIST.2T(%.17g,%.17g)", std::abs(t), df_res);
    EXPECT_EQ(p, eval(formula));
  }
  // The fit is LINEST's, to the last bit: coefficients and their standard errors (LINEST lists
  // them from the last column down to the intercept), R², the standard error, F, the residual
  // degrees of freedom and both sums of squares.
  struct Same {
    std::string_view cell;
    int row, col;  // in LINEST's block of statistics
  };
  const Same same[] = {
      {"F19", 1, 1}, {"F18", 1, 2}, {"F17", 1, 3}, {"G19", 2, 1}, {"G18", 2, 2}, {"G17", 2, 3},
      {"F5", 3, 1},  {"F7", 3, 2},  {"I12", 4, 1}, {"F13", 4, 2}, {"G12", 5, 1}, {"G13", 5, 2},
  };
  for (const Same& c : same) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(number(c.cell), eval("INDEX(LINEST(C1:C6,A1:B6,TRUE,TRUE)," + std::to_string(c.row) + "," +
                                   std::to_string(c.col) + ")"));
  }
}

// The report of each NIST StRD set carries the certified values to as many digits as LINEST's.
TEST_F(Regression, CertifiedValuesOfTheNistSets) {
  for (const nist::Set& set : nist::sets) {
    SCOPED_TRACE(set.name);
    s.close_document(s.active);
    s.new_workbook();
    const nist::Certified c = nist::read_set(set.name);
    ASSERT_FALSE(c.rows.empty());
    std::string rows = "[";
    std::size_t k = 0;
    for (const auto& r : c.rows) {
      std::vector<double> cells = nist::predictors(set, r);
      k = cells.size();
      cells.insert(cells.begin(), r[0]);
      rows += rows.size() > 1 ? ",[" : "[";
      for (std::size_t i = 0; i < cells.size(); ++i) {
        char num[32];
        std::snprintf(num, sizeof num, "%.17g", cells[i]);
        rows += (i ? "," : "") + std::string(num);
      }
      rows += "]";
    }
    rows += "]";
    values("A1", rows);
    const std::size_t n = c.rows.size();
    const std::string last_col = RangeRef(0, static_cast<std::uint32_t>(k), 0, static_cast<std::uint32_t>(k)).a1();
    const std::string x_range = "B1:" + last_col.substr(0, last_col.size() - 1) + std::to_string(n);
    ASSERT_TRUE(tool(R"({"tool":"regression","inputY":"A1:A)" + std::to_string(n) + R"(","inputX":")" + x_range +
                     R"(","output":"Z1","constantZero":)" + (set.through_origin ? "true" : "false") + "}")
                    .starts_with("{"));
    const std::uint32_t z = 25;  // column Z
    auto at = [&](std::uint32_t row, std::uint32_t col) {
      const Value v = active().value(row, z + col);
      return v.is_number() ? v.as_number() : std::nan("");
    };
    nist::Estimates e;
    // The certified lists start at B0 for models with an intercept and at B1 without.
    for (std::uint32_t row = set.through_origin ? 17 : 16; row <= 16 + k; ++row) {
      e.estimates.push_back(at(row, 1));
      e.deviations.push_back(at(row, 2));
    }
    e.residual_sd = at(6, 1);
    e.r_squared = at(4, 1);
    e.ss_reg = at(11, 2);
    e.ss_res = at(12, 2);
    e.f = at(11, 4);
    EXPECT_GE(nist::least_digits(c, e), set.least);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
