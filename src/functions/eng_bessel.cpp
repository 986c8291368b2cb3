// Bessel functions of integer order, the error functions, DELTA and GESTEP.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/num.h"
#include "functions/eng_shared.h"
#include "functions/special_functions.h"

namespace quorvane::engineering {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Maclaurin series of erf, used below 0.5 where the incomplete gamma loses digits.
double erf_series(double x) {
  double s = x;
  double t = x;
  for (int k = 1; k <= 59; ++k) {
    t = -x * x / k * t;
    const double term = t / (2 * k + 1);
    s += term;
    if (std::fabs(s) * 1e-18 > std::fabs(term)) break;
  }
  return s * 2 / 1.7724538509055159;
}

double erfc_value(double x) {
  if (std::isnan(x)) return nan;
  if (std::fabs(x) < 0.5) return x == 0 ? 1.0 : 1 - erf_series(x);
  if (x >= 0.5) return special::reg_gamma_q(0.5, x * x);
  return 1 + special::reg_gamma_p(0.5, x * x);
}

// The order argument: truncated, 0 to 100,000.
Result<int, CellError> order(Args args) {
  auto n = util::num(args, 1);
  if (!n) return Err{n.error()};
  const double t = std::trunc(*n);
  if (!(t >= 0 && t <= 100000)) return Err{CellError::Num};
  return static_cast<int>(t);
}

struct Asymptotic {
  double p = 0;
  double q = 0;
};

// Hankel's expansion for large z: the P and Q sums for order n.
Asymptotic hankel(double z, double n) {
  const double mu = 4 * n * n;
  Asymptotic s;
  double a = 1;
  double prev = std::numeric_limits<double>::infinity();
  for (int k = 0; k < 200; ++k) {
    if (k > 0) {
      const double odd = 2.0 * k - 1;
      a = a * (mu - odd * odd) / (8.0 * k * z);
    }
    // The series diverges eventually; stop before the terms start growing.
    if (std::fabs(a) > prev) break;
    const double signed_a = (k % 4 == 0 || k % 4 == 1) ? a : -a;
    if (k % 2 == 0) {
      s.p += signed_a;
    } else {
      s.q += signed_a;
    }
    prev = std::fabs(a);
    if (std::fabs(a) < 1e-17) break;
  }
  return s;
}

// Y0 and Y1 for x in (0, 25] by Miller's backward recurrence of J.
Result<std::pair<double, double>, CellError> y01_small(double x) {
  const double m = std::ceil(x);
  const double s = std::floor(std::sqrt(40 * std::max(x, 1.0)));
  auto l = static_cast<std::size_t>(m + s);
  if (l % 2) ++l;
  const std::size_t k_start = l + 30;
  std::vector<double> j(l + 32, 0.0);
  j[k_start] = 1e-30;
  for (std::size_t k = k_start; k >= 1; --k) {
    double v = (2.0 * static_cast<double>(k) / x) * j[k] - j[k + 1];
    if (std::fabs(v) > 1e250) {
      for (double& e : j) e *= 1e-250;
      v *= 1e-250;
    }
    j[k - 1] = v;
  }
  double d = j[0];
  for (std::size_t i = 2; i <= k_start; i += 2) d += 2 * j[i];
  if (d != 0) {
    for (double& e : j) e /= d;
  }
  constexpr double gamma_e = 0.5772156649015329;
  const double g = std::log(x / 2) + gamma_e;
  double sum0 = 0;
  double sum1 = 0;
  for (std::size_t k = 1; k <= k_start / 2; ++k) {
    const double sign = (k % 2) ? -1.0 : 1.0;
    sum0 += sign * j[2 * k] / static_cast<double>(k);
    sum1 += sign * (j[2 * k - 1] - j[2 * k + 1]) / static_cast<double>(k);
  }
  const double y0 = (2 / pi) * g * j[0] - (4 / pi) * sum0;
  const double y1 = (2 / pi) * g * j[1] - (2 / pi) * j[0] / x + (2 / pi) * sum1;
  if (!std::isfinite(y0) || !std::isfinite(y1)) return Err{CellError::Num};
  return std::pair{y0, y1};
}

Result<double, CellError> y_large(double x, double n, double chi) {
  const Asymptotic s = hankel(x, n);
  const double a = std::sqrt(2 / (pi * x));
  const double y = a * (s.p * std::sin(chi) + s.q * std::cos(chi));
  const double j = a * (s.p * std::cos(chi) - s.q * std::sin(chi));
  if (!std::isfinite(y) || !std::isfinite(j)) return Err{CellError::Num};
  return y;
}

// K0 or K1 by the trapezoidal rule over the integral of cosh(νt)·exp(-x cosh t).
double k_integral(double x, double nu) {
  constexpr double h = 0.02;
  double sum = std::exp(-x) / 2;
  for (int i = 1;; ++i) {
    const double t = i * h;
    const double term = std::exp(std::log(1 + std::exp(-2 * nu * t)) + nu * t - std::numbers::ln2 - x * std::cosh(t));
    sum += term;
    if (t + h >= 800) break;
    if (term < 1e-18 * sum && x * std::cosh(t) > 50) break;
  }
  return sum * h;
}

// A number for the error functions, DELTA and GESTEP: saved workbooks show a boolean (even one
// in a cell) gives #VALUE! here rather than 1 or 0; everything else reads as util::num does.
Result<double, CellError> no_bool_num(Args args, std::size_t pos) {
  if (pos < args.size() && args[pos].value.scalar().is_bool()) return Err{CellError::Value};
  return util::num(args, pos);
}

// no_bool_num of an optional position; def when the argument is left out.
Result<double, CellError> no_bool_opt_num(Args args, std::size_t pos, double def) {
  if (pos >= args.size()) return def;
  return no_bool_num(args, pos);
}

// The four Bessel functions' arguments: x, then the order.
Result<std::pair<double, int>, CellError> x_and_order(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto n = order(args);
  if (!n) return Err{n.error()};
  return std::pair{*x, *n};
}

// Y and K of order n from orders 0 and 1 by the upward recurrence
// f(k+1) = (2k/x)·f(k) + sign·f(k-1), which is stable for both (sign -1 for Y, +1 for K).
FnResult recur_up(double f0, double f1, int n, double x, double sign) {
  if (n == 0) return Value::number(f0);
  double prev = f0;
  double cur = f1;
  for (int k = 1; k < n; ++k) {
    const double next = (2.0 * k / x) * cur + sign * prev;
    if (!std::isfinite(next)) return Err{CellError::Num};
    prev = cur;
    cur = next;
  }
  return Value::number(cur);
}

}  // namespace

