// Circular and hyperbolic functions, their inverses and reciprocals, DEGREES and RADIANS.
#include "functions/math_specs.h"

#include <cmath>

#include "functions/math_args.h"
#include "functions/util.h"

namespace quorvane::math {
namespace {

using detail::number;
using Nums1 = std::array<double, 1>;
using Nums2 = std::array<double, 2>;

constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
// Beyond 2^27 radians the periodic functions have lost every digit of the angle's fraction.
constexpr double angle_limit = 134217728.0;

// A function of one number that refuses angles beyond the limit and, when asked, zero.
enum class Zero { Allowed, Div0 };

// The hyperbolic reciprocals have no period, so no angle limit: COTH of a large number is 1.
template <double (*F)(double), Zero Z>
FnResult hyperbolic(const Nums1& v) {
  const double x = v[0];
  if (Z == Zero::Div0 && x == 0) return Err{CellError::Div0};
  return number(F(x));
}

template <double (*F)(double), Zero Z>
FnResult periodic(const Nums1& v) {
  const double x = v[0];
  if (std::fabs(x) >= angle_limit) return Err{CellError::Num};
  if (Z == Zero::Div0 && x == 0) return Err{CellError::Div0};
  return number(F(x));
}

// The circular functions reduce the angle by pi held to 64 bits (0xC.90FDAA22168C235p-2, a
// little above pi), the precision workbooks were calculated with: near a multiple of pi/2 the
// result is then the one saved files hold, so SIN(PI()) is 1.22514845490862E-16 rather than
// 1.2246467991473532E-16, and COT(PI()-1E-12) is -999788629259.2037. The remainder is exact, so
// the reduction loses nothing whatever the angle.
struct Reduced {
  long double r;  // in [-pi/4, pi/4]
  int quadrant;   // the angle is r plus quadrant × pi/2, modulo 2 pi
};

Reduced reduce(double x) {
  constexpr long double half_pi_64 = 0xC.90FDAA22168C235p-3L;
  int quo = 0;
  const long double r = std::remquo(static_cast<long double>(x), half_pi_64, &quo);
  return {r, quo & 3};
}

long double sin_reduced(const Reduced& a) {
  switch (a.quadrant) {
    case 0: return std::sin(a.r);
    case 1: return std::cos(a.r);
    case 2: return -std::sin(a.r);
    default: return -std::cos(a.r);
  }
}

long double cos_reduced(const Reduced& a) { return sin_reduced({a.r, (a.quadrant + 1) & 3}); }

double sin_(double x) { return static_cast<double>(sin_reduced(reduce(x))); }
double cos_(double x) { return static_cast<double>(cos_reduced(reduce(x))); }
double tan_(double x) {
  const Reduced a = reduce(x);
  return static_cast<double>(sin_reduced(a) / cos_reduced(a));
}
double cot(double x) {
  const Reduced a = reduce(x);
  return static_cast<double>(cos_reduced(a) / sin_reduced(a));
}
double coth(double x) { return 1 / std::tanh(x); }
double csc(double x) { return static_cast<double>(1 / sin_reduced(reduce(x))); }
double csch(double x) { return 1 / std::sinh(x); }
double sec(double x) { return static_cast<double>(1 / cos_reduced(reduce(x))); }
double sech(double x) { return 1 / std::cosh(x); }

FnResult asin_(const Nums1& v) {
  if (std::fabs(v[0]) > 1) return Err{CellError::Num};
  return number(std::asin(v[0]));
}

FnResult acos_(const Nums1& v) {
  if (std::fabs(v[0]) > 1) return Err{CellError::Num};
  return number(std::acos(v[0]));
}

double atan_(double x) { return std::atan(x); }

// ATAN2 takes x first: the angle of the point (x_num, y_num).
FnResult atan2_(const Nums2& v) {
  const auto [x, y] = v;
  if (x == 0 && y == 0) return Err{CellError::Div0};
  return number(std::atan2(y, x));
}

double sinh_(double x) { return std::sinh(x); }
double cosh_(double x) { return std::cosh(x); }
double tanh_(double x) { return std::tanh(x); }
double asinh_(double x) { return std::asinh(x); }

FnResult acosh_(const Nums1& v) {
  if (v[0] < 1) return Err{CellError::Num};
  return number(std::acosh(v[0]));
}

FnResult atanh_(const Nums1& v) {
  const double x = v[0];
  if (std::fabs(x) >= 1) return Err{CellError::Num};
  return number(0.5 * std::log1p((x + x) / (1 - x)));
}

double acot(double x) { return half_pi - std::atan(x); }

FnResult acoth(const Nums1& v) {
  const double x = v[0];
  if (std::fabs(x) <= 1) return Err{CellError::Num};
  return number(0.5 * std::log((1 + x) / (x - 1)));
}

double degrees(double x) { return x * 180 / pi; }
double radians(double x) { return x * pi / 180; }

using detail::over_nums;
using detail::unary;
constexpr auto M = Category::MathTrig;

constexpr FnSpec rows[] = {
    // name    min max lift      cat impl                                             signature, description
    {"SIN",     1, 1, lift_all, M, over_nums<1, periodic<sin_, Zero::Allowed>>,     "SIN(number)", "Sine of an angle in radians."},
    {"COS",     1, 1, lift_all, M, over_nums<1, periodic<cos_, Zero::Allowed>>,     "COS(number)", "Cosine of an angle in radians."},
    {"TAN",     1, 1, lift_all, M, over_nums<1, periodic<tan_, Zero::Allowed>>,     "TAN(number)", "Tangent of an angle in radians."},
    {"ASIN",    1, 1, lift_all, M, over_nums<1, asin_>,                             "ASIN(number)", "Arcsine in radians."},
    {"ACOS",    1, 1, lift_all, M, over_nums<1, acos_>,                             "ACOS(number)", "Arccosine in radians."},
    {"ATAN",    1, 1, lift_all, M, unary<atan_>,                                    "ATAN(number)", "Arctangent in radians."},
    {"ATAN2",   2, 2, lift_all, M, over_nums<2, atan2_>,                            "ATAN2(x_num, y_num)", "Angle of the point (x, y) from the x-axis in radians."},
    {"SINH",    1, 1, lift_all, M, unary<sinh_>,                                    "SINH(number)", "Hyperbolic sine."},
    {"COSH",    1, 1, lift_all, M, unary<cosh_>,                                    "COSH(number)", "Hyperbolic cosine."},
    {"TANH",    1, 1, lift_all, M, unary<tanh_>,                                    "TANH(number)", "Hyperbolic tangent."},
    {"ASINH",   1, 1, lift_all, M, unary<asinh_>,                                   "ASINH(number)", "Inverse hyperbolic sine."},
    {"ACOSH",   1, 1, lift_all, M, over_nums<1, acosh_>,                            "ACOSH(number)", "Inverse hyperbolic cosine."},
    {"ATANH",   1, 1, lift_all, M, over_nums<1, atanh_>,                            "ATANH(number)", "Inverse hyperbolic tangent."},
    {"COT",     1, 1, lift_all, M, over_nums<1, periodic<cot, Zero::Div0>>,         "COT(number)", "Cotangent of an angle in radians."},
    {"COTH",    1, 1, lift_all, M, over_nums<1, hyperbolic<coth, Zero::Div0>>,      "COTH(number)", "Hyperbolic cotangent."},
    {"CSC",     1, 1, lift_all, M, over_nums<1, periodic<csc, Zero::Div0>>,         "CSC(number)", "Cosecant of an angle in radians."},
    {"CSCH",    1, 1, lift_all, M, over_nums<1, hyperbolic<csch, Zero::Div0>>,      "CSCH(number)", "Hyperbolic cosecant."},
    {"SEC",     1, 1, lift_all, M, over_nums<1, periodic<sec, Zero::Allowed>>,      "SEC(number)", "Secant of an angle in radians."},
    {"SECH",    1, 1, lift_all, M, over_nums<1, hyperbolic<sech, Zero::Allowed>>,   "SECH(number)", "Hyperbolic secant."},
    {"ACOT",    1, 1, lift_all, M, unary<acot>,                                     "ACOT(number)", "Arccotangent in radians (0 to pi)."},
    {"ACOTH",   1, 1, lift_all, M, over_nums<1, acoth>,                             "ACOTH(number)", "Inverse hyperbolic cotangent."},
    {"DEGREES", 1, 1, lift_all, M, unary<degrees>,                                  "DEGREES(angle)", "Converts radians to degrees."},
    {"RADIANS", 1, 1, lift_all, M, unary<radians>,                                  "RADIANS(angle)", "Converts degrees to radians."},
};

}  // namespace

std::span<const FnSpec> trig_specs() { return rows; }

}  // namespace quorvane::math
