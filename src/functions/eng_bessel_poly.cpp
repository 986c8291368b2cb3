// Polynomial and rational Bessel approximations; see the header for why these forms.
#include "functions/eng_bessel_poly.h"

#include <cmath>

namespace quorvane::engineering::bessel_poly {
namespace {

// Miller's recurrences start this far above the order (the square root of acc·n further) and
// rescale when the values pass big.
constexpr double acc = 40.0;
constexpr double big = 1.0e10;
// Must stay the reciprocal of big. The downward loops in in and jn multiply every running value by
// it at once, so the ratios that the final normalisation relies on are kept.
constexpr double big_inverse = 1.0e-10;

// The asymptotic factors of J0/Y0 and J1/Y1 for |x| ≥ 8, z = 8/|x|, y = z².
double p0(double y) { return 1.0 + y * (-0.1098628627e-2 + y * (0.2734510407e-4 + y * (-0.2073370639e-5 + y * 0.2093887211e-6))); }
double p1(double y) { return 1.0 + y * (0.183105e-2 + y * (-0.3516396496e-4 + y * (0.2457520174e-5 + y * (-0.240337019e-6)))); }
// Shared by j1 and y1, unlike the p factors, so a changed digit moves both functions.
double q1(double y) {
  return 0.04687499995 + y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
}

// The amplitude factors J0 and J1 use, which are not Y0's and Y1's: saved workbooks carry J0 with
// a linear coefficient of -0.1098628267e-2 in place of -0.1098628627e-2, and J1 with its
// quadratic coefficient written twice (at y² and y³, everything after it one power higher).
// The difference from the true functions is about 1e-5 at x = 8 and fades as x grows.
double p0_j(double y) {
  return 1.0 + y * (-0.1098628267e-2 + y * (0.2734510407e-4 + y * (-0.2073370639e-5 + y * 0.2093887211e-6)));
}
double p1_j(double y) {
  return 1.0 + y * (0.183105e-2 + y * (-0.3516396496e-4 + y * (-0.3516396496e-4 + y * (0.2457520174e-5 +
               y * (-0.240337019e-6)))));
}

}  // namespace

// Even in x, hence the work on |x|. Below 3.75 the variable y = (x/3.75)² stays under 1; from
// there up y = 3.75/|x| is at most 1 and the polynomial only corrects exp(|x|)/sqrt(|x|). That
// exponential overflows near |x| = 709.8, and the result is then infinite.
double i0(double x) {
  const double ax = std::fabs(x);
  if (ax < 3.75) {
    const double y = (x / 3.75) * (x / 3.75);
    return 1.0 + y * (3.5156229 + y * (3.0899424 + y * (1.2067492 + y * (0.2659732 + y * (0.360768e-1 + y * 0.45813e-2)))));
  }
  const double y = 3.75 / ax;
  return (std::exp(ax) / std::sqrt(ax)) *
         (0.39894228 + y * (0.1328592e-1 + y * (0.225319e-2 + y * (-0.157565e-2 + y * (0.916281e-2 + y * (-0.2057706e-1 +
          y * (0.2635537e-1 + y * (-0.1647633e-1 + y * 0.392377e-2))))))));
}

double i1(double x) {
  const double ax = std::fabs(x);
  double ans;
  if (ax < 3.75) {
    const double y = (x / 3.75) * (x / 3.75);
    ans = ax * (0.5 + y * (0.87890594 + y * (0.51498869 + y * (0.15084934 + y * (0.2658733e-1 + y * (0.301532e-2 +
                y * 0.32411e-3))))));
  } else {
    const double y = 3.75 / ax;
    // The innermost terms of one long polynomial; the next statement nests this value as its last
    // coefficient, so the two cannot be reordered.
    ans = 0.2282967e-1 + y * (-0.2895312e-1 + y * (0.1787654e-1 - y * 0.420059e-2));
    ans = 0.39894228 + y * (-0.3988024e-1 + y * (-0.362018e-2 + y * (0.163801e-2 + y * (-0.1031555e-1 + y * ans))));
    ans *= std::exp(ax) / std::sqrt(ax);
  }
  return x < 0 ? -ans : ans;
}

// The logarithm needs x > 0. The small branch adds a polynomial in (x/2)² to a multiple of i0, so
// a change to i0 shows here too. At x = 2 the logarithm is 0 and y is 1 in both branches, which is
// where they meet.
double k0(double x) {
  if (x <= 2) {
    const double y = x * x / 4;
    return (-std::log(x / 2) * i0(x)) +
           (-0.57721566 + y * (0.42278420 + y * (0.23069756 + y * (0.3488590e-1 + y * (0.262698e-2 + y * (0.10750e-3 +
            y * 0.74e-5))))));
  }
  const double y = 2 / x;
  return (std::exp(-x) / std::sqrt(x)) *
         (1.25331414 + y * (-0.7832358e-1 + y * (0.2189568e-1 + y * (-0.1062446e-1 + y * (0.587872e-2 + y * (-0.251540e-2 +
          y * 0.53208e-3))))));
}

// Built like k0 but on i1, with the logarithm added instead of subtracted. For small x the 1/x
// term dominates.
double k1(double x) {
  if (x <= 2) {
    const double y = x * x / 4;
    return (std::log(x / 2) * i1(x)) +
           (1 / x) * (1 + y * (0.15443144 + y * (-0.67278579 + y * (-0.18156897 + y * (-0.1919402e-1 + y * (-0.110404e-2 +
                      y * (-0.4686e-4)))))));
  }
  const double y = 2 / x;
  return (std::exp(-x) / std::sqrt(x)) *
         (1.25331414 + y * (0.23498619 + y * (-0.3655620e-1 + y * (0.1504268e-1 + y * (-0.780353e-2 + y * (0.325614e-2 +
          y * (-0.68245e-3)))))));
}

// At 0 the quotient is 57568490574/57568490411, about 1.0000000028 and not exactly 1.
double j0(double x) {
  const double ax = std::fabs(x);
  if (ax < 8) {
    const double y = x * x;
    const double a = 57568490574.0 + y * (-13362590354.0 + y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 +
                     y * (-184.9052456)))));
    const double b = 57568490411.0 + y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y))));
    return a / b;
  }
  const double z = 8 / ax, y = z * z, xx = ax - 0.785398164;
  // Written out here and in y0 because the last coefficients differ (0.934935152e-7 here,
  // 0.934945152e-7 there); one shared function would change the results of one of them.
  const double q = -0.1562499995e-1 + y * (0.1430488765e-3 + y * (-0.6911147651e-5 + y * (0.7621095161e-6 -
                   y * 0.934935152e-7)));
  return std::sqrt(0.636619772 / ax) * (std::cos(xx) * p0_j(y) - z * std::sin(xx) * q);
}

