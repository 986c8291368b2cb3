// The normal and lognormal distributions, PHI and GAUSS, Student's t, chi-squared and F.
#include "functions/dist_shared.h"

#include <algorithm>
#include <cmath>

#include "functions/math_args.h"
#include "functions/special_functions.h"
#include "functions/stat_specs.h"
#include "functions/util.h"

namespace quorvane::stat {

// w = df / (t² + df) = 1 / (1 + s²) with s = t / √df, taken as 1/s/s in the far tail where s²
// would overflow.
double t_upper(double t, double df) {
  // Taking |t| makes the result the upper tail of |t|, whatever the sign of t. At t = 0, w is 1
  // and the result is 0.5, the largest value this function gives; it falls towards 0 as |t| grows.
  const double s = std::fabs(t) / std::sqrt(df);
  // Past 1e150 the 1 added to s² is far below the last digit, so dropping it changes nothing.
  const double w = s > 1e150 ? 1 / s / s : 1 / (1 + s * s);
  return 0.5 * special::reg_inc_beta(w, df / 2, 0.5);
}

// Finds the t ≥ 0 whose upper tail is target. t_upper starts at 0.5 for t = 0 and only falls, so
// target must lie between 0 and 0.5. The callers answer 0.5 themselves and turn lower-half
// probabilities into upper tails by symmetry.
double t_inv_upper(double target, double df) {
  return special::invert([df](double x) { return t_upper(x, df); }, target, 0, 1, 1e300);
}

// Left tail of F as I_w(d1/2, d2/2) with w = x·d1 / (x·d1 + d2). With d1 = d2 = 2 this is x / (1 +
// x), so x = 3 gives 0.75.
double f_cdf(double x, double d1, double d2) {
  if (x <= 0) return 0;
  return special::reg_inc_beta(x * d1 / (x * d1 + d2), d1 / 2, d2 / 2);
}

// Right tail, from the mirrored beta integral: w becomes 1 − w and the two shapes change places.
// Computing 1 - f_cdf instead would lose the digits of a small tail, which f_dist_rt and the
// inverses depend on. With d1 = d2 = 2, x = 3 gives 2 / 8 = 0.25.
double f_upper(double x, double d1, double d2) {
  if (x <= 0) return 1;
  return special::reg_inc_beta(d2 / (x * d1 + d2), d2 / 2, d1 / 2);
}

namespace {

using detail::number;
using NumRead = Result<double, CellError>;

constexpr double sqrt_two_pi = 2.5066282746310002;
constexpr double sqrt_two = 1.4142135623730951;
constexpr double pi = 3.141592653589793;
constexpr double ln_two = 0.6931471805599453;

double density(double z) { return std::exp(-0.5 * z * z) / sqrt_two_pi; }

// Degrees of freedom: truncated, and below 1 refused as soon as they are read.
NumRead degrees(Args args, std::size_t pos) {
  auto v = util::num(args, pos);
  if (!v) return v;
  // Truncation comes before the test, so 1.9 counts as 1 while 0.9 becomes 0 and is refused.
  const double df = std::trunc(*v);
  if (df < 1) return Err{CellError::Num};
  return df;
}

FnResult norm_dist(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  auto cumulative = util::boolean(args, 3);
  // An error in the flag is returned ahead of the #NUM! for a standard deviation that is not
  // positive, because every argument is read before the ranges are judged.
  if (!cumulative) return Err{cumulative.error()};
  const auto [x, mean, sd] = *v;
  if (sd <= 0) return Err{CellError::Num};
  const double z = (x - mean) / sd;
  if (*cumulative) return number(special::norm_cdf(z));
  // The standard density at z is divided by sd because z changes 1/sd as fast as x. At x = mean
  // with sd = 2 it is 0.3989 / 2, about 0.1995.
  return number(std::exp(-0.5 * z * z) / sqrt_two_pi / sd);
}

FnResult norm_inv_fn(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  const auto [p, mean, sd] = *v;
  // Both ends of p are refused because the normal quantile is infinite there. The negated
  // comparisons also turn away a NaN, which a plain p <= 0 test would let through.
  if (!(p > 0 && p < 1) || !(sd > 0)) return Err{CellError::Num};
  return number(mean + sd * special::norm_inv(p));
}

FnResult norm_s_dist(Args args) {
  auto z = util::num(args, 0);
  if (!z) return Err{z.error()};
  // NORMSDIST passes z alone and relies on this default; NORM.S.DIST has to supply the flag, which
  // then replaces it.
  bool cumulative = true;
  if (args.size() >= 2) {
    auto c = util::boolean(args, 1);
    if (!c) return Err{c.error()};
    cumulative = *c;
  }
  return number(cumulative ? special::norm_cdf(*z) : density(*z));
}

FnResult norm_s_inv(Args args) {
  auto p = util::num(args, 0);
  if (!p) return Err{p.error()};
  if (!(*p > 0 && *p < 1)) return Err{CellError::Num};
  return number(special::norm_inv(*p));
}

FnResult lognorm_dist(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  // LOGNORMDIST has three arguments and is cumulative by this default. LOGNORM.DIST brings the
  // flag as a fourth.
  bool cumulative = true;
  if (args.size() >= 4) {
    auto c = util::boolean(args, 3);
    if (!c) return Err{c.error()};
    cumulative = *c;
  }
  const auto [x, mean, sd] = *v;
  // x must be positive before its logarithm is taken below; x = 0 is refused for the cumulative
  // form too.
  if (x <= 0 || sd <= 0) return Err{CellError::Num};
  const double z = (std::log(x) - mean) / sd;
  if (cumulative) return number(special::norm_cdf(z));
  // The extra factor x in the divisor is the slope of ln x. For mean 0, sd 1 and x = e, z is 1 and
  // the density is 0.24197 / 2.71828, about 0.0890.
  return number(std::exp(-0.5 * z * z) / sqrt_two_pi / (x * sd));
}

FnResult lognorm_inv(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  const auto [p, mean, sd] = *v;
  if (!(p > 0 && p < 1) || !(sd > 0)) return Err{CellError::Num};
  // The normal quantile is scaled and shifted on the log scale, then exponentiated, so p = 0.5
  // gives exp(mean).
  return number(std::exp(special::norm_inv(p) * sd + mean));
}

FnResult phi(const std::array<double, 1>& v) { return number(density(v[0])); }

// Half of erf(z/√2) equals the cumulative probability less 0.5, and reaching it this way avoids a
// subtraction that would lose digits near z = 0. The sign follows z: 1 gives about 0.3413 and -1
// gives about -0.3413.
FnResult gauss(const std::array<double, 1>& v) { return number(0.5 * special::erf(v[0] / sqrt_two)); }

// I_w(df/2, 1/2) with w = df/(x² + df): twice the upper tail of |x|.
double t_beta(double x, double df) { return special::reg_inc_beta(df / (x * x + df), df / 2, 0.5); }

FnResult t_dist(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  // Below one degree of freedom, but not below zero, the cumulative form refuses the degrees
  // (T.DIST(0,0,1) is #NUM!), while the density's scale divides by zero before a flag that is
  // not TRUE is judged (T.DIST(0,0,0) and T.DIST(1,0.9,"x") are #DIV/0!).
  if (auto d = util::num(args, 1); d && *d >= 0 && *d < 1) {
    const auto flag = util::boolean(args, 2);
    return Err{flag && *flag ? CellError::Num : CellError::Div0};
  }
  // Degrees that could not be read or are negative reach this call, which returns the read error
  // or #NUM!.
  auto df = degrees(args, 1);
  if (!df) return Err{df.error()};
  auto cumulative = util::boolean(args, 2);
  if (!cumulative) return Err{cumulative.error()};
  if (*cumulative) {
    const double i = t_beta(*x, *df);
    // i covers both tails, so half of it is one tail. With df = 1, x = 1 gives i = 0.5 and a
    // result of 0.75, and x = -1 gives 0.25.
    return number(*x >= 0 ? 1 - 0.5 * i : 0.5 * i);
  }
  const double n = *df;
  // The density is summed as logarithms because the gamma functions themselves would overflow for
  // large n. For n = 1 and x = 0 the terms leave -ln π, so the result is 1/π, about 0.3183.
  return number(std::exp(special::ln_gamma((n + 1) / 2) - special::ln_gamma(n / 2) - 0.5 * std::log(pi * n) -
                         ((n + 1) / 2) * std::log(*x * *x / n + 1)));
}

FnResult t_dist_2t(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto df = degrees(args, 1);
  if (!df) return Err{df.error()};
  // A two-tailed probability is defined here for x ≥ 0 only. The test follows the reading of the
  // degrees, so an error value there is reported first.
  if (*x < 0) return Err{CellError::Num};
  return number(0.5 * t_beta(*x, *df) * 2);
}

FnResult t_dist_rt(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto df = degrees(args, 1);
  if (!df) return Err{df.error()};
  const double i = t_beta(*x, *df);
  // Subtracting from 1 twice is not the same as 0.5 * i in floating point: the inner difference is
  // rounded to the precision of numbers near 1. Simplifying the expression would change the last
  // digits returned.
  return number(*x >= 0 ? 1 - (1 - 0.5 * i) : 1 - 0.5 * i);
}

FnResult tdist(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto df = degrees(args, 1);
  if (!df) return Err{df.error()};
  auto tails = util::num(args, 2);
  if (!tails) return Err{tails.error()};
  const double t = std::trunc(*tails);
  if (*x < 0 || (t != 1 && t != 2)) return Err{CellError::Num};
  // t is both the validated choice of tails and the multiplier. With x = 1 and df = 1 one tail is
  // 0.25, so tails = 2, or 2.9 before truncation, gives 0.5.
  return number(t * t_upper(*x, *df));
}

FnResult t_inv(Args args) {
  auto p = util::num(args, 0);
  if (!p) return Err{p.error()};
  auto df = degrees(args, 1);
  if (!df) return Err{df.error()};
  if (!(*p > 0 && *p < 1)) return Err{CellError::Num};
  // The lower half mirrors the upper one: with df = 1, p = 0.25 finds the upper tail 0.25 at t = 1
  // and returns -1, while p = 0.75 searches for 1 - p and returns 1.
  if (*p < 0.5) return number(-t_inv_upper(*p, *df));
  // Only p = 0.5 gets here with 1 - p at 0.5, the value t_upper takes at its starting point, so
  // the root is 0 and no search is needed.
  if (1 - *p >= 0.5) return number(0);
  return number(t_inv_upper(1 - *p, *df));
}

FnResult t_inv_2t(Args args) {
  auto p = util::num(args, 0);
  if (!p) return Err{p.error()};
  auto df = degrees(args, 1);
  if (!df) return Err{df.error()};
  if (!(*p > 0 && *p <= 1)) return Err{CellError::Num};
  // p is split evenly between the tails. p = 1 leaves 0.5 in each, which is t = 0; p = 0.5 with df
  // = 1 searches for 0.25 and gives 1.
  if (*p / 2 >= 0.5) return number(0);
  return number(t_inv_upper(*p / 2, *df));
}

// Shared by all four chi-squared functions, and inclusive: 1e10 degrees are accepted. The F
// functions refuse 1e10 itself.
constexpr double max_chi_df = 1e10;

FnResult chisq_dist(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto df = degrees(args, 1);
  if (!df) return Err{df.error()};
  auto cumulative = util::boolean(args, 2);
  if (!cumulative) return Err{cumulative.error()};
  if (*x < 0 || *df > max_chi_df) return Err{CellError::Num};
  // Chi-squared is the gamma distribution with shape df/2 taken at x/2, hence the halves
  // throughout this group.
  const double k = *df / 2;
  if (*cumulative) return number(special::reg_gamma_p(k, *x / 2));
  // ln 0 is minus infinity, and at df = 2 it would be multiplied by k - 1 = 0 and give NaN. The
  // limits are therefore given directly: 0.5 for two degrees, 0 for more, and #NUM! for one, where
  // the density grows without bound.
  if (*x == 0) {
    if (*df == 2) return number(0.5);
    if (*df < 2) return Err{CellError::Num};
    return number(0);
  }
  // For df = 2 and x = 2 the exponent is -ln 2 - 1, giving 0.5 / e, about 0.1839.
  return number(std::exp(-ln_two * k + ((k - 1) * std::log(*x) - *x / 2) - special::ln_gamma(k)));
}

FnResult chisq_dist_rt(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto df = degrees(args, 1);
  if (!df) return Err{df.error()};
  if (*x < 0 || *df > max_chi_df) return Err{CellError::Num};
  // The upper function is called directly, since 1 minus the lower one would round small tails
  // away.
  return number(special::reg_gamma_q(*df / 2, *x / 2));
}

// The bisection on reg_gamma_q stops within a few units of the last place; Newton's steps on
// the extended-precision tail finish the root (CHISQ.INV.RT(2/15,5) = 8.445480112856497, where
// the bisection ended four units below). A step that leaves the bracket keeps the bisection's.
double polished_chi_root(double x, double p, double df) {
  // Too many degrees for the extended tail, or a root that is zero or not finite, returns the
  // bisection's answer untouched.
  if (!(df <= special::max_tail_df) || !(x > 0) || !std::isfinite(x)) return x;
  long double r = x;
  for (int step = 0; step < 3; ++step) {
    const special::ChiTail t = special::chi_tail(df, r / 2);
    // The slope is a divisor in the next step, so it must be positive.
    if (!(t.slope > 0) || !std::isfinite(t.q)) return x;
    // dQ/dx = −slope/2: a tail above p means the root lies further right.
    const long double next = r + (t.q - p) / (t.slope / 2);
    // The allowed distance is measured from the original x, not from the previous r, so three
    // small steps cannot add up to a drift. One step outside it discards the earlier steps as
    // well.
    if (!(next > 0) || std::fabs(next - x) > 1e-9L * x) return x;
    r = next;
  }
  return static_cast<double>(r);
}

FnResult chisq_inv(Args args) {
  auto p = util::num(args, 0);
  if (!p) return Err{p.error()};
  auto df = degrees(args, 1);
  if (!df) return Err{df.error()};
  if (!(*p >= 0 && *p < 1) || *df > max_chi_df) return Err{CellError::Num};
  // p = 0 is the left end of the distribution and is answered without a search; p = 1 was refused
  // above because its root is infinite.
  if (*p == 0) return number(0);
  const double k = *df / 2;
  return number(special::invert([k](double x) { return special::reg_gamma_p(k, x / 2); }, *p, 0,
                                std::max(*df, 1.0), 1e300));
}

FnResult chisq_inv_rt(Args args) {
  auto p = util::num(args, 0);
  if (!p) return Err{p.error()};
  auto df = degrees(args, 1);
  if (!df) return Err{df.error()};
  if (!(*p > 0 && *p <= 1) || *df > max_chi_df) return Err{CellError::Num};
  // The ends swap roles for the right tail: p = 1 is x = 0, and p = 0 is the refused, infinite
  // one.
  if (*p == 1) return number(0);
  const double k = *df / 2;
  const double x = special::invert([k](double x) { return special::reg_gamma_q(k, x / 2); }, *p, 0,
                                   std::max(*df, 1.0), 1e300);
  return number(polished_chi_root(x, *p, *df));
}

// The degrees in a value made by f_args are whole numbers from 1 to below 1e10. The first field is
// unchecked, so each caller applies its own range: x ≥ 0 for the distributions, a probability for
// the inverses.
struct FArgs {
  double x, d1, d2;
};

// x (or p), then both degrees truncated; the degrees are tested only after both are read.
Result<FArgs, CellError> f_args(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  const double d1 = std::trunc((*v)[1]);
  const double d2 = std::trunc((*v)[2]);
  if (d1 >= 1e10 || d2 >= 1e10 || d1 < 1 || d2 < 1) return Err{CellError::Num};
  return FArgs{(*v)[0], d1, d2};
}

FnResult f_dist(Args args) {
  auto f = f_args(args);
  if (!f) return Err{f.error()};
  auto cumulative = util::boolean(args, 3);
  if (!cumulative) return Err{cumulative.error()};
  const auto [x, d1, d2] = *f;
  if (x < 0) return Err{CellError::Num};
  if (*cumulative) return number(f_cdf(x, d1, d2));
  // As in chisq_dist, the logarithm of 0 is kept out of the formula and the limit is returned: 1
  // for d1 = 2, 0 above that, and #NUM! for d1 = 1, where the density is unbounded.
  if (x == 0) {
    if (d1 < 2) return Err{CellError::Num};
    return number(d1 == 2 ? 1 : 0);
  }
  // Logarithms keep the large powers and the beta function in range until the end. For d1 = d2 = 2
  // and x = 1 only -2·ln 2 remains, giving 0.25.
  return number(std::exp(std::log(x) * (d1 / 2 - 1) + std::log(d1 / d2) * (d1 / 2) -
                         std::log(x * d1 / d2 + 1) * ((d1 + d2) / 2) - special::ln_beta(d1 / 2, d2 / 2)));
}

FnResult f_dist_rt(Args args) {
  auto f = f_args(args);
  if (!f) return Err{f.error()};
  // f_upper would answer 1 for a negative x, so the refusal has to come before the call.
  if (f->x < 0) return Err{CellError::Num};
  return number(f_upper(f->x, f->d1, f->d2));
}

FnResult f_inv(Args args) {
  auto f = f_args(args);
  if (!f) return Err{f.error()};
  const auto [p, d1, d2] = *f;
  if (!(p >= 0 && p < 1)) return Err{CellError::Num};
  if (p == 0) return number(0);
  // Above the median the right tail holds the digits: 1 - p is exact there, the left tail's
  // distribution function rounds to 1 long before x is large.
  if (p > 0.5) {
    // With d1 = d2 = 2 and p = 0.75, q is 0.25 and the right tail 1 / (1 + x) meets it at x = 3.
    const double q = 1 - p;
    return number(special::invert([d1 = d1, d2 = d2](double x) { return f_upper(x, d1, d2); }, q, 0, 1, 1e300));
  }
  return number(special::invert([d1 = d1, d2 = d2](double x) { return f_cdf(x, d1, d2); }, p, 0, 1, 1e300));
}

FnResult f_inv_rt(Args args) {
  auto f = f_args(args);
  if (!f) return Err{f.error()};
  const auto [p, d1, d2] = *f;
  if (!(p > 0 && p <= 1)) return Err{CellError::Num};
  // The whole distribution lies to the right of 0, so p = 1 needs no search.
  if (p == 1) return number(0);
  return number(special::invert([d1 = d1, d2 = d2](double x) { return f_upper(x, d1, d2); }, p, 0, 1, 1e300));
}

constexpr auto S = Category::Statistical;
constexpr auto C = Category::Compatibility;
using detail::over_nums;

constexpr NumberedRow rows[] = {
    // row  name            min max lift      cat impl                    signature, description
    {66,  {"NORM.DIST",     4,  4,  lift_all, S, finished<norm_dist>,     "NORM.DIST(x, mean, standard_dev, cumulative)", "Normal distribution density or cumulative probability."}},
    {67,  {"NORMDIST",      4,  4,  lift_all, C, finished<norm_dist>,     "NORMDIST(x, mean, standard_dev, cumulative)", "Normal distribution density or cumulative probability."}},
    {68,  {"NORM.INV",      3,  3,  lift_all, S, finished<norm_inv_fn>,   "NORM.INV(probability, mean, standard_dev)", "Inverse of the normal cumulative distribution."}},
    {69,  {"NORMINV",       3,  3,  lift_all, C, finished<norm_inv_fn>,   "NORMINV(probability, mean, standard_dev)", "Inverse of the normal cumulative distribution."}},
    {70,  {"NORM.S.DIST",   2,  2,  lift_all, S, finished<norm_s_dist>,   "NORM.S.DIST(z, cumulative)", "Standard normal density or cumulative probability."}},
    {71,  {"NORMSDIST",     1,  1,  lift_all, C, finished<norm_s_dist>,   "NORMSDIST(z)", "Standard normal cumulative probability."}},
    {72,  {"NORM.S.INV",    1,  1,  lift_all, S, finished<norm_s_inv>,    "NORM.S.INV(probability)", "Inverse of the standard normal cumulative distribution."}},
    {73,  {"NORMSINV",      1,  1,  lift_all, C, finished<norm_s_inv>,    "NORMSINV(probability)", "Inverse of the standard normal cumulative distribution."}},
    {74,  {"T.DIST",        3,  3,  lift_all, S, finished<t_dist>,        "T.DIST(x, deg_freedom, cumulative)", "Student's t density or left-tailed probability."}},
    {75,  {"T.DIST.2T",     2,  2,  lift_all, S, finished<t_dist_2t>,     "T.DIST.2T(x, deg_freedom)", "Two-tailed Student's t probability."}},
    {76,  {"T.DIST.RT",     2,  2,  lift_all, S, finished<t_dist_rt>,     "T.DIST.RT(x, deg_freedom)", "Right-tailed Student's t probability."}},
    {77,  {"TDIST",         3,  3,  lift_all, C, finished<tdist>,         "TDIST(x, deg_freedom, tails)", "One- or two-tailed Student's t probability."}},
    {78,  {"T.INV",         2,  2,  lift_all, S, finished<t_inv>,         "T.INV(probability, deg_freedom)", "Left-tailed inverse of Student's t distribution."}},
    {79,  {"T.INV.2T",      2,  2,  lift_all, S, finished<t_inv_2t>,      "T.INV.2T(probability, deg_freedom)", "Two-tailed inverse of Student's t distribution."}},
    {80,  {"TINV",          2,  2,  lift_all, C, finished<t_inv_2t>,      "TINV(probability, deg_freedom)", "Two-tailed inverse of Student's t distribution."}},
    {83,  {"CHISQ.DIST",    3,  3,  lift_all, S, finished<chisq_dist>,    "CHISQ.DIST(x, deg_freedom, cumulative)", "Chi-squared density or left-tailed probability."}},
    {84,  {"CHISQ.DIST.RT", 2,  2,  lift_all, S, finished<chisq_dist_rt>, "CHISQ.DIST.RT(x, deg_freedom)", "Right-tailed chi-squared probability."}},
    {85,  {"CHIDIST",       2,  2,  lift_all, C, finished<chisq_dist_rt>, "CHIDIST(x, deg_freedom)", "Right-tailed chi-squared probability."}},
    {86,  {"CHISQ.INV",     2,  2,  lift_all, S, finished<chisq_inv>,     "CHISQ.INV(probability, deg_freedom)", "Inverse of the left-tailed chi-squared distribution."}},
    {87,  {"CHISQ.INV.RT",  2,  2,  lift_all, S, finished<chisq_inv_rt>,  "CHISQ.INV.RT(probability, deg_freedom)", "Inverse of the right-tailed chi-squared distribution."}},
    {88,  {"CHIINV",        2,  2,  lift_all, C, finished<chisq_inv_rt>,  "CHIINV(probability, deg_freedom)", "Inverse of the right-tailed chi-squared distribution."}},
    {91,  {"F.DIST",        4,  4,  lift_all, S, finished<f_dist>,        "F.DIST(x, deg_freedom1, deg_freedom2, cumulative)", "F distribution density or left-tailed probability."}},
    {92,  {"F.DIST.RT",     3,  3,  lift_all, S, finished<f_dist_rt>,     "F.DIST.RT(x, deg_freedom1, deg_freedom2)", "Right-tailed F probability."}},
    {93,  {"FDIST",         3,  3,  lift_all, C, finished<f_dist_rt>,     "FDIST(x, deg_freedom1, deg_freedom2)", "Right-tailed F probability."}},
    {94,  {"F.INV",         3,  3,  lift_all, S, finished<f_inv>,         "F.INV(probability, deg_freedom1, deg_freedom2)", "Inverse of the left-tailed F distribution."}},
    {95,  {"F.INV.RT",      3,  3,  lift_all, S, finished<f_inv_rt>,      "F.INV.RT(probability, deg_freedom1, deg_freedom2)", "Inverse of the right-tailed F distribution."}},
    {96,  {"FINV",          3,  3,  lift_all, C, finished<f_inv_rt>,      "FINV(probability, deg_freedom1, deg_freedom2)", "Inverse of the right-tailed F distribution."}},
    {119, {"LOGNORM.DIST",  4,  4,  lift_all, S, finished<lognorm_dist>,  "LOGNORM.DIST(x, mean, standard_dev, cumulative)", "Lognormal density or probability."}},
    {120, {"LOGNORMDIST",   3,  3,  lift_all, C, finished<lognorm_dist>,  "LOGNORMDIST(x, mean, standard_dev)", "Cumulative lognormal probability."}},
    {121, {"LOGNORM.INV",   3,  3,  lift_all, S, finished<lognorm_inv>,   "LOGNORM.INV(probability, mean, standard_dev)", "Inverse of the cumulative lognormal distribution."}},
    {122, {"LOGINV",        3,  3,  lift_all, C, finished<lognorm_inv>,   "LOGINV(probability, mean, standard_dev)", "Inverse of the cumulative lognormal distribution."}},
    {136, {"PHI",           1,  1,  lift_all, S, over_nums<1, phi>,       "PHI(x)", "Standard normal density."}},
    {137, {"GAUSS",         1,  1,  lift_all, S, over_nums<1, gauss>,     "GAUSS(z)", "Probability that a standard normal value falls between the mean and z."}},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run. Its argument counts
// matter to the functions: those shared by an older and a newer name, such as norm_s_dist, tell
// the forms apart by args.size() alone.
std::span<const NumberedRow> continuous_rows() { return rows; }

}  // namespace quorvane::stat
