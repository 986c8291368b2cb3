// Ordinary least squares for the Regression tool: the normal equations of the centred data,
// inverted by Gauss-Jordan elimination.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace quorvane::cmd::analysis {

struct Fit {
  std::vector<double> coefficients;  // intercept first, then one per x column
  std::vector<double> std_errors;    // same order; the intercept's NaN through the origin
  std::vector<double> fitted;        // one per observation, input order
  double sse = 0;                    // residual sum of squares
  double ssr = 0;                    // regression sum of squares (uncentred through the origin)
  double df_reg = 0;
  double df_res = 0;
  double df_total = 0;
};

// The fit of y on the columns of x (each as long as y), through the origin when `constant_zero`;
// none when the columns are collinear.
std::optional<Fit> ols(std::span<const double> y, std::span<const std::vector<double>> x, bool constant_zero);

}  // namespace quorvane::cmd::analysis
