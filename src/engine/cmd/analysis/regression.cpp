// Regression: a least-squares fit of one Y column on up to sixteen X columns, reported as the
// regression statistics, the analysis of variance, the coefficient table and, on request, the
// residuals and the normal-probability table.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/num.h"
#include "engine/cmd/analysis/fn_host.h"
#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/analysis/sorting.h"
#include "engine/cmd/analysis/tools.h"
#include "engine/typed/params.h"
#include "functions/stat_regression.h"

namespace quorvane::cmd::analysis {
namespace {

// Turns two input ranges into a finished report grid without touching the workbook. regression()
// has read_data check the ranges and copy them into RegressionData, gets a fit from stat::regress,
// and passes that fit to summary_rows, coefficient_rows and residual_rows, which write into one
// Grid at increasing rows. The three writers share no state beyond the grid and their arguments,
// but their row numbers must agree: the residual block starts at a row computed from the number of
// X columns. Refusals come back as errors before the grid is created.
constexpr std::size_t x_column_limit = 16;
// X cells (at most input_cell_limit) times columns bounds the fit's work: no input is refused for it.
static_assert(static_cast<double>(input_cell_limit) * x_column_limit <= stat::max_regression_work);

// The index links the parts: x_names[i] names the i-th run of y.size() numbers in x_cells. With 5
// observations, the second column occupies x_cells[5] to x_cells[9].
struct RegressionData {
  std::string y_name;
  std::vector<double> y;
  std::vector<std::string> x_names;
  std::vector<double> x_cells;  // column by column, as many numbers per column as y has

