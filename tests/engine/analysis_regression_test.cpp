// Regression: the report's layout and error cells, the checks in their order, the optional tables,
// and the fit against the certified values of the NIST StRD least-squares sets.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "calc/evaluate.h"
#include "engine/cmd/analysis/ols.h"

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
  // The coefficients agree with LINEST's.
  EXPECT_NEAR(number("F19"), eval("INDEX(LINEST(C1:C6,A1:B6),1,1)"), 1e-12);
  EXPECT_NEAR(number("F18"), eval("INDEX(LINEST(C1:C6,A1:B6),1,2)"), 1e-12);
}

// NIST's certified estimates, standard deviations, residual deviation and ANOVA table.
struct Certified {
  std::vector<double> estimates, deviations;
  double residual_sd = 0, r_squared = 0;
  double ss_reg = 0, ss_res = 0, f = 0;
  std::vector<std::vector<double>> rows;  // y, then the predictors
};

Certified read_set(const std::string& name) {
  const auto path = std::filesystem::path(QV_SOURCE_DIR) / "tests/functions/data/nist-strd" / (name + ".dat");
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  Certified c;
  std::size_t first = 0, last = 0;
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string w;
    words >> w;
    if (w.size() >= 2 && w[0] == 'B' && std::isdigit(static_cast<unsigned char>(w[1]))) {
      double e = 0, d = 0;
      words >> e >> d;
      c.estimates.push_back(e);
      c.deviations.push_back(d);
    } else if (w == "Standard" && line.find("Deviation") != std::string::npos) {
      std::istringstream rest(line.substr(line.find("Deviation") + 9));
      double sd = 0;
      if (rest >> sd) c.residual_sd = sd;
    } else if (w == "R-Squared") {
      words >> c.r_squared;
    } else if (w == "Regression") {
      double df = 0, ms = 0;
      words >> df >> c.ss_reg >> ms >> c.f;
    } else if (w == "Residual" && line.find("Standard") == std::string::npos) {
      double df = 0;
      words >> df >> c.ss_res;
    } else if (w == "Data" && line.find("(lines") != std::string::npos) {
      std::sscanf(line.c_str() + line.find("(lines"), "(lines %zu to %zu)", &first, &last);
    }
  }
  for (std::size_t i = first; i <= last && i <= lines.size(); ++i) {
    std::istringstream words(lines[i - 1]);
    std::vector<double> row;
    for (double x; words >> x;) row.push_back(x);
    if (!row.empty()) c.rows.push_back(row);
  }
  return c;
}

// Correct significant digits of x against the certified c.
double digits(double x, double c) {
  if (x == c) return 15;
  if (c == 0) return std::min(15.0, -std::log10(std::fabs(x)));
  return std::min(15.0, -std::log10(std::fabs(x - c) / std::fabs(c)));
}

TEST_F(Regression, CertifiedValuesOfTheNistSets) {
  struct Set {
    std::string name;
    int degree;       // the polynomial sets: x, x², … built from one predictor; 0 takes the columns as they are
    bool through_origin;
    double least;     // digits every certified value keeps at least
  };
  // Measured: Norris 12.8, NoInt1 14.7, NoInt2 14.5, Pontius 11.3, Longley 11.4. The polynomial
  // sets of higher degree (Filip, Wampler) are beyond what the normal equations keep.
  const Set sets[] = {
      {"Norris", 0, false, 12}, {"NoInt1", 0, true, 14}, {"NoInt2", 0, true, 14}, {"Pontius", 2, false, 11},
      {"Longley", 0, false, 11},
  };
  for (const Set& set : sets) {
    SCOPED_TRACE(set.name);
    s.close_document(s.active);
    s.new_workbook();
    const Certified c = read_set(set.name);
    ASSERT_FALSE(c.rows.empty());
    std::string rows = "[";
    for (const auto& r : c.rows) {
      std::vector<double> cells = {r[0]};
      if (set.degree > 0)
        for (int d = 1; d <= set.degree; ++d) cells.push_back(std::pow(r[1], d));
      else
        cells.insert(cells.end(), r.begin() + 1, r.end());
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
    const std::size_t n = c.rows.size(), k = (set.degree > 0 ? set.degree : c.rows[0].size() - 1);
    const std::string last_col = RangeRef(0, static_cast<std::uint32_t>(k), 0, static_cast<std::uint32_t>(k)).a1();
    const std::string x_range = "B1:" + last_col.substr(0, last_col.size() - 1) + std::to_string(n);
    ASSERT_TRUE(tool(R"({"tool":"regression","inputY":"A1:A)" + std::to_string(n) + R"(","inputX":")" + x_range +
                     R"(","output":"Z1","constantZero":)" + (set.through_origin ? "true" : "false") + "}")
                    .starts_with("{"));
    const std::uint32_t z = 25;  // column Z
    auto check = [&](double got, double want, const char* what) {
      EXPECT_GE(digits(got, want), set.least) << what << " " << got << " against " << want;
    };
    // The certified lists start at B0 for models with an intercept and at B1 without.
    const std::size_t first = set.through_origin ? 1 : 0;
    for (std::size_t i = 0; i < c.estimates.size(); ++i) {
      const auto row = static_cast<std::uint32_t>(16 + first + i);
      check(active().value(row, z + 1).as_number(), c.estimates[i], "estimate");
      check(active().value(row, z + 2).as_number(), c.deviations[i], "deviation");
    }
    check(active().value(6, z + 1).as_number(), c.residual_sd, "residual deviation");
    check(active().value(4, z + 1).as_number(), c.r_squared, "R²");
    check(active().value(11, z + 2).as_number(), c.ss_reg, "regression SS");
    check(active().value(12, z + 2).as_number(), c.ss_res, "residual SS");
    check(active().value(11, z + 4).as_number(), c.f, "F");
  }
}

TEST_F(Regression, LeastSquaresOnItsOwn) {
  namespace an = cmd::analysis;
  // Centred normal equations of y = 1 + 2 x1 - x2, exactly.
  const std::vector<double> y = {2, 2, 6, 5, 9};
  const std::vector<std::vector<double>> x = {{1, 2, 3, 4, 5}, {1, 3, 1, 4, 2}};
  const auto fit = an::ols(y, x, false);
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->coefficients[0], 1, 1e-12);
  EXPECT_NEAR(fit->coefficients[1], 2, 1e-12);
  EXPECT_NEAR(fit->coefficients[2], -1, 1e-12);
  EXPECT_NEAR(fit->sse, 0, 1e-20);
  EXPECT_EQ(fit->df_res, 2);
  // A column that is another times two is collinear; so is a NaN in the data.
  EXPECT_FALSE(an::ols(y, std::vector<std::vector<double>>{{1, 2, 3, 4, 5}, {2, 4, 6, 8, 10}}, false));
  EXPECT_FALSE(an::ols(y, std::vector<std::vector<double>>{{1, 2, std::nan(""), 4, 5}}, false));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
