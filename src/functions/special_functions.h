// Numeric kernels under the distributions: gamma, incomplete gamma and beta, error function, normal.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::special {

// Every kernel takes and returns doubles; a value outside the domain gives NaN, never an error.
// The algorithms, coefficients and iteration caps are fixed so that results are reproducible
// to the last bit across platforms: do not swap them for the C library's versions.

// ln |Γ(x)|; NaN for infinities, NaN and the poles 0, −1, −2, ...
double ln_gamma(double x);
// Γ(x); +∞ above 171.7, NaN at the poles.
double gamma(double x);
// ln B(a, b) = ln Γ(b) + ln Γ(a) − ln Γ(a + b), summed in that order.
double ln_beta(double a, double b);
// Regularised lower and upper incomplete gamma functions; NaN unless a > 0 finite and x ≥ 0.
double reg_gamma_p(double a, double x);
double reg_gamma_q(double a, double x);
// Regularised incomplete beta function I_x(a, b); NaN outside 0 ≤ x ≤ 1, a > 0, b > 0.
double reg_inc_beta(double x, double a, double b);
// The continued fraction behind reg_inc_beta (modified Lentz).
double beta_cf(double a, double b, double x);
double erf(double x);
double erfc(double x);
// Standard normal distribution function Φ(z).
double norm_cdf(double z);
// Φ⁻¹(p) for 0 < p < 1, else NaN.
double norm_inv(double p);

// The chi-squared upper tail Q(df/2, y) for a whole number of degrees of freedom from 1 to
// `max_tail_df`, with its slope −dQ/dy, summed in extended precision from the finite closed
// form (a sum of Poisson terms, and erfc(√y) for an odd df). Its last digits are sound where
// reg_gamma_q's are off by a few units, so an inverse can be polished on it. NaN outside.
struct ChiTail {
  long double q;
  long double slope;
};
constexpr double max_tail_df = 1000;
ChiTail chi_tail(double df, long double y);

// A root of f(x) = target for a monotone f, by widening the bracket up to `max` (at most 200
// times, 16-fold each) and then bisecting (at most 300 times; geometrically while the bracket
// spans more than a factor of 2 above 0, so that far tails resolve). NaN when no sign change
// can be bracketed.
template <class F>
double invert(F&& f, double target, double lo, double hi, double max) {
  auto g = [&](double x) { return f(x) - target; };
  const double g_lo0 = g(lo);
  double g_hi = g(hi);
  if (hi < max && g_lo0 * g_hi > 0) {
    for (int i = 0; i < 200; ++i) {
      lo = hi;
      hi = std::min(16 * hi, max);
      g_hi = g(hi);
      if (!(hi < max) || g_lo0 * g_hi <= 0) break;
    }
  }
  const double g_lo = g(lo);
  if (g_lo == 0) return lo;
  if (g_hi == 0) return hi;
  if (std::isnan(g_lo) || std::isnan(g_hi) || g_lo * g_hi > 0) return std::numeric_limits<double>::quiet_NaN();
  const bool lo_negative = g_lo < 0;
  for (int i = 0; i < 300; ++i) {
    const double mid = lo > 0 && hi > 2 * lo ? std::sqrt(lo) * std::sqrt(hi) : (lo + hi) * 0.5;
    if (mid <= lo || mid >= hi) return mid;
    const double g_mid = g(mid);
    if (g_mid == 0) return mid;
    if ((g_mid < 0) == lo_negative) {
      lo = mid;
    } else {
      hi = mid;
    }
    if (std::fabs(hi - lo) <= 1e-15 * std::max(std::fabs(mid), 1e-300)) break;
  }
  return (lo + hi) * 0.5;
}

}  // namespace quorvane::special
