// The Bessel functions of integer order as the worksheet computes them: J by the trapezoidal
// rule over one period of Bessel's integral (an asymptotic expansion for huge arguments), I by
// its power series, Y by Neumann's series over J values from Miller's backward recurrence (the
// expansion above 25), K by the trapezoidal rule over its integral; higher orders of Y and K by
// the upward recurrence. Every result may be infinite or NaN; the callers refuse those.
#pragma once

namespace quorvane::engineering::bessel {

double jn(int n, double x);
double in(int n, double x);
double yn(int n, double x);  // x > 0
double kn(int n, double x);  // x > 0

}  // namespace quorvane::engineering::bessel
