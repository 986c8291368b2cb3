// The gamma function and the gamma, beta, exponential and Weibull distributions; FISHER and FISHERINV.
#include <algorithm>
#include <cmath>

#include "functions/math_args.h"
#include "functions/special_functions.h"
#include "functions/stat_specs.h"
#include "functions/util.h"

namespace quorvane::stat {
namespace {

using detail::number;
using Nums1 = std::array<double, 1>;

FnResult gamma_(const Nums1& v) { return number(special::gamma(v[0])); }

FnResult gammaln(const Nums1& v) {
  // The kernel also takes negative arguments; the worksheet function refuses them.
  if (v[0] <= 0) return Err{CellError::Num};
  return number(special::ln_gamma(v[0]));
}

// The three numbers are read before the flag, and the range check comes last, so a bad x, alpha or
// beta argument is reported ahead of a bad cumulative.
FnResult gamma_dist(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  auto cumulative = util::boolean(args, 3);
  if (!cumulative) return Err{cumulative.error()};
  const auto [x, alpha, beta] = *v;
  if (x < 0 || alpha <= 0 || beta <= 0) return Err{CellError::Num};
  // Beta acts as a scale, so the probability is the regularised lower incomplete gamma function at
  // x / beta. With alpha 1, beta 2 and x 2 that is P(1, 1) = 1 - e^-1, about 0.632.
  if (*cumulative) return number(special::reg_gamma_p(alpha, x / beta));
  // The end of the range needs its own branch because the formula below takes log(x), which is
  // minus infinity at 0, and for alpha 1 would multiply it by 0 into NaN. The density at 0 is
  // unbounded for alpha below 1, 1 / beta at exactly 1, and 0 above.
  if (x == 0) {
    if (alpha < 1) return Err{CellError::Num};
    return number(alpha == 1 ? 1 / beta : 0);
  }
  // The factors are summed as logarithms because x^(alpha - 1) and gamma(alpha) can each overflow
  // for a large alpha although their quotient is moderate. With x 2, alpha 2 and beta 1 the
  // exponent is 0.693 - 2 = -1.307, giving 0.271.
  return number(std::exp(std::log(x) * (alpha - 1) - x / beta - std::log(beta) * alpha - special::ln_gamma(alpha)));
}

FnResult gamma_inv(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  const auto [p, alpha, beta] = *v;
  // The comparisons are written negated so that a NaN fails them too. A probability of 1 is
  // refused because its quantile is infinite.
  if (!(p >= 0 && p < 1) || !(alpha > 0) || !(beta > 0)) return Err{CellError::Num};
  // The quantile of 0 is the lower end of the distribution, so no search is needed.
  if (p == 0) return number(0);
  // The function handed over rises with x, so p has one root. The product alpha * beta is the mean
  // of the distribution; the floor keeps that argument away from 0 for tiny parameters, as when
  // 0.01 * 0.01 = 0.0001 becomes 0.001.
  return number(special::invert([alpha = alpha, beta = beta](double x) { return special::reg_gamma_p(alpha, x / beta); }, p, 0,
                                std::max(alpha * beta, 0.001), 1e60));
}

// An optional bound: present when given (an empty cell through a reference reads as 0).
Result<double, CellError> bound(Args args, std::size_t pos, double def) {
  if (!util::supplied(args, pos)) return def;
  return util::num(args, pos);
}

// Expects x already rescaled and strictly between 0 and 1, since it takes the logarithm of both x
// and 1 - x. Dividing by the width turns the density on the unit interval into one on the original
// scale: alpha 2, beta 2, x 0.5 and width 4 give 1.5 / 4 = 0.375.
double beta_density(double x, double alpha, double beta, double width) {
  return std::exp((alpha - 1) * std::log(x) + (beta - 1) * std::log(1 - x) - special::ln_beta(alpha, beta)) / width;
}

FnResult beta_dist(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  auto cumulative = util::boolean(args, 3);
  if (!cumulative) return Err{cumulative.error()};
  // The bounds sit at positions 4 and 5 here because the cumulative flag takes position 3;
  // betadist and beta_inv have no flag and read them at 3 and 4.
  auto lo = bound(args, 4, 0);
  if (!lo) return Err{lo.error()};
  auto hi = bound(args, 5, 1);
  if (!hi) return Err{hi.error()};
  const auto [x, alpha, beta] = *v;
  const double a = *lo;
  const double b = *hi;
  // An empty or reversed interval has to be refused before b - a is used as a divisor.
  if (a >= b) return Err{CellError::Num};
  if (x > b || alpha <= 0 || beta <= 0 || x < a) return Err{CellError::Num};
  // Rescales x to the unit interval: x 3 between 1 and 5 becomes 0.5.
  const double w = (x - a) / (b - a);
  if (*cumulative) return number(special::reg_inc_beta(w, alpha, beta));
  // Both ends are kept out of beta_density, where one of the two logarithms would be infinite.
  if (w > 0 && w < 1) return number(beta_density(w, alpha, beta, b - a));
  // At an end the density is finite only for a shape parameter of at least 1.
  const double shape = w == 0 ? alpha : beta;
  if (shape < 1) return Err{CellError::Num};
  // With a shape of exactly 1 both power factors equal 1 at that end, which leaves 1 / B(alpha,
  // beta). For alpha 1 and beta 3 at x = A, B is 1/3 and the density is 3 / (b - a).
  if (shape == 1) return number(std::exp(-special::ln_beta(alpha, beta)) / (b - a));
  return number(0);
}

// Has no cumulative flag and returns the probability in every case, which is why it cannot share
// beta_dist with BETA.DIST.
FnResult betadist(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  auto lo = bound(args, 3, 0);
  if (!lo) return Err{lo.error()};
  auto hi = bound(args, 4, 1);
  if (!hi) return Err{hi.error()};
  const auto [x, alpha, beta] = *v;
  const double a = *lo;
  const double b = *hi;
  if (a >= b || x > b || alpha <= 0 || beta <= 0 || x < a) return Err{CellError::Num};
  return number(special::reg_inc_beta((x - a) / (b - a), alpha, beta));
}

FnResult beta_inv(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  auto lo = bound(args, 3, 0);
  if (!lo) return Err{lo.error()};
  auto hi = bound(args, 4, 1);
  if (!hi) return Err{hi.error()};
  const auto [p, alpha, beta] = *v;
  const double a = *lo;
  const double b = *hi;
  if (a >= b) return Err{CellError::Num};
  // The search runs strictly inside (A, B): neither end of the probability has a root there.
  if (alpha <= 0 || beta <= 0 || !(p > 0 && p < 1)) return Err{CellError::Num};
  // Structured bindings are captured through copies: clang 14 cannot capture them by name.
  const double root =
      special::invert([al = alpha, be = beta](double x) { return special::reg_inc_beta(x, al, be); }, p, 0, 1, 1);
  // Maps the root from the unit interval back to the caller's bounds, undoing the rescaling in
  // beta_dist: 0.5 between 1 and 5 gives 3.
  return number((b - a) * root + a);
}

FnResult expon_dist(Args args) {
  auto v = detail::nums<2>(args);
  if (!v) return Err{v.error()};
  auto cumulative = util::boolean(args, 2);
  if (!cumulative) return Err{cumulative.error()};
  const auto [x, lambda] = *v;
  if (x < 0 || lambda <= 0) return Err{CellError::Num};
  const double t = x * (-lambda);
  // expm1 keeps the digits of a small probability. For lambda 1 and x 1e-20, 1 - exp(t) would
  // round to 0, while -expm1(t) gives 1e-20.
  return number(*cumulative ? -std::expm1(t) : lambda * std::exp(t));
}

FnResult weibull_dist(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  auto cumulative = util::boolean(args, 3);
  if (!cumulative) return Err{cumulative.error()};
  const auto [x, alpha, beta] = *v;
  if (x < 0 || alpha <= 0 || beta <= 0) return Err{CellError::Num};
  // Both branches depend on this exponent. With alpha 1 it is x / beta, and the distribution
  // reduces to the exponential one with rate 1 / beta.
  const double g = std::pow(x / beta, alpha);
  if (*cumulative) return number(-std::expm1(-g));
  return number(std::exp(-g) * (std::pow(x, alpha - 1) * (alpha / std::pow(beta, alpha))));
}

FnResult fisher(const Nums1& v) {
  const double x = v[0];
  // At 1 the quotient below would divide by zero, at -1 it would take the logarithm of 0, and
  // beyond either the quotient is negative. An x of 0.5 gives 0.5 * ln 3, about 0.549.
  if (std::fabs(x) >= 1) return Err{CellError::Num};
  return number(0.5 * std::log((1 + x) / (1 - x)));
}

// tanh is the exact inverse of the logarithm in fisher and is defined for every real y, so no
// range check is needed: 0.549 leads back to about 0.5.
FnResult fisherinv(const Nums1& v) { return number(std::tanh(v[0])); }

constexpr auto S = Category::Statistical;
constexpr auto C = Category::Compatibility;
using detail::over_nums;

// Old and new spellings share an implementation where their arguments agree. The minimum and
// maximum must stay in step with the positions the implementation reads: beta_dist reads up to
// index 5, hence 6. The row numbers are not contiguous; they jump from 118 to 123 and from 124 to
// 134.
constexpr NumberedRow rows[] = {
    // row  name              min max lift      cat impl                     signature, description
    {106, {"EXPON.DIST",      3,  3,  lift_all, S, finished<expon_dist>,     "EXPON.DIST(x, lambda, cumulative)", "Exponential distribution density or probability."}},
    {107, {"EXPONDIST",       3,  3,  lift_all, C, finished<expon_dist>,     "EXPONDIST(x, lambda, cumulative)", "Exponential distribution density or probability."}},
    {108, {"GAMMA",           1,  1,  lift_all, S, over_nums<1, gamma_>,     "GAMMA(number)", "The gamma function."}},
    {109, {"GAMMA.DIST",      4,  4,  lift_all, S, finished<gamma_dist>,     "GAMMA.DIST(x, alpha, beta, cumulative)", "Gamma distribution density or probability."}},
    {110, {"GAMMADIST",       4,  4,  lift_all, C, finished<gamma_dist>,     "GAMMADIST(x, alpha, beta, cumulative)", "Gamma distribution density or probability."}},
    {111, {"GAMMA.INV",       3,  3,  lift_all, S, finished<gamma_inv>,      "GAMMA.INV(probability, alpha, beta)", "Inverse of the gamma cumulative distribution."}},
    {112, {"GAMMAINV",        3,  3,  lift_all, C, finished<gamma_inv>,      "GAMMAINV(probability, alpha, beta)", "Inverse of the gamma cumulative distribution."}},
    {113, {"GAMMALN",         1,  1,  lift_all, S, over_nums<1, gammaln>,    "GAMMALN(x)", "Natural log of the gamma function."}},
    {114, {"GAMMALN.PRECISE", 1,  1,  lift_all, S, over_nums<1, gammaln>,    "GAMMALN.PRECISE(x)", "Natural log of the gamma function."}},
    {115, {"BETA.DIST",       4,  6,  lift_all, S, finished<beta_dist>,      "BETA.DIST(x, alpha, beta, cumulative, [A], [B])", "Beta distribution density or probability."}},
    {116, {"BETADIST",        3,  5,  lift_all, C, finished<betadist>,       "BETADIST(x, alpha, beta, [A], [B])", "Cumulative beta probability."}},
    {117, {"BETA.INV",        3,  5,  lift_all, S, finished<beta_inv>,       "BETA.INV(probability, alpha, beta, [A], [B])", "Inverse of the cumulative beta distribution."}},
    {118, {"BETAINV",         3,  5,  lift_all, C, finished<beta_inv>,       "BETAINV(probability, alpha, beta, [A], [B])", "Inverse of the cumulative beta distribution."}},
    {123, {"WEIBULL.DIST",    4,  4,  lift_all, S, finished<weibull_dist>,   "WEIBULL.DIST(x, alpha, beta, cumulative)", "Weibull density or probability."}},
    {124, {"WEIBULL",         4,  4,  lift_all, C, finished<weibull_dist>,   "WEIBULL(x, alpha, beta, cumulative)", "Weibull density or probability."}},
    {134, {"FISHER",          1,  1,  lift_all, S, over_nums<1, fisher>,     "FISHER(x)", "Fisher transformation."}},
    {135, {"FISHERINV",       1,  1,  lift_all, S, over_nums<1, fisherinv>,  "FISHERINV(y)", "Inverse of the Fisher transformation."}},
};

}  // namespace

// The table has static storage, so the span stays valid for the life of the program.
std::span<const NumberedRow> gamma_rows() { return rows; }

}  // namespace quorvane::stat