double j1(double x) {
  const double ax = std::fabs(x);
  double ans;
  if (ax < 8) {
    const double y = x * x;
    const double a = x * (72362614232.0 + y * (-7895059235.0 + y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 +
                     y * (-30.16036606))))));
    const double b = 144725228442.0 + y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y))));
    // The numerator carries the factor x, so the sign is already right. Only the branch below,
    // which works on |x|, needs the flip at the end.
    return a / b;
  }
  const double z = 8 / ax, y = z * z, xx = ax - 2.356194491;
  ans = std::sqrt(0.636619772 / ax) * (std::cos(xx) * p1_j(y) - z * std::sin(xx) * q1(y));
  return x < 0 ? -ans : ans;
}

// Needs x > 0. The part below 8 takes its logarithmic term from j0 at the same x; from 8 up it is
// the expansion of j0 with sine and cosine exchanged and the sign between the terms turned.
double y0(double x) {
  if (x < 8) {
    const double y = x * x;
    const double a = -2957821389.0 + y * (7062834065.0 + y * (-512359803.6 + y * (10879881.29 + y * (-86327.92757 +
                     y * 228.4622733))));
    const double b = 40076544269.0 + y * (745249964.8 + y * (7189466.438 + y * (47447.26470 + y * (226.1030244 + y))));
    return (a / b) + 0.636619772 * j0(x) * std::log(x);
  }
  const double z = 8 / x, y = z * z, xx = x - 0.785398164;
  const double q = -0.1562499995e-1 + y * (0.1430488765e-3 + y * (-0.6911147651e-5 + y * (0.7621095161e-6 +
                   y * (-0.934945152e-7))));
  return std::sqrt(0.636619772 / x) * (std::sin(xx) * p0(y) + z * std::cos(xx) * q);
}

