// Bessel functions of integer order, the error functions, DELTA and GESTEP.
#include <cmath>

#include "core/num.h"
#include "functions/eng_bessel_kernels.h"
#include "functions/eng_shared.h"
#include "functions/num_no_bool.h"
#include "functions/special_functions.h"

namespace quorvane::engineering {
namespace {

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

constexpr int max_order = 100000;

// The order argument: truncated, 0 to 100,000. At x = 0 any larger order is accepted too (every
// J and I of a positive order vanishes there); it is read as one past the limit.
Result<int, CellError> order(Args args, double x) {
  auto n = util::num(args, 1);
  if (!n) return Err{n.error()};
  const double t = std::trunc(*n);
  if (x == 0 && t > max_order) return max_order + 1;
  if (!(t >= 0 && t <= max_order)) return Err{CellError::Num};
  return static_cast<int>(t);
}

// The error functions, DELTA and GESTEP refuse a truth value as the rest of the old add-in does.
using util::num_no_bool;
using util::opt_num_no_bool;

// The four Bessel functions' arguments: x, then the order. A boolean x is #VALUE! in saved
// workbooks, as for the error functions.
Result<std::pair<double, int>, CellError> x_and_order(Args args) {
  auto x = num_no_bool(args, 0);
  if (!x) return Err{x.error()};
  auto n = order(args, *x);
  if (!n) return Err{n.error()};
  return std::pair{*x, *n};
}

FnResult finite(double v) {
  if (!std::isfinite(v)) return Err{CellError::Num};
  return Value::number(v);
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
  auto a = num_no_bool(args, 0);
  if (!a) return Err{a.error()};
  auto b = opt_num_no_bool(args, 1, 0);
  if (!b) return Err{b.error()};
  return Value::number(*a == *b ? 1 : 0);
}

FnResult gestep(Args args) {
  auto a = num_no_bool(args, 0);
  if (!a) return Err{a.error()};
  auto b = opt_num_no_bool(args, 1, 0);
  if (!b) return Err{b.error()};
  return Value::number(*a >= *b ? 1 : 0);
}

FnResult erf_fn(Args args) {
  auto lo = num_no_bool(args, 0);
  if (!lo) return Err{lo.error()};
  if (!util::supplied(args, 1)) return Value::number(erf_series_or_gamma(*lo));
  auto hi = num_no_bool(args, 1);
  if (!hi) return Err{hi.error()};
  return Value::number(erf_series_or_gamma(*hi) - erf_series_or_gamma(*lo));
}

FnResult erf_precise(Args args) {
  auto x = num_no_bool(args, 0);
  if (!x) return Err{x.error()};
  return Value::number(erf_series_or_gamma(*x));
}

FnResult erfc_fn(Args args) {
  auto x = num_no_bool(args, 0);
  if (!x) return Err{x.error()};
  return Value::number(erfc_value(*x));
}

FnResult besselj(Args args) {
  auto xn = x_and_order(args);
  if (!xn) return Err{xn.error()};
  const auto [x, n] = *xn;
  if (x == 0 && n > 0) return Value::number(0);
  return finite(bessel::jn(n, x));
}

FnResult bessely(Args args) {
  auto xn = x_and_order(args);
  if (!xn) return Err{xn.error()};
  const auto [x, n] = *xn;
  if (!(x > 0)) return Err{CellError::Num};
  return finite(bessel::yn(n, x));
}

FnResult besseli(Args args) {
  auto xn = x_and_order(args);
  if (!xn) return Err{xn.error()};
  const auto [x, n] = *xn;
  if (x == 0 && n > 0) return Value::number(0);
  return finite(bessel::in(n, x));
}

FnResult besselk(Args args) {
  auto xn = x_and_order(args);
  if (!xn) return Err{xn.error()};
  const auto [x, n] = *xn;
  if (!(x > 0)) return Err{CellError::Num};
  return finite(bessel::kn(n, x));
}

}  // namespace quorvane::engineering