  // The shape is taken from y and x_names, so x_cells must already hold y.size() times
  // x_names.size() numbers. Call it only once read_data has filled all three.
  stat::Observations x() const { return stat::Observations::by_variable(x_cells, y.size(), x_names.size()); }
};

Result<RegressionData, EngineError> read_data(const Session& s, const Params& p) {
  const bool labels = flag(p, "labels");
  auto y_range = input_range(s, p, "inputY");
  if (!y_range) return Err{std::move(y_range).error()};
  auto x_range = input_range(s, p, "inputX");
  if (!x_range) return Err{std::move(x_range).error()};
  const RangeRef& yr = y_range->second;
  const RangeRef& xr = x_range->second;
  if (yr.col_count() != 1) return Err{EngineError::message("Input Y range must be a single column.")};
  // Each Y value is paired with the X cells of the same row, so differing heights would leave
  // observations without a partner. Both ranges are later read with the same labels flag, which
  // keeps the pairing when a heading row is present.
  if (yr.row_count() != xr.row_count())
    return Err{EngineError::message("Input Y range and input X range must have the same number of rows.")};
  if (xr.col_count() > x_column_limit)
    return Err{EngineError::message("Input X range must have " + std::to_string(x_column_limit) + " columns or fewer.")};

  // The name callback ignores its index because the check above leaves just one Y column.
  auto ys = variables(s, y_range->first, yr, false, labels, [](std::size_t) { return std::string("Y"); });
  if (!ys) return Err{std::move(ys).error()};
  auto xs = variables(s, x_range->first, xr, false, labels,
                      [](std::size_t i) { return "X Variable " + std::to_string(i + 1); });
  if (!xs) return Err{std::move(xs).error()};
  // Must come before the front() calls below, which are undefined on an empty vector.
  if (ys->empty()) return Err{p.bad("empty input Y range")};

  RegressionData d;
  d.y_name = ys->front().label;
  auto y = numbers(ys->front().values, false);
  if (!y) return Err{std::move(y).error()};
  d.y = std::move(*y);
  // Reserves the whole matrix at once, so that appending column after column does not reallocate.
  d.x_cells.reserve(d.y.size() * xs->size());
  // Names and cells are appended in the same pass, which keeps both in range order.
  // coefficient_rows depends on it when it pairs x_names[i - 1] with the coefficient m[i - 1].
  for (Var& v : *xs) {
    auto col = numbers(v.values, false);
    if (!col) return Err{std::move(col).error()};
    d.x_names.push_back(std::move(v.label));
    d.x_cells.insert(d.x_cells.end(), col->begin(), col->end());
  }
  return d;
}

Value div0() { return Value::error(CellError::Div0); }

std::string level_text(double c) { return fixed_text(c, 1); }

// confidence is a percentage, not a fraction: 95 stands for 95%, and coefficient_rows divides it
// by 100.
struct FitOptions {
  bool constant_zero = false;
  double confidence = 95;
  bool residuals = false;
  bool standardized = false;
  bool probability = false;
};

// The fit's regression and residual sums of squares and R² are LINEST's; so are its residual
// degrees of freedom, as the fit keeps every column.
void summary_rows(Grid& g, const stat::Fit& f, std::size_t n, const FitOptions& o) {
  const double df_reg = static_cast<double>(f.m.size()), df_res = f.df;
  // A fitted intercept uses up one degree of freedom. With 10 observations and 2 X columns the
  // rows read 2, 7 and 9; with the constant held at zero they read 2, 8 and 10.
  const double df_total = static_cast<double>(n) - (o.constant_zero ? 0 : 1);
  const double sst = f.sstotal;
  const double r2 = f.r2;
  const double mse = f.ssresid / df_res;
  g.txt(0, 0, "SUMMARY OUTPUT");
  g.txt(2, 0, "Regression Statistics");
  g.txt(3, 0, "Multiple R");
  g.put(3, 1, number_or(std::sqrt(r2), CellError::Div0));
  g.txt(4, 0, "R Square");
  g.put(4, 1, number_or(r2, CellError::Div0));
  g.txt(5, 0, "Adjusted R Square");
  // Compares the residual variance with the total variance, each per degree of freedom. If Y gives
  // a total sum of squares of 0, the inner division has no finite result, hence the #DIV/0! passed
  // along.
  g.put(5, 1, number_or(1 - mse / (sst / df_total), CellError::Div0));
  g.txt(6, 0, "Standard Error");
  g.put(6, 1, number_or(std::sqrt(mse), CellError::Div0));
  g.txt(7, 0, "Observations");
  g.num(7, 1, static_cast<double>(n));

  g.txt(9, 0, "ANOVA");
  const std::string_view heads[] = {"df", "SS", "MS", "F", "Significance F"};
  g.labels(10, 1, heads);
  const double ms_reg = f.ssreg / df_reg;
  const double fstat = ms_reg / mse;
  g.txt(11, 0, "Regression");
  g.num(11, 1, df_reg);
  g.num(11, 2, f.ssreg);
  g.num(11, 3, ms_reg);
  // A residual mean square of 0 makes the ratio infinite, or NaN if the regression's is 0 as well.
  // Both cells then show #DIV/0!, and the distribution function is not called with such a value.
  if (std::isfinite(fstat)) {
    g.num(11, 4, fstat);
    g.put(11, 5, callf(Fn::FDistRT, {fstat, df_reg, df_res}));
  } else {
    g.put(11, 4, div0());
    g.put(11, 5, div0());
  }
  g.txt(12, 0, "Residual");
  g.num(12, 1, df_res);
  g.num(12, 2, f.ssresid);
  g.num(12, 3, mse);
  g.txt(13, 0, "Total");
  g.num(13, 1, df_total);
  g.num(13, 2, sst);
}

void coefficient_rows(Grid& g, const stat::Fit& f, const RegressionData& d, const FitOptions& o) {
  const std::string c = level_text(o.confidence);
  const std::string lower = "Lower " + c + "%", upper = "Upper " + c + "%";
  const std::string_view heads[] = {"Coefficients", "Standard Error", "t Stat", "P-value",
                                    "Lower 95%",    "Upper 95%",      lower,    upper};
  g.labels(15, 1, heads);
  // The fixed 95% columns always use this two-tailed critical value, whatever level the caller
  // chose.
  const double t95 = number_of(callf(Fn::TInv2T, {0.05, f.df}));
  // The level becomes the probability left in both tails: 90 gives 1 - 90 / 100 = 0.1. At 95 the
  // last two columns repeat the fixed pair, up to rounding.
  const double tc = number_of(callf(Fn::TInv2T, {1 - o.confidence / 100, f.df}));
  // The intercept first, then the columns in order.
  for (std::size_t i = 0; i <= f.m.size(); ++i) {
    const auto row = static_cast<std::uint32_t>(16 + i);
    g.txt(row, 0, i == 0 ? std::string("Intercept") : d.x_names[i - 1]);
    const double b = i == 0 ? f.b : f.m[i - 1];
    // A constant forced to zero was not estimated, so it has no error, test or interval. The row
    // stays, with 0 and #N/A, so that the X rows keep their places.
    if (i == 0 && o.constant_zero) {
      g.num(row, 1, 0);
      for (std::uint32_t col = 2; col <= 8; ++col) g.put(row, col, Value::error(CellError::NA));
      continue;
    }
    const double se = i == 0 ? f.se_b : f.se[i - 1];
    const double t = b / se;
    g.num(row, 1, b);
    g.put(row, 2, number_or(se, CellError::Div0));
    // A standard error of 0 gives an infinite or NaN t, which is reported as #DIV/0! along with
    // its P-value.
    if (std::isfinite(t)) {
      g.num(row, 3, t);
      // The two-tailed distribution takes no negative argument, so the sign of t is dropped.
      g.put(row, 4, callf(Fn::TDist2T, {std::abs(t), f.df}));
    } else {
      g.put(row, 3, div0());
      g.put(row, 4, div0());
    }
    // With 10 degrees of freedom t95 is about 2.228, so a coefficient of 2 with standard error 0.5
    // runs from about 0.886 to 3.114.
    g.num(row, 5, b - t95 * se);
    g.num(row, 6, b + t95 * se);
    g.num(row, 7, b - tc * se);
    g.num(row, 8, b + tc * se);
  }
}

void residual_rows(Grid& g, const stat::Fit& f, const RegressionData& d, const FitOptions& o, std::uint32_t r0) {
  const std::size_t n = d.y.size();
  const stat::Observations x = d.x();
  // Asking for standardized residuals alone also brings the predicted values and plain residuals,
  // as the fourth column is derived from them.
  if (o.residuals || o.standardized) {
    g.txt(r0, 0, "RESIDUAL OUTPUT");
    g.txt(r0 + 2, 0, "Observation");
    g.txt(r0 + 2, 1, "Predicted " + d.y_name);
    g.txt(r0 + 2, 2, "Residuals");
    if (o.standardized) g.txt(r0 + 2, 3, "Standard Residuals");
    // Always n - 1, whatever the model's degrees of freedom.
    const double spread = f.ssresid / (static_cast<double>(n) - 1);
    const double scale = std::sqrt(spread);
    for (std::size_t i = 0; i < n; ++i) {
      const auto row = static_cast<std::uint32_t>(r0 + 3 + i);
      const double fitted = f.predict(x, i);
      const double e = d.y[i] - fitted;
      g.num(row, 0, static_cast<double>(i + 1));
      g.num(row, 1, fitted);
      g.num(row, 2, e);
      if (!o.standardized) continue;
      // A spread of 0 would divide by zero, so such rows show #DIV/0! instead of a quotient.
      if (!std::isfinite(scale) || spread == 0 || !std::isfinite(e)) g.put(row, 3, div0());
      else g.num(row, 3, e / scale);
    }
  }
  if (o.probability) {
    // Keeps one empty column after the residual table: it ends at column 3 with standardized
    // residuals and at column 2 without. With no such table, this one starts at column 0.
    const std::uint32_t p0 = o.standardized ? 5 : o.residuals ? 4 : 0;
    g.txt(r0, p0, "PROBABILITY OUTPUT");
    g.txt(r0 + 2, p0, "Percentile");
    g.txt(r0 + 2, p0 + 1, d.y_name);
    // Sorts a copy, since the data is read-only here and its order ties each Y to its X row.
    std::vector<double> sorted = d.y;
    sort_total(sorted);
    for (std::size_t i = 0; i < n; ++i) {
      const auto row = static_cast<std::uint32_t>(r0 + 3 + i);
      // Each sorted value gets the middle of its equal share of 100: four observations give 12.5,
      // 37.5, 62.5 and 87.5.
      g.num(row, p0, 100 * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
      g.num(row, p0 + 1, sorted[i]);
    }
  }
}

}  // namespace

Result<Grid, EngineError> regression(const Session& s, const Params& p) {
  auto data = read_data(s, p);
  if (!data) return Err{std::move(data).error()};
  const RegressionData& d = *data;
  FitOptions o;
  o.constant_zero = flag(p, "constantZero");
  const std::size_t n = d.y.size(), k = d.x_names.size();
  // Leaves at least one residual degree of freedom, which the mean square divides by. Two X
  // columns need 4 observations with an intercept and 3 without.
  if (!(o.constant_zero ? n > k : n > k + 1))
    return Err{EngineError::message("Too few observations for this many X variables.")};
  const auto fit = stat::regress(d.y, d.x(), o.constant_zero ? stat::Constant::Zero : stat::Constant::Fitted);
  // LINEST gives a collinear column the coefficient 0; the report refuses it instead, as its
  // degrees of freedom count every column. The library refuses a fit here only over a number
  // that is not finite, which no cell holds (the work stays within its bound, above).
  if (!fit || fit->kept < k)
    return Err{EngineError::message("The X variables are collinear; the regression can't be computed.")};
  // Read after the fit, so collinear columns are reported ahead of a bad confidence level.
  auto level = confidence_percent(p);
  if (!level) return Err{std::move(level).error()};
  o.confidence = level->value_or(95);
  o.residuals = flag(p, "residuals");
  o.standardized = flag(p, "standardizedResiduals");
  o.probability = flag(p, "normalProbability");

  Grid g;
  summary_rows(g, *fit, n, o);
  coefficient_rows(g, *fit, d, o);
  // The last coefficient sits at row 16 + k, so starting at k + 20 leaves three empty rows between
  // the tables.
  residual_rows(g, *fit, d, o, static_cast<std::uint32_t>(k + 20));
  return g;
}

}  // namespace quorvane::cmd::analysis
