// Linearisation of a worksheet model and the linear program built from it.
#include "engine/solver/linearize.h"

#include <algorithm>
#include <cmath>

namespace quorvane::solver {
namespace {

// Fits a linear model to the worksheet by finite differences and turns it into a linear program.
// linearize evaluates the start, then one unit step per variable for the slopes, derives the
// constants from the start, and compares a last, irregular point with the prediction. Only a model
// that passes that comparison is returned, and linear_program then moves its constants to the
// right-hand sides.
constexpr double linear_tol = 1e-6;

bool all_finite(const Answer& a) {
  if (!std::isfinite(a.objective)) return false;
  return std::all_of(a.residuals.begin(), a.residuals.end(), [](double v) { return std::isfinite(v); });
}

// Whether v agrees with the prediction p within the tolerance scaled by S; NaN never agrees.
bool agrees(double v, double p, double s) { return std::isfinite(v) && std::abs(v - p) <= linear_tol * (std::abs(v) + 1.0 + s); }

}  // namespace

double test_offset(std::size_t j) {
  if (j % 2 == 0) return 1.7 + 0.3 * static_cast<double>(j % 5);
  return -0.6 - 0.2 * static_cast<double>(j % 3);
}

Result<LinearModel, std::string_view> linearize(Trials& ev, std::span<const double> start) {
  const std::size_t n = start.size();
  std::vector<double> x(start.begin(), start.end());
  auto base = ev.eval(x);
  if (!base) return Err<std::string_view>{"budget"};
  if (!all_finite(*base)) return Err<std::string_view>{"error"};
  const double f0 = base->objective;
  const std::vector<double>& r0 = base->residuals;

  LinearModel lin;
  lin.c.assign(n, 0.0);
  lin.rows.resize(r0.size());
  for (auto& line : lin.rows) line.a.assign(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    x[j] = start[j] + 1.0;
    auto step = ev.eval(x);
    // Restored from start rather than by subtracting 1, so no rounding error carries into the
    // later steps.
    x[j] = start[j];
    if (!step) return Err<std::string_view>{"budget"};
    // A step that reads NaN leaves a NaN slope; the prediction then becomes NaN too and the model
    // is refused as nonlinear.
    lin.c[j] = step->objective - f0;
    const std::size_t m = std::min(step->residuals.size(), r0.size());
    for (std::size_t i = 0; i < m; ++i) lin.rows[i].a[j] = step->residuals[i] - r0[i];
  }
  double s0 = 0;
  for (std::size_t j = 0; j < n; ++j) s0 += lin.c[j] * start[j];
  // For 3x + 5 from start 2, the values 11 and 14 give slope 3 and constant 11 - 6 = 5.
  lin.c0 = f0 - s0;
  for (std::size_t i = 0; i < lin.rows.size(); ++i) {
    double s = 0;
    for (std::size_t j = 0; j < n; ++j) s += lin.rows[i].a[j] * start[j];
    lin.rows[i].b = r0[i] - s;
  }

  std::vector<double> t(n);
  for (std::size_t j = 0; j < n; ++j) t[j] = start[j] + test_offset(j);
  auto at = ev.eval(t);
  if (!at) return Err<std::string_view>{"budget"};
  {
    double p = 0, s = 0;
    for (std::size_t j = 0; j < n; ++j) {
      p += lin.c[j] * t[j];
      // The sum of the terms' sizes widens the tolerance, so rounding error left by large terms
      // that cancel is not taken for curvature.
      s += std::abs(lin.c[j] * t[j]);
    }
    p = lin.c0 + p;
    if (!agrees(at->objective, p, s)) return Err<std::string_view>{"nonlinear"};
  }
  const std::size_t m = std::min(at->residuals.size(), lin.rows.size());
  for (std::size_t i = 0; i < m; ++i) {
    double p = 0, s = 0;
    for (std::size_t j = 0; j < n; ++j) {
      p += lin.rows[i].a[j] * t[j];
      s += std::abs(lin.rows[i].a[j] * t[j]);
    }
    p = lin.rows[i].b + p;
    if (!agrees(at->residuals[i], p, s)) return Err<std::string_view>{"nonlinear"};
  }
  return lin;
}

LinearProgram linear_program(const LinearModel& lin, std::span<const Row> rows, const Goal& goal) {
  LinearProgram lp;
  const std::size_t m = std::min(lin.rows.size(), rows.size());
  lp.rows.reserve(m + 1);
  // A residual 2x - 10 has b = -10 and becomes 2x (sense) 10.
  for (std::size_t i = 0; i < m; ++i) lp.rows.push_back(LpRow{lin.rows[i].a, rows[i].sense, -lin.rows[i].b});
  if (goal.is_max()) {
    lp.objective.resize(lin.c.size());
    // The constant c0 is left out here and for Min: it does not move the optimum, but the
    // program's objective value lacks it.
    for (std::size_t j = 0; j < lin.c.size(); ++j) lp.objective[j] = -lin.c[j];
  } else if (goal.is_min()) {
    lp.objective = lin.c;
  } else {
    lp.objective.assign(lin.c.size(), 0.0);
    // With target 20 and c0 = 5 the added row is c · x = 15.
    lp.rows.push_back(LpRow{lin.c, Sense::Eq, goal.target() - lin.c0});
  }
  return lp;
}

}  // namespace quorvane::solver
