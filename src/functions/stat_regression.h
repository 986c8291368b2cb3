// The least-squares fit behind LINEST, LOGEST, TREND and GROWTH, which the Regression tool of
// the analysis command shares, so that its report and the worksheet functions agree.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "core/result.h"
#include "core/value.h"

namespace quorvane::stat {

// The largest fit `regress` takes: observations × variables² (the reflections' steps).
inline constexpr double max_regression_work = 2e9;

// n observations of k variables read in place from one list of numbers: variable j of
// observation i is values[i * obs_step + j * var_step].
struct Observations {
  std::span<const double> values;
  std::size_t n = 0;
  std::size_t k = 0;
  std::size_t obs_step = 0;
  std::size_t var_step = 0;

  // Each observation's k values side by side (a row of a range per observation).
  static Observations by_observation(std::span<const double> values, std::size_t n, std::size_t k) {
    return {values, n, k, k, 1};
  }
  // Each variable's n values side by side (a column of a range per variable).
  static Observations by_variable(std::span<const double> values, std::size_t n, std::size_t k) {
    return {values, n, k, 1, n};
  }
  double at(std::size_t i, std::size_t j) const { return values[i * obs_step + j * var_step]; }
};

enum class Constant { Fitted, Zero };

struct Fit {
  static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> m;   // coefficients in the order of the variables; 0 for a collinear one
  std::vector<double> se;  // their standard errors; 0 for a collinear one
  double b = 0;            // the intercept; 0 without a constant
  double se_b = nan;       // its standard error; NaN without a constant
  std::size_t kept = 0;    // variables that are not collinear with the ones before them
  double df = 0;           // residual degrees of freedom: n − kept, less one more with a constant
  double ssreg = 0;        // regression sum of squares: sstotal − ssresid
  double ssresid = 0;      // residual sum of squares
  double sstotal = 0;      // Σ(y − ȳ)² with a constant, Σy² without
  double r2 = nan;         // NaN where the fit cannot determine it (sstotal 0)
  double sey = nan;        // standard error of y; NaN without residual degrees of freedom
  double f = nan;          // F statistic; NaN without variables, degrees of freedom or spread

  // The fitted value b + Σ m_j·x_j at observation i of x (which has as many variables as the fit).
  double predict(const Observations& x, std::size_t i) const;
};

// The least-squares fit of ys on x, with the intercept fitted or forced to 0. A variable whose
// part not explained by the variables before it is negligible is collinear: coefficient and
// standard error 0, not counted in `kept` or `df`. #VALUE! without observations or when x's
// count differs from ys's, #NUM! for a fit beyond max_regression_work or a number that is not
// finite.
Result<Fit, CellError> regress(std::span<const double> ys, const Observations& x, Constant constant);

}  // namespace quorvane::stat
