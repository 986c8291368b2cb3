// Roots, powers and logarithms, PI, RAND and RANDBETWEEN, factorials, combinations and
// permutations, GCD and LCM, EVEN and ODD, SERIESSUM and MULTINOMIAL.
#include "functions/math_specs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "functions/math_args.h"
#include "functions/special_functions.h"
#include "functions/util.h"

namespace quorvane::math {
namespace {

using detail::number;
using detail::sig15;
using Nums1 = std::array<double, 1>;
using Nums2 = std::array<double, 2>;

constexpr double pi = 3.141592653589793;
constexpr double two_pow_53 = 9007199254740992.0;

bool is_whole(double x) { return std::floor(x) == x; }

FnResult sqrt_(const Nums1& v) {
  if (v[0] < 0) return Err{CellError::Num};
  return number(std::sqrt(v[0]));
}

FnResult sqrtpi(const Nums1& v) {
  if (v[0] < 0) return Err{CellError::Num};
  return number(std::sqrt(v[0] * pi));
}

FnResult power(const Nums2& v) {
  const auto [b, p] = v;
  if (b == 0) {
    if (p == 0) return Err{CellError::Num};
    if (p < 0) return Err{CellError::Div0};
    return number(0);
  }
  if (b < 0 && !is_whole(p)) return Err{CellError::Num};
  return number(std::pow(b, p));
}

double exp_(double x) { return std::exp(x); }

FnResult ln(const Nums1& v) {
  if (v[0] <= 0) return Err{CellError::Num};
  return number(std::log(v[0]));
}

FnResult log10_(const Nums1& v) {
  if (v[0] <= 0) return Err{CellError::Num};
  return number(std::log10(v[0]));
}

FnResult log(Args args) {
  // Both are read before any test: an error in the base wins over a bad number.
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto base = util::opt_num(args, 1, 10);
  if (!base) return Err{base.error()};
  if (*x <= 0 || *base <= 0) return Err{CellError::Num};
  if (*base == 1) return Err{CellError::Div0};
  if (*base == 10) return number(std::log10(*x));
  if (*base == 2) return number(std::log2(*x));
  return number(std::log(*x) / std::log(*base));
}

Value pi_(Args, Ctx&) { return Value::number(pi); }

Value rand(Args, Ctx& ctx) { return util::finish(Value::number(ctx.random())); }

Value randbetween(Args args, Ctx& ctx) {
  auto v = detail::nums<2>(args);
  if (!v) return util::finish(v.error());
  const double lo = std::ceil((*v)[0]);
  const double hi = std::floor((*v)[1]);
  if (lo > hi) return util::finish(CellError::Num);
  const double r = std::clamp(ctx.random(), 0.0, 1.0);
  return util::finish(Value::number(std::min(std::floor(r * (hi - lo + 1)) + lo, hi)));
}

FnResult fact(const Nums1& v) {
  const double t = std::trunc(v[0]);
  if (t < 0 || t > 170) return Err{CellError::Num};
  double p = 1;
  for (double f = 2; f <= t; f += 1) p *= f;
  return number(p);
}

FnResult factdouble(const Nums1& v) {
  const double t = std::trunc(v[0]);
  // -1 itself gives 1, but anything below it (-1.1 included) is refused before truncation.
  if (v[0] < -1 || t > 300) return Err{CellError::Num};
  double p = 1;
  for (double f = t; f > 1; f -= 2) p *= f;
  return number(p);
}

// C(n, k) for n ≥ k ≥ 0: exact products for moderate k, the log-gamma form beyond.
Result<double, CellError> binomial(double n, double k) {
  k = std::min(k, n - k);
  const double d = n - k;
  if (k > 10'000'000) {
    const double v = std::exp(special::ln_gamma(n + 1) - special::ln_gamma(k + 1) - special::ln_gamma(d + 1));
    if (!std::isfinite(v)) return Err{CellError::Num};
    return v;
  }
  double v = 1;
  for (double i = 1; i <= k; i += 1) {
    v = v * (d + i) / i;
    if (!std::isfinite(v)) return Err{CellError::Num};
  }
  return v < 9e15 ? std::round(v) : v;
}

FnResult combin(const Nums2& v) {
  const double n = std::trunc(v[0]);
  const double k = std::trunc(v[1]);
  if (n < k || n < 0 || k < 0) return Err{CellError::Num};
  auto c = binomial(n, k);
  if (!c) return Err{c.error()};
  return number(*c);
}

FnResult combina(const Nums2& v) {
  const double n = std::trunc(v[0]);
  const double k = std::trunc(v[1]);
  if (n < 0 || k < 0) return Err{CellError::Num};
  if (n == 0 && k > 0) return Err{CellError::Num};
  if (k == 0) return number(1);
  auto c = binomial(n + k - 1, k);
  if (!c) return Err{c.error()};
  return number(*c);
}

FnResult permut(const Nums2& v) {
  const double n = std::trunc(v[0]);
  const double k = std::trunc(v[1]);
  if (n < k || n < 0 || k < 0) return Err{CellError::Num};
  // Every factor is at least 1 and the product overflows long before k gets large.
  double p = 1;
  for (double i = 0; i < k; i += 1) {
    p *= n - i;
    if (!std::isfinite(p)) return Err{CellError::Num};
  }
  return number(p);
}

FnResult permutationa(const Nums2& v) {
  const double n = std::trunc(v[0]);
  const double k = std::trunc(v[1]);
  if (n < 0 || k < 0) return Err{CellError::Num};
  return number(std::pow(n, k));
}

// The numbers of all arguments, read the way GCD, LCM and MULTINOMIAL read them. A single value
// (a cell or a typed value) must be a number, text that reads as one, or an empty cell, which is
// skipped; a boolean refuses the call and a blank argument gives #N/A. The elements of an array
// that is not a range read like single values, so {4,"8",12} holds 8. A range's cells read so
// too (a cell holding "8" counts 8, one holding "eight" or TRUE refuses the call), and an empty
// one among them is 0. `only_empty` tells whether the arguments were all empty cells.
struct StrictNumbers {
  std::vector<double> xs;
  bool only_empty = true;
};

Result<StrictNumbers, CellError> strict_numbers(Args args) {
  StrictNumbers out;
  for (const Arg& a : args) {
    if (a.value.is_array()) {
      out.only_empty = false;
      for (const Value& e : a.value.as_array().data()) {
        if (e.is_number()) {
          out.xs.push_back(e.as_number());
        } else if (e.is_error()) {
          return Err{e.as_error()};
        } else if (e.is_empty()) {
          // A range's empty cell is a value of 0: LCM over empty cells is 0.
          if (a.by_ref) out.xs.push_back(0);
        } else {
          auto x = detail::strict_value(e, true);
          if (!x) return Err{x.error()};
          out.xs.push_back(*x);
        }
      }
      continue;
    }
    if (a.value.is_empty() && a.by_ref) continue;
    auto x = detail::strict_value(a.value, a.by_ref);
    if (!x) return Err{x.error()};
    out.only_empty = false;
    out.xs.push_back(*x);
  }
  return out;
}

// strict_numbers as whole numbers in 0 ≤ n < 2^53; arguments that are all empty cells give
// #VALUE!. A number below zero is refused before truncation, so −0.5 is refused too.
Result<std::vector<std::uint64_t>, CellError> integer_args(Args args) {
  auto read = strict_numbers(args);
  if (!read) return Err{read.error()};
  if (read->only_empty) return Err{CellError::Value};
  std::vector<std::uint64_t> out;
  out.reserve(read->xs.size());
  for (double x : read->xs) {
    const double t = std::trunc(x);
    if (!(x >= 0 && t < two_pow_53)) return Err{CellError::Num};
    out.push_back(static_cast<std::uint64_t>(t));
  }
  return out;
}

FnResult gcd(Args args) {
  auto xs = integer_args(args);
  if (!xs) return Err{xs.error()};
  std::uint64_t g = 0;
  for (std::uint64_t a : *xs) g = std::gcd(g, a);
  return number(static_cast<double>(g));
}

FnResult lcm(Args args) {
  auto xs = integer_args(args);
  if (!xs) return Err{xs.error()};
  constexpr std::uint64_t limit = 9007199254740992ULL;
  std::uint64_t value = 1;
  for (std::uint64_t a : *xs) {
    if (a == 0) return number(0);
    const std::uint64_t step = value / std::gcd(value, a);
    // a × step ≥ 2^53 is refused before the product could overflow 64 bits.
    if (step > (limit - 1) / a) return Err{CellError::Num};
    value = a * step;
  }
  return number(static_cast<double>(value));
}

FnResult even(const Nums1& v) {
  double c = std::ceil(sig15(std::fabs(v[0])));
  if (std::fmod(c, 2) != 0) c += 1;
  return number(v[0] < 0 ? -c : c);
}

FnResult odd(const Nums1& v) {
  double c = std::ceil(sig15(std::fabs(v[0])));
  if (std::fmod(c, 2) == 0) c += 1;
  return number(v[0] < 0 ? -c : c);
}

FnResult seriessum(Args args) {
  auto v = detail::strict_nums<3>(args);
  if (!v) return Err{v.error()};
  const auto [x, n, m] = *v;
  const auto coeffs = util::as_array(args[3].value);
  double total = 0;
  for (std::size_t i = 0; i < coeffs->data().size(); ++i) {
    const Value& c = coeffs->data()[i];
    if (c.is_error()) return Err{c.as_error()};
    if (!c.is_number()) return Err{CellError::Value};
    const double p = static_cast<double>(i) * m + n;
    if (x == 0) {
      if (p == 0) return Err{CellError::Num};
      if (p < 0) return Err{CellError::Div0};
      continue;
    }
    if (x < 0 && !is_whole(p)) return Err{CellError::Num};
    const double xp = std::pow(x, p);
    if (!std::isfinite(xp)) return Err{CellError::Num};
    total += c.as_number() * xp;
  }
  return number(total);
}

FnResult multinomial(Args args) {
  auto read = strict_numbers(args);
  if (!read) return Err{read.error()};
  double product = 1;
  double s = 0;
  for (double x : read->xs) {
    const double t = std::trunc(x);
    if (t < 0) return Err{CellError::Num};
    s += t;
    auto c = binomial(s, t);
    if (!c) return Err{c.error()};
    product *= *c;
    if (!std::isfinite(product)) return Err{CellError::Num};
  }
  return number(product);
}

using detail::over_nums;
using detail::unary;
constexpr auto M = Category::MathTrig;
constexpr auto S = Category::Statistical;

constexpr FnSpec rows[] = {
    // name          min max       lift       cat impl                       signature, description, volatile
    {"SQRT",         1,  1,        lift_all,  M, over_nums<1, sqrt_>,        "SQRT(number)", "Positive square root."},
    {"SQRTPI",       1,  1,        lift_all,  M, detail::over_nums_no_bool<1, sqrtpi>, "SQRTPI(number)", "Square root of the number times pi."},
    {"POWER",        2,  2,        lift_all,  M, over_nums<2, power>,        "POWER(number, power)", "Raises a number to a power."},
    {"EXP",          1,  1,        lift_all,  M, unary<exp_>,                "EXP(number)", "e raised to the given power."},
    {"LN",           1,  1,        lift_all,  M, over_nums<1, ln>,           "LN(number)", "Natural logarithm."},
    {"LOG",          1,  2,        lift_all,  M, finished<log>,              "LOG(number, [base])", "Logarithm to the given base (10 by default)."},
    {"LOG10",        1,  1,        lift_all,  M, over_nums<1, log10_>,       "LOG10(number)", "Base-10 logarithm."},
    {"PI",           0,  0,        lift_all,  M, pi_,                        "PI()", "The constant pi to 15 digits."},
    {"RAND",         0,  0,        lift_all,  M, rand,                       "RAND()", "A random number between 0 and 1, recalculated every time.", volatile_row},
    {"RANDBETWEEN",  2,  2,        lift_all,  M, randbetween,                "RANDBETWEEN(bottom, top)", "A random integer between two bounds, inclusive.", volatile_row},
    {"FACT",         1,  1,        lift_all,  M, over_nums<1, fact>,         "FACT(number)", "Factorial of a number."},
    {"FACTDOUBLE",   1,  1,        lift_all,  M, detail::over_nums_no_bool<1, factdouble>, "FACTDOUBLE(number)", "Double factorial of a number."},
    {"COMBIN",       2,  2,        lift_all,  M, over_nums<2, combin>,       "COMBIN(number, number_chosen)", "Number of combinations without repetition."},
    {"COMBINA",      2,  2,        lift_all,  M, over_nums<2, combina>,      "COMBINA(number, number_chosen)", "Number of combinations with repetition."},
    {"PERMUT",       2,  2,        lift_all,  S, over_nums<2, permut>,       "PERMUT(number, number_chosen)", "Number of ordered selections without repetition."},
    {"PERMUTATIONA", 2,  2,        lift_all,  S, over_nums<2, permutationa>, "PERMUTATIONA(number, number_chosen)", "Number of ordered selections with repetition."},
    {"GCD",          1,  variadic, lift_none, M, finished<gcd>,              "GCD(number1, [number2], ...)", "Greatest common divisor of integers."},
    {"LCM",          1,  variadic, lift_none, M, finished<lcm>,              "LCM(number1, [number2], ...)", "Least common multiple of integers."},
    {"EVEN",         1,  1,        lift_all,  M, over_nums<1, even>,         "EVEN(number)", "Rounds away from zero to the nearest even integer."},
    {"ODD",          1,  1,        lift_all,  M, over_nums<1, odd>,          "ODD(number)", "Rounds away from zero to the nearest odd integer."},
};

constexpr FnSpec series_rows[] = {
    {"SERIESSUM",   4, 4,        "1110",    M, finished<seriessum>,   "SERIESSUM(x, n, m, coefficients)", "Sum of a power series."},
    {"MULTINOMIAL", 1, variadic, lift_none, M, finished<multinomial>, "MULTINOMIAL(number1, [number2], ...)", "Ratio of the factorial of a sum to the product of factorials."},
};

}  // namespace

std::span<const FnSpec> powers_specs() { return rows; }
std::span<const FnSpec> series_specs() { return series_rows; }

}  // namespace quorvane::math
