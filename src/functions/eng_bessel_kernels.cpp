// Bessel kernels; see the header for the forms. Each follows its recipe step by step, in the same
// order of operations, so that results agree with the application's to the last digit or two.
#include "functions/eng_bessel_kernels.h"

#include <array>
#include <cmath>
#include <numbers>

#include "functions/special_functions.h"

namespace quorvane::engineering::bessel {
namespace {

constexpr double pi = std::numbers::pi;

// Points of the trapezoidal rule for J; above this the asymptotic expansion takes over.
constexpr double max_points = 4'000'000;

// Hankel's asymptotic expansion for large z: the sums P and Q of the order whose μ = 4n².
struct Hankel {
  double p = 0;
  double q = 0;
};

Hankel hankel(double mu, double z) {
  Hankel h{1, 0};
  double a = 1;
  for (int k = 1; k < 200; ++k) {
    const double odd = 2.0 * k - 1;
    const double next = a * (mu - odd * odd) / (8.0 * k * z);
    // The series diverges once its terms grow: stop before the first that does.
    if (std::fabs(next) > std::fabs(a)) break;
    a = next;
    const double term = (k % 4 == 0 || k % 4 == 1) ? a : -a;
    if (k % 2 == 0)
      h.p += term;
    else
      h.q += term;
    if (std::fabs(a) < 1e-17) break;
  }
  return h;
}

// J and Y of order n from the expansion; NaN when either is not finite.
struct Pair {
  double j = 0;
  double y = 0;
};

Pair asymptotic(int n, double z) {
  const Hankel h = hankel(4.0 * n * n, z);
  const double chi = z - (n / 2.0 + 0.25) * pi;
  const double amp = std::sqrt(2 / (pi * z));
  const double c = std::cos(chi), s = std::sin(chi);
  Pair r{amp * (h.p * c - h.q * s), amp * (h.p * s + h.q * c)};
  if (!std::isfinite(r.j) || !std::isfinite(r.y)) return {NAN, NAN};
  return r;
}

// Y0 and Y1 for 0 < x ≤ 25 by Neumann's series over J0, J1, ... from Miller's backward recurrence,
// normalised by the sum rule J0 + 2(J2 + J4 + ...) = 1.
Pair y01_series(double x) {
  const double m = std::ceil(x);
  const double s = std::floor(std::sqrt(40 * std::max(x, 1.0)));
  int l = static_cast<int>(m + s);
  if (l % 2 != 0) ++l;
  const int top = l + 30;
  // x ≤ 25 keeps l at 56 and the table at 88 values.
  std::array<double, 96> j{};
  j[static_cast<std::size_t>(top)] = 1e-30;
  for (int k = top; k >= 1; --k) {
    const auto at = static_cast<std::size_t>(k);
    double below = (2.0 * k / x) * j[at] - j[at + 1];
    if (std::fabs(below) > 1e250) {
      for (double& v : j) v *= 1e-250;
      below *= 1e-250;
    }
    j[at - 1] = below;
  }
  double d = j[0];
  double evens = 0;
  for (int k = 2; k <= top; k += 2) evens += j[static_cast<std::size_t>(k)];
  d += 2 * evens;
  if (d != 0)
    for (double& v : j) v /= d;
  constexpr double euler_gamma = 0.5772156649015329;
  const double g = std::log(x / 2) + euler_gamma;
  double s0 = 0, s1 = 0;
  for (int k = 1; k <= top / 2; ++k) {
    const double sign = k % 2 == 0 ? 1 : -1;
    const auto e = static_cast<std::size_t>(2 * k);
    s0 += sign * j[e] / k;
    s1 += sign * (j[e - 1] - j[e + 1]) / k;
  }
  Pair r;
  r.j = (2 / pi) * g * j[0] - (4 / pi) * s0;                       // Y0
  r.y = (2 / pi) * g * j[1] - (2 / pi) * j[0] / x + (2 / pi) * s1;  // Y1
  if (!std::isfinite(r.j) || !std::isfinite(r.y)) return {NAN, NAN};
  return r;
}

// K0 or K1: the integral of cosh(νt)·e^(-x·cosh t) over t ≥ 0 by the trapezoidal rule, step 0.02.
double k_integral(int nu, double x) {
  constexpr double step = 0.02;
  const double ln2 = std::log(2.0);
  double sum = std::exp(-x) / 2;
  for (int i = 1;; ++i) {
    const double t = i * step;
    const double term = std::exp(std::log(1 + std::exp(-2.0 * nu * t)) + nu * t - ln2 - x * std::cosh(t));
    sum += term;
    if (t + step >= 800) break;
    if (term < 1e-18 * sum && x * std::cosh(t) > 50) break;
  }
  return sum * step;
}

}  // namespace

double jn(int n, double x) {
  const double points = std::ceil((std::fabs(x) + n) * 2 + 64);
  if (points > max_points) {
    double v = asymptotic(n, std::fabs(x)).j;
    return x < 0 && n % 2 != 0 ? -v : v;
  }
  const int count = static_cast<int>(points);
  const double h = 2 * pi / count;
  double sum = 0;
  for (int k = 0; k < count; ++k) sum += std::cos(n * double(k) * h - x * std::sin(k * h));
  return (1.0 / count) * sum;
}

double in(int n, double x) {
  if (x == 0) return n == 0 ? 1 : 0;
  const double quarter = x * x / 4;
  double s = 1, t = 1;
  for (int k = 1; k <= 1'000'000; ++k) {
    t = t * quarter / ((double(k) + n) * k);
    s += t;
    if (t < s * 1e-17) break;
  }
  if (!std::isfinite(s)) return NAN;
  const double v = std::exp(std::log(s) + n * std::log(std::fabs(x) / 2) - special::ln_gamma(n + 1.0));
  return x < 0 && n % 2 != 0 ? -v : v;
}

double yn(int n, double x) {
  Pair y01;
  if (x > 25) {
    y01.j = asymptotic(0, x).y;
    y01.y = asymptotic(1, x).y;
  } else {
    y01 = y01_series(x);
  }
  if (!std::isfinite(y01.j) || !std::isfinite(y01.y)) return NAN;
  if (n == 0) return y01.j;
  double below = y01.j, y = y01.y;
  for (int k = 1; k < n && std::isfinite(y); ++k) {
    const double above = (2.0 * k / x) * y - below;
    below = y;
    y = above;
  }
  return y;
}

double kn(int n, double x) {
  const double k0 = k_integral(0, x);
  if (n == 0) return k0;
  double below = k0, k = k_integral(1, x);
  for (int i = 1; i < n && std::isfinite(k); ++i) {
    const double above = (2.0 * i / x) * k + below;
    below = k;
    k = above;
  }
  return k;
}

}  // namespace quorvane::engineering::bessel
