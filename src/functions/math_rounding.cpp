// ROUND and its neighbours, rounding to multiples (CEILING, FLOOR and their variants), INT,
// TRUNC, MOD, QUOTIENT, ABS and SIGN. All work on the 15 significant decimal digits of a number.
#include "functions/math_specs.h"

#include <algorithm>
#include <cmath>

#include "core/num.h"
#include "functions/calc_kernel.h"
#include "functions/math_args.h"
#include "functions/util.h"

namespace quorvane::math {
namespace {

using detail::number;
using detail::sig15;
using Nums2 = std::array<double, 2>;

// Up and Down are measured from zero, not along the number line, so -2.1 at 0 decimals goes to -3
// with Up and to -2 with Down.
enum class Dir { Up, Down };

// Rounds |x| away from zero (Up) or toward zero (Down) at `digits` decimals.
double round_dir(double x, std::int32_t digits, Dir dir) {
  // Zero, infinities and NaN come back unchanged, so the scaling below sees a finite magnitude
  // above zero.
  if (x == 0 || !std::isfinite(x)) return x;
  const double b = sig15(std::fabs(x));
  double magnitude;
  if (digits >= 0) {
    const double e = std::pow(10.0, digits);
    // Beyond 17 digits the float has no fraction left to round.
    if (b * e >= 1e17 || !std::isfinite(b * e)) return x;
    // The product is cut to 15 digits before ceil or floor sees it, since binary noise would move
    // the result a whole unit: 4.35 * 100 gives 434.99999999999994, which floor alone would turn
    // into 434 and so 4.34.
    const double f = sig15(b * e);
    magnitude = sig15((dir == Dir::Up ? std::ceil(f) : std::floor(f)) / e);
  } else {
    // Negative digits divide by a whole power of ten, because 100 is exact in binary and 0.01 is
    // not. With 1234 at -2 digits, q is 12.34, so Up gives 1300 and Down 1200.
    const double p = std::pow(10.0, -digits);
    if (b / p >= 1e17 || !std::isfinite(b / p)) return x;
    const double q = sig15(b / p);
    magnitude = p * (dir == Dir::Up ? std::ceil(q) : std::floor(q));
  }
  return x < 0 ? -magnitude : magnitude;
}

// The number is read before the digits, so when both are errors the number's own is the answer.
FnResult round(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto d = util::opt_num(args, 1, 0);
  if (!d) return Err{d.error()};
  return number(util::round_half_away(*x, kernel::round_digits(*d)));
}

// The direction is a template argument so that each table row can name a ready function; ROUNDUP,
// ROUNDDOWN and TRUNC all run through here.
template <Dir D>
FnResult round_toward(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto d = util::opt_num(args, 1, 0);
  if (!d) return Err{d.error()};
  return number(round_dir(*x, kernel::round_digits(*d), D));
}

// The zero test comes before the sign test, so a zero number or multiple gives 0 whatever the
// other's sign. Past both tests x / m is positive: -10 and -3 give 3.33, then 3, then -9.
FnResult mround(const Nums2& v) {
  const auto [x, m] = v;
  if (x == 0 || m == 0) return number(0);
  if ((x < 0) != (m < 0)) return Err{CellError::Num};
  return number(sig15(util::round_half_away(x / m, 0) * m));
}

// The sign of s steers the direction for negative x: -2.5 with 2 gives ceil(-1.25) = -1 and so -2,
// while -2.5 with -2 gives ceil(1.25) = 2 and so -4.
FnResult ceiling(const Nums2& v) {
  const auto [x, s] = v;
  if (x == 0 || s == 0) return number(0);
  if (x > 0 && s < 0) return Err{CellError::Num};
  return number(sig15(std::ceil(sig15(x / s)) * s));
}

FnResult floor_(const Nums2& v) {
  const auto [x, s] = v;
  // Unlike ceiling, a zero significance is a division by zero here unless the number is zero too.
  if (s == 0) return x == 0 ? number(0) : FnResult(Err{CellError::Div0});
  if (x == 0) return number(0);
  if (x > 0 && s < 0) return Err{CellError::Num};
  // Without the inner sig15, 0.3 / 0.1 is 2.9999999999999996 and would floor to 2, giving 0.2
  // instead of 0.3.
  return number(sig15(std::floor(sig15(x / s)) * s));
}

// An optional significance counts when given, even as an empty cell (which reads as 0).
Result<double, CellError> significance(Args args) {
  // A step of 1 makes the callers round to whole numbers.
  if (!util::supplied(args, 1)) return 1.0;
  return util::num(args, 1);
}

enum class Math { Ceiling, Floor };

// All the arguments are read before the zero shortcut, so an error in the mode is reported even
// for a zero number.
template <Math K>
FnResult round_math(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto s = significance(args);
  if (!s) return Err{s.error()};
  auto mode = util::opt_num(args, 2, 0);
  if (!mode) return Err{mode.error()};
  if (*x == 0 || *s == 0) return number(0);
  // Only the size of the significance matters; its sign is dropped.
  const double step = std::fabs(*s);
  const double f = sig15(*x / step);
  // A nonzero mode swaps ceil and floor for negative numbers only. CEILING.MATH of -5.5 by 2 has f
  // = -2.75, giving -4 with mode 0 and -6 with mode 1.
  const bool plain = *x >= 0 || *mode == 0;
  double g;
  if constexpr (K == Math::Ceiling) {
    g = plain ? std::ceil(f) : std::floor(f);
  } else {
    g = plain ? std::floor(f) : std::ceil(f);
  }
  return number(sig15(step * g));
}

// There is no mode and the significance loses its sign, so the direction never flips: -5 by -2
// gives -4 for Ceiling and -6 for Floor.
template <Math K>
FnResult round_precise(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto s = significance(args);
  if (!s) return Err{s.error()};
  if (*x == 0 || *s == 0) return number(0);
  const double step = std::fabs(*s);
  const double f = sig15(*x / step);
  const double g = K == Math::Ceiling ? std::ceil(f) : std::floor(f);
  return number(sig15(g * step));
}

// Floor goes toward negative infinity, so -1.5 becomes -2, where TRUNC gives -1.
double int_(double x) { return std::floor(x); }

FnResult mod(const Nums2& v) {
  const auto [x, d] = v;
  if (d == 0) return Err{CellError::Div0};
  // Flooring the quotient gives the remainder the divisor's sign: -3 by 2 is -3 + 4 = 1, and 3 by
  // -2 is 3 - 4 = -1.
  const double r = x - std::floor(x / d) * d;
  // Rounding in x / d can push the quotient up to the next integer and leave r on the wrong side
  // of zero; one divisor brings it back.
  if (r != 0 && (r < 0) != (d < 0)) return number(r + d);
  // A true remainder is smaller than its divisor, so one this large is rounding error in the
  // product and answers 0.
  if (std::fabs(r) >= std::fabs(d)) return number(0);
  return number(sig15(r));
}

FnResult quotient(const Nums2& v) {
  const auto [x, d] = v;
  if (d == 0) return Err{CellError::Div0};
  // Trunc drops the fraction toward zero, so -7 by 2 gives -3, not the -4 that flooring would
  // give.
  return number(std::trunc(sig15(x / d)));
}

double abs_(double x) { return std::fabs(x); }
double sign(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }

using detail::over_nums;
using detail::over_strict_nums;
using detail::unary;
constexpr auto M = Category::MathTrig;
// Used by CEILING and FLOOR alone; their .MATH and .PRECISE variants are listed under M.
constexpr auto C = Category::Compatibility;

// The wrapper must match the parameters of the function it names: finished for those taking Args,
// over_nums or over_strict_nums for Nums2, unary for a plain double. TRUNC shares ROUNDDOWN's code
// and differs in letting the digits be left out.
constexpr FnSpec rows[] = {
    // name             min max lift      cat impl                                  signature, description
    {"ROUND",           2,  2,  lift_all, M, finished<round>,                       "ROUND(number, num_digits)", "Rounds a number to a given number of digits, halves away from zero."},
    {"ROUNDUP",         2,  2,  lift_all, M, finished<round_toward<Dir::Up>>,       "ROUNDUP(number, num_digits)", "Rounds a number away from zero to a given number of digits."},
    {"ROUNDDOWN",       2,  2,  lift_all, M, finished<round_toward<Dir::Down>>,     "ROUNDDOWN(number, num_digits)", "Rounds a number toward zero to a given number of digits."},
    {"MROUND",          2,  2,  lift_all, M, over_strict_nums<2, mround>,           "MROUND(number, multiple)", "Rounds a number to the nearest multiple."},
    {"CEILING",         2,  2,  lift_all, C, over_nums<2, ceiling>,                 "CEILING(number, significance)", "Rounds a number up to a multiple of significance."},
    {"CEILING.MATH",    1,  3,  lift_all, M, finished<round_math<Math::Ceiling>>,   "CEILING.MATH(number, [significance], [mode])", "Rounds a number up to the nearest integer or multiple."},
    {"CEILING.PRECISE", 1,  2,  lift_all, M, finished<round_precise<Math::Ceiling>>, "CEILING.PRECISE(number, [significance])", "Rounds a number toward positive infinity to a multiple."},
    {"ISO.CEILING",     1,  2,  lift_all, M, finished<round_precise<Math::Ceiling>>, "ISO.CEILING(number, [significance])", "Rounds a number toward positive infinity to a multiple."},
    {"FLOOR",           2,  2,  lift_all, C, over_nums<2, floor_>,                  "FLOOR(number, significance)", "Rounds a number down to a multiple of significance."},
    {"FLOOR.MATH",      1,  3,  lift_all, M, finished<round_math<Math::Floor>>,     "FLOOR.MATH(number, [significance], [mode])", "Rounds a number down to the nearest integer or multiple."},
    {"FLOOR.PRECISE",   1,  2,  lift_all, M, finished<round_precise<Math::Floor>>,  "FLOOR.PRECISE(number, [significance])", "Rounds a number toward negative infinity to a multiple."},
    {"INT",             1,  1,  lift_all, M, unary<int_>,                           "INT(number)", "Rounds a number down to the nearest integer."},
    {"TRUNC",           1,  2,  lift_all, M, finished<round_toward<Dir::Down>>,     "TRUNC(number, [num_digits])", "Cuts off the fractional part of a number at the given digits."},
    {"MOD",             2,  2,  lift_all, M, over_nums<2, mod>,                     "MOD(number, divisor)", "Remainder of a division, with the sign of the divisor."},
    {"QUOTIENT",        2,  2,  lift_all, M, over_strict_nums<2, quotient>,         "QUOTIENT(numerator, denominator)", "Integer part of a division."},
    {"ABS",             1,  1,  lift_all, M, unary<abs_>,                           "ABS(number)", "Absolute value of a number."},
    {"SIGN",            1,  1,  lift_all, M, unary<sign>,                           "SIGN(number)", "1 for positive, -1 for negative and 0 for zero."},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const FnSpec> rounding_specs() { return rows; }

}  // namespace quorvane::math