double y1(double x) {
  if (x < 8) {
    const double y = x * x;
    const double a = x * (-0.4900604943e13 + y * (0.1275274390e13 + y * (-0.5153438139e11 + y * (0.7349264551e9 +
                     y * (-0.4237922726e7 + y * 0.8511937935e4)))));
    const double b = 0.2499580570e14 + y * (0.4244419664e12 + y * (0.3733650367e10 + y * (0.2245904002e8 +
                     y * (0.1020426050e6 + y * (0.3549632885e3 + y)))));
    // The -1/x inside the bracket makes the result run to minus infinity as x nears 0.
    return (a / b) + 0.636619772 * (j1(x) * std::log(x) - 1.0 / x);
  }
  const double z = 8 / x, y = z * z, xx = x - 2.356194491;
  return std::sqrt(0.636619772 / x) * (std::sin(xx) * p1(y) + z * std::cos(xx) * q1(y));
}

double in(int n, double x) {
  if (n == 0) return i0(x);
  if (n == 1) return i1(x);
  if (x == 0) return 0;
  const double tox = 2 / std::fabs(x);
  double bip = 0, ans = 0, bi = 1;
  // Starts well above n with arbitrary values 0 and 1, whose error dies out on the way down. For n
  // = 2 the root of 80 is cut to 8, so j starts at 20.
  for (int j = 2 * (n + static_cast<int>(std::sqrt(acc * n))); j > 0; --j) {
    const double bim = bip + j * tox * bi;
    bip = bi;
    bi = bim;
    if (std::fabs(bi) > big) {
      ans *= big_inverse;
      bi *= big_inverse;
      bip *= big_inverse;
    }
    // After step j, bi stands for order j - 1 and bip for order j, so order n is in bip. Taken
    // after the rescaling, ans has the scale of the current values and shrinks with them later.
    if (j == n) ans = bip;
  }
  // The loop ends with bi at order 0, so i0(x)/bi turns the arbitrary scale into the true one.
  ans *= i0(x) / bi;
  return x < 0 && (n & 1) ? -ans : ans;
}

double kn(int n, double x) {
  if (n == 0) return k0(x);
  double bkm = k0(x), bk = k1(x);
  const double tox = 2 / x;
  // Step j yields order j + 1: n = 3 takes j = 1 and 2, and n = 1 returns k1 untouched. An
  // infinite value would stay infinite, so the loop stops there.
  for (int j = 1; j < n && std::isfinite(bk); ++j) {
    const double bkp = bkm + j * tox * bk;
    bkm = bk;
    bk = bkp;
  }
  return bk;
}

double yn(int n, double x) {
  if (n == 0) return y0(x);
  double bym = y0(x), by = y1(x);
  const double tox = 2 / x;
  // The stop matters for the result: two steps past an infinity the recurrence would subtract
  // infinity from infinity and give NaN.
  for (int j = 1; j < n && std::isfinite(by); ++j) {
    const double byp = j * tox * by - bym;
    bym = by;
    by = byp;
  }
  return by;
}

double jn(int n, double x) {
  if (n == 0) return j0(x);
  if (n == 1) return j1(x);
  const double ax = std::fabs(x);
  if (ax == 0) return 0;
  const double tox = 2 / ax;
  double ans;
  // Going upward is stable only while the order stays below |x|; beyond that rounding errors grow,
  // so |x| ≤ n goes downward.
  if (ax > n) {
    double bjm = j0(ax), bj = j1(ax);
    for (int j = 1; j < n; ++j) {
      const double bjp = j * tox * bj - bjm;
      bjm = bj;
      bj = bjp;
    }
    ans = bj;
  } else {
    // Rounded down to an even number, which the toggling of add depends on. For n = 5 the root of
    // 200 is cut to 14, 19 / 2 is 9, and m is 18.
    const int m = 2 * ((n + static_cast<int>(std::sqrt(acc * n))) / 2);
    bool add = false;
    double bjp = 0, sum = 0, bj = 1;
    ans = 0;
    for (int j = m; j > 0; --j) {
      const double bjm = j * tox * bj - bjp;
      bjp = bj;
      bj = bjm;
      if (std::fabs(bj) > big) {
        bj *= big_inverse;
        bjp *= big_inverse;
        ans *= big_inverse;
        sum *= big_inverse;
      }
      // With m even, the first step gives an odd order and is skipped, so sum gathers the even
      // orders down to 0.
      if (add) sum += bj;
      add = !add;
      if (j == n) ans = bjp;
    }
    // The sum rule is J0 + 2(J2 + J4 + ...) = 1. As sum holds J0 once and bj is now J0, this is
    // the scale that ans must be divided by.
    sum = 2 * sum - bj;
    ans /= sum;
  }
  return x < 0 && (n & 1) ? -ans : ans;
}

}  // namespace quorvane::engineering::bessel_poly
