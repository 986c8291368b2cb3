// Goal seek's search: secant steps, safeguarded bisection once the target is bracketed.
#pragma once

#include <cstdint>
#include <functional>

namespace quorvane::cmd::whatif {

struct SeekResult {
  double x = 0;      // the best point found
  double f = 0;      // its distance from the target (NaN when no candidate gave a number)
  std::uint32_t iterations = 0;
  bool converged = false;
};

// Looks for x with |f(x)| within the tolerance, starting at x0, evaluating f at most
// min(limit, 10,000) + 1 times. f answers NaN where the formula gives no number. A tolerance
// that is not a positive number is 0.001. Never fails: the closest point found is the answer.
SeekResult seek(double x0, const std::function<double(double)>& f, std::uint32_t limit, double tolerance);

}  // namespace quorvane::cmd::whatif
