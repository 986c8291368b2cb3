// Binomial, Poisson, hypergeometric and negative binomial distributions, and PROB.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "functions/math_args.h"
#include "functions/special_functions.h"
#include "functions/stat_paired.h"
#include "functions/stat_specs.h"
#include "functions/util.h"

namespace quorvane::stat {
namespace {

using detail::number;
using special::ln_gamma;

// BINOM.DIST refuses this many trials or more.
constexpr double max_trials = 1e30;

double ln_comb(double n, double k) { return ln_gamma(n + 1) - ln_gamma(k + 1) - ln_gamma(n - k + 1); }

double binom_pmf(double k, double n, double p) {
  if (k < 0 || k > n) return 0;
  if (p == 0) return k == 0 ? 1 : 0;
  if (p == 1) return k == n ? 1 : 0;
  return std::exp(ln_gamma(n + 1) - ln_gamma(k + 1) - ln_gamma(n - k + 1) + k * std::log(p) + (n - k) * std::log(1 - p));
}

// One term of the binomial sums, with the degenerate probabilities spelled out.
double binom_term(double i, double n, double p) {
  if (p == 0) return i == 0 ? 1 : 0;
  if (p == 1) return i == n ? 1 : 0;
  return std::exp((n - i) * std::log(1 - p) + (i * std::log(p) + (ln_gamma(n + 1) - ln_gamma(i + 1) - ln_gamma(n - i + 1))));
}

double binom_cdf(double k, double n, double p) {
  if (k < 0) return 0;
  if (k >= n) return 1;
  if (n > 10'000) {
    if (p == 0) return 1;
    if (p == 1) return 0;
    return special::reg_inc_beta(1 - p, n - k, k + 1);
  }
  double s = 0;
  for (double i = 0; i <= k; i += 1) s += binom_term(i, n, p);
  return std::min(s, 1.0);
}

FnResult binom_dist(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  auto cumulative = util::boolean(args, 3);
  if (!cumulative) return Err{cumulative.error()};
  // The counts are refused below zero before they are truncated (-0.5 successes is no count),
  // and from 1E+30 trials on, where the sums lose every digit.
  if ((*v)[0] < 0 || (*v)[1] < 0 || (*v)[1] >= max_trials) return Err{CellError::Num};
  const double s = std::trunc((*v)[0]);
  const double n = std::trunc((*v)[1]);
  const double p = (*v)[2];
  if (s > n || p < 0 || p > 1) return Err{CellError::Num};
  return number(*cumulative ? binom_cdf(s, n, p) : binom_pmf(s, n, p));
}

FnResult binom_dist_range(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  const double n = std::trunc((*v)[0]);
  const double p = (*v)[1];
  const double s = std::trunc((*v)[2]);
  double s2 = s;
  if (util::supplied(args, 3)) {
    auto w = util::num(args, 3);
    if (!w) return Err{w.error()};
    s2 = std::trunc(*w);
  }
  if (!(n >= 0 && n <= 1e15) || s2 > n || s > n || !(p >= 0 && p <= 1) || s < 0 || s2 < s) return Err{CellError::Num};
  if (s2 - s > 10'000) return number(binom_cdf(s2, n, p) - binom_cdf(s - 1, n, p));
  double total = 0;
  for (double i = s; i <= s2; i += 1) total += binom_term(i, n, p);
  return number(total);
}

FnResult binom_inv(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  if ((*v)[0] < 0) return Err{CellError::Num};
  const double n = std::trunc((*v)[0]);
  const double p = (*v)[1];
  const double alpha = (*v)[2];
  // A certain success (p = 1) is refused, and so are both ends of alpha: the search looks for a
  // count strictly inside the distribution's range.
  if (!(p >= 0 && p < 1) || !(alpha > 0 && alpha < 1)) return Err{CellError::Num};
  if (alpha <= binom_cdf(0, n, p)) return number(0);
  if (n <= 1) return number(n);
  // The least count whose cumulative probability reaches alpha, by bisection on whole numbers.
  double lo = 0;
  double hi = n;
  while (hi - lo > 1) {
    const double mid = std::floor((hi + lo) / 2);
    // Beyond 2^53 neighbouring whole numbers run out before the gap closes.
    if (mid <= lo || mid >= hi) break;
    if (binom_cdf(mid, n, p) >= alpha) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return number(hi);
}

FnResult poisson_dist(Args args) {
  auto v = detail::nums<2>(args);
  if (!v) return Err{v.error()};
  auto cumulative = util::boolean(args, 2);
  if (!cumulative) return Err{cumulative.error()};
  // A negative count is refused before it is truncated: -0.5 events is no count.
  if ((*v)[0] < 0 || (*v)[1] < 0) return Err{CellError::Num};
  const double x = std::trunc((*v)[0]);
  const double mean = (*v)[1];
  if (*cumulative) {
    if (mean == 0) return number(1);
    if (x > 1'000) return number(special::reg_gamma_q(x + 1, mean));
    double s = 0;
    for (double i = 0; i <= x; i += 1) s += std::exp(i * std::log(mean) - mean - ln_gamma(i + 1));
    return number(std::min(s, 1.0));
  }
  if (mean == 0) return number(x == 0 ? 1 : 0);
  return number(std::exp(x * std::log(mean) - mean - ln_gamma(x + 1)));
}

// C(n, k) as a whole number while it stays below 2^64, counted up from C(n, 0) (every step's
// product is exact, and C(n, i) only grows up to i = n/2); nothing when it is larger.
std::optional<unsigned __int128> exact_comb(double n, double k) {
  if (n - k < k) k = n - k;
  if (k < 0 || n >= 0x1p63) return std::nullopt;
  constexpr unsigned __int128 limit = static_cast<unsigned __int128>(1) << 64;
  unsigned __int128 c = 1;
  const auto whole = static_cast<std::uint64_t>(n);
  for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(k); ++i) {
    c = c * (whole - i) / (i + 1);
    if (c >= limit) return std::nullopt;
  }
  return c;
}

// The mass as the ratio of whole numbers it is, C(K, k)·C(N − K, n − k) / C(N, n), when the three
// counts are small enough to hold exactly: HYPGEOMDIST(1,2,5,100) is 475/4950 to the last digit,
// where the logarithms of the factorials lose some.
std::optional<double> exact_hypgeom_mass(double k, double n, double big_k, double big_n) {
  const auto hits = exact_comb(big_k, k);
  const auto misses = hits ? exact_comb(big_n - big_k, n - k) : std::nullopt;
  const auto draws = misses ? exact_comb(big_n, n) : std::nullopt;
  if (!draws || *draws == 0) return std::nullopt;
  const unsigned __int128 ways = *hits * *misses;  // both below 2^64
  return static_cast<double>(static_cast<long double>(ways) / static_cast<long double>(*draws));
}

double hypgeom_mass(double k, double n, double big_k, double big_n) {
  if (auto exact = exact_hypgeom_mass(k, n, big_k, big_n)) return *exact;
  return std::exp((ln_gamma(big_n - big_k + 1) - ln_gamma(n - k + 1) - ln_gamma(big_n - big_k - (n - k) + 1)) +
                  (ln_gamma(big_k + 1) - ln_gamma(k + 1) - ln_gamma(big_k - k + 1)) -
                  (ln_gamma(big_n + 1) - ln_gamma(n + 1) - ln_gamma(big_n - n + 1)));
}

FnResult hypgeom_dist(Args args) {
  auto v = detail::nums<4>(args);
  if (!v) return Err{v.error()};
  bool cumulative = false;
  if (args.size() >= 5) {
    auto c = util::boolean(args, 4);
    if (!c) return Err{c.error()};
    cumulative = *c;
  }
  const double k = std::trunc((*v)[0]);
  const double n = std::trunc((*v)[1]);
  const double big_k = std::trunc((*v)[2]);
  const double big_n = std::trunc((*v)[3]);
  // Empty samples and populations are allowed: drawing nothing from nothing is certain.
  if (k > std::min(n, big_k) || big_k > big_n || n > big_n || k < 0 || n < 0 || big_k < 0 || big_n < 0) {
    return Err{CellError::Num};
  }
  const double lo = std::max(0.0, n - big_n + big_k);
  // Fewer successes than the draw must hold: no such count has a mass, while the share of counts
  // up to it is 0 (HYPGEOM.DIST(0,2,3,3,TRUE) is 0, as saved workbooks show).
  if (k < lo) return cumulative ? number(0) : FnResult(Err{CellError::Num});
  if (!cumulative) return number(hypgeom_mass(k, n, big_k, big_n));
  if (k - lo > 1'000'000 || lo + 1 == lo) return Err{CellError::Num};
  double s = 0;
  for (double i = lo; i <= k; i += 1) s += hypgeom_mass(i, n, big_k, big_n);
  return number(std::min(s, 1.0));
}

FnResult negbinom_dist(Args args) {
  auto v = detail::nums<3>(args);
  if (!v) return Err{v.error()};
  bool cumulative = false;
  if (args.size() >= 4) {
    auto c = util::boolean(args, 3);
    if (!c) return Err{c.error()};
    cumulative = *c;
  }
  if ((*v)[0] < 0) return Err{CellError::Num};
  const double f = std::trunc((*v)[0]);
  const double s = std::trunc((*v)[1]);
  const double p = (*v)[2];
  // A probability of 0 or 1 makes no trials that end in failures, so both ends are refused.
  if (s < 1 || !(p > 0 && p < 1)) return Err{CellError::Num};
  if (cumulative) return number(special::reg_inc_beta(p, s, f + 1));
  return number(std::exp(s * std::log(p) + ln_comb(f + s - 1, s - 1) + f * std::log(1 - p)));
}

FnResult prob(Args args) {
  auto pairs = arg_pairs(args, 0, 1);
  if (!pairs) return Err{pairs.error()};
  auto lower = util::num(args, 2);
  if (!lower) return Err{lower.error()};
  double upper = *lower;
  if (util::supplied(args, 3)) {
    auto u = util::num(args, 3);
    if (!u) return Err{u.error()};
    upper = *u;
  }
  const auto& xs = pairs->first;
  const auto& ps = pairs->second;
  if (xs.empty()) return Err{CellError::Num};
  double total = 0;
  for (double p : ps) {
    if (p < 0 || p > 1) return Err{CellError::Num};
    total += p;
  }
  if (std::fabs(total - 1) > 1e-7) return Err{CellError::Num};
  double s = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (*lower <= xs[i] && xs[i] <= upper) s += ps[i];
  }
  return number(s);
}

constexpr auto S = Category::Statistical;
constexpr auto C = Category::Compatibility;

constexpr NumberedRow rows[] = {
    // row  name               min max lift      cat impl                       signature, description
    {65,  {"PROB",             3,  4,  "0011",   S, finished<prob>,             "PROB(x_range, prob_range, lower_limit, [upper_limit])", "Probability that values fall between two limits."}},
    {99,  {"BINOM.DIST",       4,  4,  lift_all, S, finished<binom_dist>,       "BINOM.DIST(number_s, trials, probability_s, cumulative)", "Binomial probability."}},
    {100, {"BINOMDIST",        4,  4,  lift_all, C, finished<binom_dist>,       "BINOMDIST(number_s, trials, probability_s, cumulative)", "Binomial probability."}},
    {101, {"BINOM.DIST.RANGE", 3,  4,  lift_all, S, finished<binom_dist_range>, "BINOM.DIST.RANGE(trials, probability_s, number_s, [number_s2])", "Probability of a number of successes falling in a range."}},
    {102, {"BINOM.INV",        3,  3,  lift_all, S, finished<binom_inv>,        "BINOM.INV(trials, probability_s, alpha)", "Smallest success count whose cumulative binomial probability reaches alpha."}},
    {103, {"CRITBINOM",        3,  3,  lift_all, C, finished<binom_inv>,        "CRITBINOM(trials, probability_s, alpha)", "Smallest success count whose cumulative binomial probability reaches alpha."}},
    {104, {"POISSON.DIST",     3,  3,  lift_all, S, finished<poisson_dist>,     "POISSON.DIST(x, mean, cumulative)", "Poisson probability."}},
    {105, {"POISSON",          3,  3,  lift_all, C, finished<poisson_dist>,     "POISSON(x, mean, cumulative)", "Poisson probability."}},
    {125, {"HYPGEOM.DIST",     5,  5,  lift_all, S, finished<hypgeom_dist>,     "HYPGEOM.DIST(sample_s, number_sample, population_s, number_pop, cumulative)", "Hypergeometric probability."}},
    {126, {"HYPGEOMDIST",      4,  4,  lift_all, C, finished<hypgeom_dist>,     "HYPGEOMDIST(sample_s, number_sample, population_s, number_pop)", "Hypergeometric probability of an exact count."}},
    {127, {"NEGBINOM.DIST",    4,  4,  lift_all, S, finished<negbinom_dist>,    "NEGBINOM.DIST(number_f, number_s, probability_s, cumulative)", "Negative binomial probability."}},
    {128, {"NEGBINOMDIST",     3,  3,  lift_all, C, finished<negbinom_dist>,    "NEGBINOMDIST(number_f, number_s, probability_s)", "Negative binomial probability."}},
};

}  // namespace

std::span<const NumberedRow> discrete_rows() { return rows; }

}  // namespace quorvane::stat
