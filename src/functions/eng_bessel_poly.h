// The classic rational and polynomial approximations of the Bessel functions of orders 0 and 1,
// with the recurrences that build the higher orders from them. Saved workbooks carry the values
// of exactly these forms (about eight correct digits), so the worksheet functions use them where
// files show them.
#pragma once

namespace quorvane::engineering::bessel_poly {

double i0(double x);
double i1(double x);
double k0(double x);  // x > 0
double k1(double x);  // x > 0
double j0(double x);
double j1(double x);
double y0(double x);  // x > 0
double y1(double x);  // x > 0

// Order n ≥ 0. In: Miller's downward recurrence normalised by i0. K and Y: upward recurrence
// from orders 0 and 1. J: upward from orders 0 and 1 when |x| > n, else Miller's downward
// recurrence normalised by the sum rule. Results may be infinite.
double in(int n, double x);
double kn(int n, double x);
double yn(int n, double x);
double jn(int n, double x);

}  // namespace quorvane::engineering::bessel_poly