double erf_series_or_gamma(double x) {
  if (std::isnan(x)) return nan;
  if (x == 0) return 0;
  if (std::fabs(x) < 0.5) return erf_series(x);
  const double p = special::reg_gamma_p(0.5, x * x);
  return x < 0 ? -p : p;
}

FnResult delta(Args args) {
  auto a = no_bool_num(args, 0);
  if (!a) return Err{a.error()};
  auto b = no_bool_opt_num(args, 1, 0);
  if (!b) return Err{b.error()};
  return Value::number(*a == *b ? 1 : 0);
}

FnResult gestep(Args args) {
  auto a = no_bool_num(args, 0);
  if (!a) return Err{a.error()};
  auto b = no_bool_opt_num(args, 1, 0);
  if (!b) return Err{b.error()};
  return Value::number(*a >= *b ? 1 : 0);
}

FnResult erf_fn(Args args) {
  auto lo = no_bool_num(args, 0);
  if (!lo) return Err{lo.error()};
  if (!util::supplied(args, 1)) return Value::number(erf_series_or_gamma(*lo));
  auto hi = no_bool_num(args, 1);
  if (!hi) return Err{hi.error()};
  return Value::number(erf_series_or_gamma(*hi) - erf_series_or_gamma(*lo));
}

FnResult erf_precise(Args args) {
  auto x = no_bool_num(args, 0);
  if (!x) return Err{x.error()};
  return Value::number(erf_series_or_gamma(*x));
}

FnResult erfc_fn(Args args) {
  auto x = no_bool_num(args, 0);
  if (!x) return Err{x.error()};
  return Value::number(erfc_value(*x));
}

FnResult besselj(Args args) {
  auto xn = x_and_order(args);
  if (!xn) return Err{xn.error()};
  const auto [x, n] = *xn;
  const double points = std::ceil((std::fabs(x) + n) * 2 + 64);
  if (points <= 4000000) {
    // The trapezoidal rule is spectrally accurate on the periodic Bessel integrand.
    const int count = static_cast<int>(points);
    const double h = 2 * pi / count;
    double sum = 0;
    for (int k = 0; k < count; ++k) sum += std::cos(static_cast<double>(n) * k * h - x * std::sin(k * h));
    return Value::number(sum / count);
  }
  const double z = std::fabs(x);
  const Asymptotic s = hankel(z, n);
  const double chi = z - (n / 2.0 + 0.25) * pi;
  const double a = std::sqrt(2 / (pi * z));
  double j = a * (s.p * std::cos(chi) - s.q * std::sin(chi));
  const double y = a * (s.p * std::sin(chi) + s.q * std::cos(chi));
  if (!std::isfinite(j) || !std::isfinite(y)) return Err{CellError::Num};
  if (x < 0 && n % 2) j = -j;
  return Value::number(j);
}

FnResult bessely(Args args) {
  auto xn = x_and_order(args);
  if (!xn) return Err{xn.error()};
  const auto [x, n] = *xn;
  if (!(x > 0)) return Err{CellError::Num};
  double y0, y1;
  if (x > 25) {
    auto a = y_large(x, 0, x - pi / 4);
    if (!a) return Err{a.error()};
    auto b = y_large(x, 1, x - 3 * pi / 4);
    if (!b) return Err{b.error()};
    y0 = *a;
    y1 = *b;
  } else {
    auto ys = y01_small(x);
    if (!ys) return Err{ys.error()};
    y0 = ys->first;
    y1 = ys->second;
  }
  return recur_up(y0, y1, n, x, -1.0);
}

FnResult besseli(Args args) {
  auto xn = x_and_order(args);
  if (!xn) return Err{xn.error()};
  const auto [x, n] = *xn;
  if (x == 0) return Value::number(n == 0 ? 1 : 0);
  double s = 1;
  double t = 1;
  const double q = x * x / 4;
  for (int k = 1; k <= 1000000; ++k) {
    t = t * q / ((static_cast<double>(k) + n) * k);
    s += t;
    if (t < s * 1e-17) break;
  }
  if (!std::isfinite(s)) return Err{CellError::Num};
  double v = std::exp(std::log(s) + n * std::log(std::fabs(x) / 2) - special::ln_gamma(n + 1.0));
  if (!std::isfinite(v)) return Err{CellError::Num};
  if (x < 0 && n % 2) v = -v;
  return Value::number(v);
}

FnResult besselk(Args args) {
  auto xn = x_and_order(args);
  if (!xn) return Err{xn.error()};
  const auto [x, n] = *xn;
  if (!(x > 0)) return Err{CellError::Num};
  const double k0 = k_integral(x, 0);
  if (n == 0) return Value::number(k0);
  const double k1 = k_integral(x, 1);
  if (!std::isfinite(k1)) return Err{CellError::Num};
  return recur_up(k0, k1, n, x, 1.0);
}

}  // namespace quorvane::engineering
