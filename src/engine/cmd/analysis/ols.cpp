// Least squares on the centred normal equations.
#include "engine/cmd/analysis/ols.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/cmd/analysis/fn_host.h"

namespace quorvane::cmd::analysis {
namespace {

using Matrix = std::vector<std::vector<double>>;

Matrix identity(std::size_t k) {
  Matrix m(k, std::vector<double>(k, 0.0));
  for (std::size_t i = 0; i < k; ++i) m[i][i] = 1;
  return m;
}

// A⁻¹ by elimination beside the identity; none when a pivot is NaN or within the tolerance.
std::optional<Matrix> invert(Matrix a) {
  const std::size_t k = a.size();
  double largest = 0;
  for (const auto& row : a)
    for (double v : row)
      if (!std::isnan(v)) largest = std::max(largest, std::abs(v));
  // Relative to the matrix's size; a zero matrix falls back to the smallest normal double, so its
  // zero pivot is still refused.
  const double tol = 1e-12 * std::max(largest, std::numeric_limits<double>::min());
  // Every row operation on `a` is repeated on `inv`, so once `a` has become the identity, `inv`
  // holds the inverse.
  Matrix inv = identity(k);
  for (std::size_t c = 0; c < k; ++c) {
    std::size_t pivot = c;
    // Taking the largest entry left in the column as pivot keeps the factors small and limits
    // rounding error.
    for (std::size_t r = c + 1; r < k; ++r)
      if (std::abs(a[r][c]) >= std::abs(a[pivot][c])) pivot = r;  // the later row on a tie
    const double p = a[pivot][c];
    // Collinear columns end here. With centred sums {2, 4} and {4, 8}, the first step reduces the
    // other row to {0, 0}, and the second pivot is 0.
    if (std::isnan(p) || std::abs(p) <= tol) return std::nullopt;
    std::swap(a[pivot], a[c]);
    std::swap(inv[pivot], inv[c]);
    for (std::size_t j = 0; j < k; ++j) {
      a[c][j] /= p;
      inv[c][j] /= p;
    }
    for (std::size_t r = 0; r < k; ++r) {
      if (r == c) continue;
      // Copied first, because the loop below overwrites a[r][c]. Rows above the pivot are cleared
      // as well as those below, so no back substitution is needed.
      const double f = a[r][c];
      if (f == 0) continue;
      for (std::size_t j = 0; j < k; ++j) {
        a[r][j] -= f * a[c][j];
        inv[r][j] -= f * inv[c][j];
      }
    }
  }
  return inv;
}

}  // namespace

std::optional<Fit> ols(std::span<const double> y, std::span<const std::vector<double>> x, bool constant_zero) {
  const std::size_t n = y.size(), k = x.size();
  // Through the origin both means stay 0, so the same sums below serve the centred and the
  // uncentred fit.
  const double y_bar = constant_zero ? 0.0 : mean(y);
  std::vector<double> x_bar(k, 0.0);
  if (!constant_zero)
    for (std::size_t j = 0; j < k; ++j) x_bar[j] = mean(x[j]);

  // `a` holds the cross products of the x columns and `c` those of each column with y; the slopes
  // solve a · slopes = c.
  Matrix a(k, std::vector<double>(k, 0.0));
  std::vector<double> c(k, 0.0);
  for (std::size_t j = 0; j < k; ++j) {
    for (std::size_t l = 0; l < k; ++l) {
      double s = 0;
      for (std::size_t i = 0; i < n; ++i) s += (x[j][i] - x_bar[j]) * (x[l][i] - x_bar[l]);
      a[j][l] = s;
    }
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += (y[i] - y_bar) * (x[j][i] - x_bar[j]);
    c[j] = s;
  }
  const auto inv = invert(a);
  if (!inv) return std::nullopt;

  Fit f;
  f.coefficients.assign(k + 1, 0.0);
  for (std::size_t j = 0; j < k; ++j) {
    double s = 0;
    for (std::size_t l = 0; l < k; ++l) s += (*inv)[j][l] * c[l];
    f.coefficients[j + 1] = s;
  }
  if (!constant_zero) {
    // Centring removed the intercept from the system, so it is recovered from the means. For x =
    // 1, 2, 3 and y = 3, 5, 7 the slope is 4 / 2 = 2 and the intercept 5 - 2 · 2 = 1.
    double s = y_bar;
    for (std::size_t j = 0; j < k; ++j) s -= f.coefficients[j + 1] * x_bar[j];
    f.coefficients[0] = s;
  }

  f.fitted.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    double v = f.coefficients[0];
    for (std::size_t j = 0; j < k; ++j) v += f.coefficients[j + 1] * x[j][i];
    f.fitted[i] = v;
    f.sse += (y[i] - v) * (y[i] - v);
    f.ssr += (v - y_bar) * (v - y_bar);
  }
  const double dn = static_cast<double>(n), dk = static_cast<double>(k);
  f.df_reg = dk;
  // The intercept costs one more degree of freedom: ten observations on two columns leave 7, or 8
  // through the origin.
  f.df_res = constant_zero ? dn - dk : dn - dk - 1;
  f.df_total = constant_zero ? dn : dn - 1;

  // df_res is the divisor, so usable standard errors need more observations than fitted
  // coefficients.
  const double mse = f.sse / f.df_res;
  f.std_errors.assign(k + 1, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t j = 0; j < k; ++j) f.std_errors[j + 1] = std::sqrt((*inv)[j][j] * mse);
  if (!constant_zero) {
    // q carries the uncertainty of the slopes back to x = 0. For x = 1, 2, 3 the inverse is 1/2
    // and the mean 2, so q = 2 and mse is scaled by 1/3 + 2.
    double q = 0;
    for (std::size_t j = 0; j < k; ++j)
      for (std::size_t l = 0; l < k; ++l) q += x_bar[j] * (*inv)[j][l] * x_bar[l];
    f.std_errors[0] = std::sqrt((1 / dn + q) * mse);
  }
  return f;
}

}  // namespace quorvane::cmd::analysis
