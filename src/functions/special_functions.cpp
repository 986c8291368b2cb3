// Gamma, incomplete gamma and beta, error function and the normal distribution, written out in full.
#include "functions/special_functions.h"

#include <cmath>
#include <limits>
#include <utility>

namespace quorvane::special {
namespace {

// These functions evaluate series, continued fractions and fitted rational forms, each loop having
// a fixed or argument-bound limit. reg_gamma, scaled by ln_gamma, is the centre: erf, erfc and
// norm_cdf call it with a = 1/2 and a squared argument, except near zero, where erf_series takes
// over. norm_inv in turn refines its estimate through norm_cdf. reg_inc_beta pairs ln_gamma with
// beta_cf, while chi_tail has its own path in long double. Arguments outside a function's domain
// mostly come back as NaN, so callers have to test for it.
constexpr double pi = 3.141592653589793;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Stands in for a denominator that vanishes in Lentz's method, so that the next division stays
// finite.
constexpr double tiny = 1e-300;

// True for infinities too, so callers rule those out first.
bool is_whole(double x) { return std::floor(x) == x; }

// Floating-point product 2·3·…·(n − 1), factors in rising order.
double factor_product(double n) {
  // This is Γ(n) for whole n: n = 5 gives 2·3·4 = 24, and n up to 2 gives the empty product 1.
  double product = 1;
  for (double f = 2; f < n; f += 1) product *= f;
  return product;
}

// 1/d, with the Lentz guard against a vanishing denominator.
double lentz_inverse(double d) { return std::fabs(d) < tiny ? 1 / tiny : 1 / d; }

// (P, Q) of the regularised incomplete gamma function.
std::pair<double, double> reg_gamma(double a, double x) {
  // Written as negations so that NaN arguments fail as well.
  if (!(a > 0) || !std::isfinite(a) || !(x >= 0)) return {nan, nan};
  if (x == 0) return {0.0, 1.0};
  if (std::isinf(x)) return {1.0, 0.0};
  // x^a·e^(−x)/Γ(a), combined as logarithms because the separate factors could overflow.
  const double front = std::exp(a * std::log(x) - x - ln_gamma(a));
  // Below a + 1 the series for P converges quickly; above it the continued fraction gives Q. Each
  // branch computes one member directly and takes the other as its complement, so a small upper
  // tail is not lost in a subtraction from 1.
  if (x < a + 1) {
    double term = 1 / a;
    double sum = term;
    double ap = a;
    for (int n = 0; n < 10000; ++n) {
      ap = ap + 1;
      term = (x / ap) * term;
      sum = sum + term;
      if (std::fabs(sum) * 1e-17 > std::fabs(term)) break;
    }
    return {sum * front, 1 - sum * front};
  }
  double b = x + 1 - a;
  // Lentz's method starts c as good as infinite, so that an / c is negligible in the first pass.
  double c = 1 / tiny;
  double d = 1 / b;
  double h = d;
  for (int i = 1; i <= 9999; ++i) {
    const double an = -i * (i - a);
    b = b + 2;
    d = lentz_inverse(an * d + b);
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    const double del = d * c;
    h = h * del;
    // Doubles next to 1 are more than 1e-17 away, so this stops only when del is exactly 1;
    // otherwise the loop limit ends it.
    if (std::fabs(del - 1) < 1e-17) break;
  }
  return {1 - h * front, h * front};
}

// The Maclaurin sum of erf without its factor 2/√π; used below |x| = 0.5.
double erf_series(double x) {
  double term = x;
  double sum = x;
  for (int n = 1; n <= 59; ++n) {
    // term holds x·(−x²)ⁿ/n!, and the divisor 2n + 1 is applied only to the added copy, because
    // the next term builds on the undivided one.
    term = term * (-(x * x)) / n;
    const double add = term / (2 * n + 1);
    sum = sum + add;
    // For x = 0 this strict test would never pass, but the callers deal with zero themselves.
    if (std::fabs(sum) * 1e-18 > std::fabs(add)) break;
  }
  return sum;
}

constexpr double sqrt_pi = 1.7724538509055159;
constexpr long double sqrt_pi_l = 1.772453850905516027298167483341145183L;

// erfc(√y) = Q(1/2, y) in extended precision: the series of erf with positive terms below
// y = 2, the continued fraction of the upper tail above.
long double erfc_of_root(long double y) {
  const long double z = std::sqrt(y);
  const long double front = std::exp(-y);
  if (y < 2) {
    // erf(z) = 2/√π · e^(−z²) · Σ 2ⁿ z^(2n+1) / (1·3·…·(2n+1))
    long double term = z;
    long double sum = z;
    for (int n = 1; n < 200; ++n) {
      term = term * (2 * y) / (2 * n + 1);
      sum = sum + term;
      if (term < sum * 1e-21L) break;
    }
    // front and the sum make up erf(z); the tail is its complement.
    return 1 - 2 / sqrt_pi_l * front * sum;
  }
  // Lentz's method on the continued fraction of Γ(a, y) / (e^(−y) y^a), a = 1/2.
  constexpr long double a = 0.5L;
  constexpr long double small = 1e-300L;
  long double b = y + 1 - a;
  long double c = 1 / small;
  long double d = 1 / b;
  long double h = d;
  for (int i = 1; i < 1000; ++i) {
    const long double an = -i * (i - a);
    b = b + 2;
    d = an * d + b;
    // d is guarded before it is inverted, the same protection lentz_inverse gives in double
    // precision.
    if (std::fabs(d) < small) d = small;
    c = b + an / c;
    if (std::fabs(c) < small) c = small;
    d = 1 / d;
    const long double del = d * c;
    h = h * del;
    if (std::fabs(del - 1) < 1e-21L) break;
  }
  return front * z / sqrt_pi_l * h;
}

}  // namespace

// Returns Q(df/2, y) and the size of its derivative in y. For df = 4, y = 1 the terms are 1 and 1,
// so the tail is 2/e ≈ 0.736 and the slope 1/e ≈ 0.368.
ChiTail chi_tail(double df, long double y) {
  constexpr long double nan_l = std::numeric_limits<long double>::quiet_NaN();
  // Must come before the cast to int, which is undefined for NaN or out-of-range values.
  if (!(df >= 1 && df <= max_tail_df) || !is_whole(df) || !(y >= 0) || !std::isfinite(y)) return {nan_l, nan_l};
  const auto whole = static_cast<int>(df);
  const long double front = std::exp(-y);
  if (whole % 2 == 0) {
    // Q(k, y) = e^(−y) Σ_{i<k} yⁱ/i!; the slope is the last term.
    long double term = 1;
    long double sum = 1;
    for (int i = 1; i < whole / 2; ++i) {
      term = term * y / i;
      sum = sum + term;
    }
    return {front * sum, front * term};
  }
  // Q(m + 1/2, y) = erfc(√y) + e^(−y) Σ_{i<m} y^(i+1/2)/Γ(i + 3/2); the slope is
  // e^(−y) y^(m−1/2)/Γ(m + 1/2).
  if (y == 0) return {1, whole == 1 ? std::numeric_limits<long double>::infinity() : 0};
  const long double root = std::sqrt(y);
  long double last = 1 / (root * sqrt_pi_l);  // y^(−1/2)/Γ(1/2), the slope for df = 1
  long double term = 2 * root / sqrt_pi_l;    // y^(1/2)/Γ(3/2)
  long double sum = 0;
  // df = 5 runs twice, the second term being the first times y/1.5. df = 1 skips the loop, which
  // is why last needs its starting value.
  for (int i = 0; i < whole / 2; ++i) {
    if (i > 0) term = term * y / (i + 0.5L);
    sum = sum + term;
    last = term;
  }
  return {erfc_of_root(y) + front * sum, front * last};
}

// Gives ln|Γ(x)|; the sign of Γ for negative x is lost.
double ln_gamma(double x) {
  if (!std::isfinite(x)) return nan;
  if (x <= 0 && is_whole(x)) return nan;
  // Reflection: 1 − x is above 0.5, so the recursion goes one level deep.
  if (x < 0.5) return std::log(pi / std::fabs(std::sin(pi * x))) - ln_gamma(1 - x);
  if (is_whole(x) && x < 15) return x <= 2 ? 0.0 : std::log(factor_product(x));
  // The approximation is for Γ(z + 1), hence the shift. Its coefficients and the 7.5 belong
  // together and cannot be changed singly.
  const double z = x - 1;
  const double t = z + 7.5;
  double a = 0.9999999999998099;
  a = a + 676.5203681218851 / (z + 1);
  a = a - 1259.1392167224028 / (z + 2);
  a = a + 771.3234287776531 / (z + 3);
  a = a - 176.6150291621406 / (z + 4);
  a = a + 12.507343278686905 / (z + 5);
  a = a - 0.13857109526572012 / (z + 6);
  a = a + 9.984369578019572e-06 / (z + 7);
  a = a + 1.5056327351493116e-07 / (z + 8);
  return (z + 0.5) * std::log(t) + 0.9189385332046727 - t + std::log(a);
}

double gamma(double x) {
  if (!std::isfinite(x)) return nan;
  if (x <= 0 && is_whole(x)) return nan;
  // x = 171 gives 170!, the largest factorial a double can hold.
  if (is_whole(x) && x <= 171) return x <= 2 ? 1.0 : factor_product(x);
  // Unlike ln_gamma this keeps the sign of the sine, and with it the sign of Γ.
  if (x < 0.5) return pi / (std::sin(pi * x) * gamma(1 - x));
  if (x > 171.7) return std::numeric_limits<double>::infinity();
  return std::exp(ln_gamma(x));
}

double ln_beta(double a, double b) { return ln_gamma(b) + ln_gamma(a) - ln_gamma(a + b); }

double reg_gamma_p(double a, double x) { return reg_gamma(a, x).first; }
double reg_gamma_q(double a, double x) { return reg_gamma(a, x).second; }

// Only the continued fraction; reg_inc_beta supplies the power factor and the division by a. Each
// pass applies two coefficients, and convergence is tested after the second.
double beta_cf(double a, double b, double x) {
  const double qab = a + b;
  const double qap = a + 1;
  const double qam = a - 1;
  double c = 1;
  double d = lentz_inverse(1 - qab * x / qap);
  double h = d;
  for (int m = 1; m <= 9999; ++m) {
    const int m2 = 2 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = lentz_inverse(1 + aa * d);
    c = 1 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    h = h * (d * c);
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = lentz_inverse(1 + aa * d);
    c = 1 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    const double del = d * c;
    h = h * del;
    if (std::fabs(del - 1) < 1e-16) break;
  }
  return h;
}

double reg_inc_beta(double x, double a, double b) {
  if (std::isnan(x) || std::isnan(a) || std::isnan(b)) return nan;
  if (a <= 0 || b <= 0 || x < 0 || x > 1) return nan;
  // The end points are answered here because the logarithms below would be infinite.
  if (x == 0) return 0;
  if (x == 1) return 1;
  const double ln_b = ln_gamma(b) + ln_gamma(a) - ln_gamma(a + b);
  const double front = std::exp(a * std::log(x) - ln_b + b * std::log(1 - x));
  // Past this point the fraction converges slowly, so I_x(a, b) = 1 − I_(1−x)(b, a) is used. For a
  // = 2, b = 3 the switch is at 3/7, so x = 0.5 takes the mirrored form; front is the same either
  // way.
  if (x < (a + 1) / (a + b + 2)) return front * beta_cf(a, b, x) / a;
  return 1 - front * beta_cf(b, a, 1 - x) / b;
}

double erf(double x) {
  if (std::isnan(x)) return nan;
  if (x == 0) return 0;
  if (std::fabs(x) < 0.5) return 2 * erf_series(x) / sqrt_pi;
  // Squaring drops the sign, which the return line puts back.
  const double p = reg_gamma_p(0.5, x * x);
  return x < 0 ? -p : p;
}

double erfc(double x) {
  if (std::isnan(x)) return nan;
  if (std::fabs(x) < 0.5) return 1 - (x == 0 ? 0.0 : 2 * erf_series(x) / sqrt_pi);
  // Taken straight from the upper tail: erfc(10) is about 2e-45, which 1 − erf(10) would round to
  // 0.
  if (x >= 0.5) return reg_gamma_q(0.5, x * x);
  return 1 + reg_gamma_p(0.5, x * x);
}

// Φ(z) = ½·erfc(−z/√2), with the same three branches as erfc, so far lower tails keep their
// digits. z = −2 gives u ≈ 1.414 and ½·Q(½, 2) ≈ 0.0228.
double norm_cdf(double z) {
  if (std::isnan(z)) return nan;
  const double u = z / (-1.4142135623730951);
  if (std::fabs(u) < 0.5) return 0.5 * (1 - (u == 0 ? 0.0 : 2 * erf_series(u) / sqrt_pi));
  if (u >= 0.5) return 0.5 * reg_gamma_q(0.5, u * u);
  return 0.5 * (1 + reg_gamma_p(0.5, u * u));
}

double norm_inv(double p) {
  // 0 and 1 are refused because their quantiles are infinite.
  if (!(p > 0 && p < 1)) return nan;
  constexpr double a1 = -39.69683028665376, a2 = 220.9460984245205, a3 = -275.9285104469687,
                   a4 = 138.357751867269, a5 = -30.66479806614716, a6 = 2.506628277459239;
  constexpr double b1 = -54.47609879822406, b2 = 161.5858368580409, b3 = -155.6989798598866,
                   b4 = 66.80131188771972, b5 = -13.28068155288572;
  constexpr double c1 = -0.007784894002430293, c2 = -0.3223964580411365, c3 = -2.400758277161838,
                   c4 = -2.549732539343734, c5 = 4.374664141464968, c6 = 2.938163982698783;
  constexpr double d1 = 0.007784695709041462, d2 = 0.3224671290700398, d3 = 2.445134137142996,
                   d4 = 3.754408661907416;
  double x;
  if (p < 0.02425) {
    const double q = std::sqrt(-2 * std::log(p));
    x = (((((c1 * q + c2) * q + c3) * q + c4) * q + c5) * q + c6) / ((((d1 * q + d2) * q + d3) * q + d4) * q + 1);
  } else if (p <= 0.97575) {
    // p = 0.5 makes q zero and the estimate exactly 0.
    const double q = p - 0.5;
    const double r = q * q;
    x = (((((a1 * r + a2) * r + a3) * r + a4) * r + a5) * r + a6) * q /
        (((((b1 * r + b2) * r + b3) * r + b4) * r + b5) * r + 1);
  } else {
    // The lower-tail formula applied to 1 − p, with the sign turned round.
    const double q = std::sqrt(-2 * std::log(1 - p));
    x = -(((((c1 * q + c2) * q + c3) * q + c4) * q + c5) * q + c6) / ((((d1 * q + d2) * q + d3) * q + d4) * q + 1);
  }
  // Two Halley steps; a step that leaves the finite range keeps the previous estimate.
  for (int step = 0; step < 2; ++step) {
    const double e = norm_cdf(x) - p;
    // The error divided by the normal density at x, which is the Newton step; the next line adds
    // the second-order correction.
    const double u = e * 2.5066282746310002 * std::exp(x * x / 2);
    const double next = x - u / (1 + x * u / 2);
    // For extremely small p, exp(x²/2) can overflow, and the rational estimate then stands.
    if (!std::isfinite(next)) return x;
    x = next;
  }
  return x;
}

}  // namespace quorvane::special
