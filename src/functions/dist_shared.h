// Distribution functions shared by the continuous distributions and the hypothesis tests.
#pragma once

namespace quorvane::stat {

// P(T > |t|) for Student's t with df degrees of freedom.
double t_upper(double t, double df);
// The t value whose upper tail is `target` (0 < target < 0.5); NaN when it cannot be bracketed.
double t_inv_upper(double target, double df);
// F distribution function and its upper tail.
double f_cdf(double x, double d1, double d2);
double f_upper(double x, double d1, double d2);

}  // namespace quorvane::stat
