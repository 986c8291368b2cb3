// The nonlinear method. The step list is followed literally, sums in index order, because runs
// are compared to the last bit: any reordering changes which points are evaluated.
#include "engine/solver/nlp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace quorvane::solver {
namespace {

// Minimises a worksheet objective under constraints with an augmented Lagrangian and projected
// gradient descent. Each outer round holds the multipliers and the penalty fixed while an inner
// loop takes line-searched steps inside the bounds, then updates both from the constraint
// violation that remains. Every point goes through evaluate, which draws on the evaluation budget
// shared with Trials; when that runs out, the current point is judged by finish. Residuals are
// first shaped so that every inequality reads g <= 0, which the penalty, the multiplier update and
// the violation measure rely on.
constexpr int max_outer = 40;
constexpr int max_accepted = 500;
constexpr int max_trials = 40;
constexpr double decrease_factor = 1e-4;
constexpr double min_step = 1e-12;
constexpr double max_step = 1e12;
constexpr double divergence = 1e15;
constexpr double start_penalty = 10.0;
constexpr double max_penalty = 1e10;

// Every goal becomes a minimisation: for Max a value of 7 becomes -7, and for a target of 10 it
// becomes (7 - 10)² = 9. Results carry this form, not the cell's own value.
double minimised(const Goal& goal, double v) {
  if (goal.is_max()) return -v;
  if (goal.is_min()) return v;
  const double d = v - goal.target();
  return d * d;
}

double augmented(double f, std::span<const double> g, std::span<const double> lambda, double mu,
                 std::span<const Row> rows) {
  const std::size_t n = std::min({rows.size(), g.size(), lambda.size()});
  double sum = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (rows[j].sense == Sense::Eq) {
      sum += (mu / 2.0) * g[j] * g[j] + lambda[j] * g[j];
    } else {
      // With mu = 10 and lambda = 0, g = 0.5 adds 25 / 20 = 1.25, while g = -0.5 adds nothing. The
      // argument order of max lets a NaN residual through to L, and the line search then rejects
      // the point.
      const double p = std::max(lambda[j] + mu * g[j], 0.0);
      sum += (p * p - lambda[j] * lambda[j]) / (2.0 * mu);
    }
  }
  return f + sum;
}

// The state at one point: minimised objective, shaped residuals, augmented value.
struct Point {
  std::vector<double> x;
  double f = 0;
  std::vector<double> g;
  // Valid only for the multipliers and penalty in force when it was computed.
  double L = 0;
};

class NlpRun {
 public:
  NlpRun(Trials& ev, std::span<const double> start, std::span<const double> lower, std::span<const double> upper,
         const Goal& goal)
      : ev_(ev), start_(start), lower_(lower), upper_(upper), goal_(goal), rows_(ev.rows()) {}

  Outcome solve();

 private:
  // Evaluates x into p (its L with the current multipliers); false when the budget is used up.
  bool evaluate(std::vector<double> x, Point& p) {
    auto a = ev_.eval(x);
    if (!a) return false;
    p.x = std::move(x);
    p.f = minimised(goal_, a->objective);
    p.g = shape(a->residuals, rows_);
    p.L = augmented(p.f, p.g, lambda_, mu_, rows_);
    return true;
  }
  // Clamps x into the box, variable by variable; entries without a bound in both lists stay as
  // they are.
  void project(std::vector<double>& x) const {
    const std::size_t n = std::min({x.size(), lower_.size(), upper_.size()});
    for (std::size_t i = 0; i < n; ++i) {
      if (x[i] < lower_[i]) x[i] = lower_[i];
      if (x[i] > upper_[i]) x[i] = upper_[i];
    }
  }
  std::optional<std::vector<double>> gradient(const std::vector<double>& x);
  Outcome finish(const Point& p) const;

  Trials& ev_;
  std::span<const double> start_;
  std::span<const double> lower_;
  std::span<const double> upper_;
  const Goal& goal_;
  std::span<const Row> rows_;
  std::vector<double> lambda_;
  double mu_ = start_penalty;
  bool budget_ = false;
  bool converged_ = false;
};

// Central differences of the augmented value, at two evaluations per variable that has room to
// move. None means the budget ran out partway.
std::optional<std::vector<double>> NlpRun::gradient(const std::vector<double>& x) {
  std::vector<double> out(start_.size(), 0.0);
  std::vector<double> probe = x;
  if (probe.size() < start_.size()) probe.resize(start_.size(), 0.0);
  Point pa, pb;
  for (std::size_t i = 0; i < start_.size(); ++i) {
    const double t = i < x.size() ? x[i] : 0.0;
    // The step grows with the variable: 1e-6 at 0, 5e-5 at 50.
    const double h = 1e-6 * std::max(std::abs(t), 1.0);
    const double lo = i < lower_.size() ? lower_[i] : -infinity;
    const double hi = i < upper_.size() ? upper_[i] : infinity;
    // A side that would leave the bounds collapses to t, making the difference one-sided; dividing
    // by b - a keeps the slope right in either case.
    const double a = lo <= t - h ? t - h : t;
    const double b = t + h <= hi ? t + h : t;
    if (!(a < b)) continue;  // no room on either side: a fixed variable costs nothing
    probe[i] = a;
    if (!evaluate(probe, pa)) return std::nullopt;
    probe = std::move(pa.x);
    probe[i] = b;
    if (!evaluate(probe, pb)) return std::nullopt;
    probe = std::move(pb.x);
    probe[i] = t;
    const double q = (pb.L - pa.L) / (b - a);
    // A slope that is not finite becomes 0, so the search leaves that variable where it is.
    out[i] = std::isfinite(q) ? q : 0.0;
  }
  return out;
}

Outcome NlpRun::finish(const Point& p) const {
  double scale = 1.0;
  for (const Row& r : rows_)
    if (!r.rhs_cell) scale = std::max(scale, std::abs(r.rhs));
  const double viol = violation(p.g, rows_);
  const double tol = 1e-6 * scale;
  // With a largest constant right side of 200, tol is 2e-4: a violation above 2e-3 is no solution,
  // and one between the two is returned as solved but incomplete unless the run converged.
  if (viol > 10 * tol) {
    if (budget_) return Outcome{Outcome::Exhausted{}};
    return Outcome{Outcome::Infeasible{}};
  }
  return Outcome{Outcome::Solved{p.x, p.f, !budget_ && (converged_ || viol <= tol)}};
}

Outcome NlpRun::solve() {
  std::vector<double> x0(start_.begin(), start_.end());
  project(x0);
  lambda_.assign(rows_.size(), 0.0);
  mu_ = start_penalty;

  Point cur;
  if (!evaluate(std::move(x0), cur)) return Outcome{Outcome::Exhausted{}};
  if (!std::isfinite(cur.f)) return Outcome{Outcome::Infeasible{}};

  double scale = 1.0;
  for (const Row& r : rows_)
    if (!r.rhs_cell) scale = std::max(scale, std::abs(r.rhs));
  double previous = violation(cur.g, rows_);
  const double big = (std::abs(cur.f) + 1.0) * divergence;
  double step = 1.0;

  for (int outer = 0; outer < max_outer; ++outer) {
    // The multipliers or the penalty may have changed at the end of the last round, so the stored
    // L must be recomputed before trial points are compared with it.
    cur.L = augmented(cur.f, cur.g, lambda_, mu_, rows_);
    auto grad = gradient(cur.x);
    if (!grad) {
      budget_ = true;
      return finish(cur);
    }
    if (outer == 0) {
      double largest = 0;
      for (double c : *grad) largest = std::max(largest, std::abs(c));
      // Scales the first trial so that no variable moves by more than 1: a largest slope of 50
      // gives a step of 0.02. Later rounds carry on with the step they inherit.
      step = largest == 0 ? 1.0 : 1.0 / largest;
    }

    bool inner_converged = false;
    int stall = 0;
    Point y;
    for (int accepted = 0;;) {
      // Backtracking line search along the projected negative gradient.
      double s = step;
      bool found = false;
      for (int trial = 0; trial < max_trials; ++trial) {
        std::vector<double> yx = cur.x;
        const std::size_t n = std::min(yx.size(), grad->size());
        for (std::size_t i = 0; i < n; ++i) yx[i] = cur.x[i] - s * (*grad)[i];
        project(yx);
        if (!evaluate(std::move(yx), y)) {
          budget_ = true;
          return finish(cur);
        }
        const std::size_t m = std::min({grad->size(), cur.x.size(), y.x.size()});
        double dec = 0;
        // Uses the move left after projection, so a variable held at its bound promises no
        // decrease.
        for (std::size_t i = 0; i < m; ++i) dec += (*grad)[i] * (cur.x[i] - y.x[i]);
        // The value must fall by at least a small share of what the slope promises. A point whose
        // L is not finite fails too, and the step shrinks to a quarter.
        if (std::isfinite(y.L) && y.L <= cur.L - decrease_factor * dec) {
          found = true;
          break;
        }
        s = s / 4.0;
      }
      // No step length gave enough decrease, so the point counts as a minimum for this round's
      // multipliers.
      if (!found) {
        inner_converged = true;
        if (ev_.evaluations >= ev_.max_evaluations) budget_ = true;
        break;
      }
      if (ev_.evaluations >= ev_.max_evaluations) budget_ = true;

      if (std::abs(y.f) > big) return Outcome{Outcome::Unbounded{}};
      const std::size_t ny = std::min(y.x.size(), start_.size());
      for (std::size_t i = 0; i < ny; ++i)
        if (std::abs(y.x[i]) > (std::abs(start_[i]) + 1.0) * divergence) return Outcome{Outcome::Unbounded{}};

      const std::vector<double> d = diff(y.x, cur.x);
      double largest_d = 0, largest_y = 0;
      for (double v : d) largest_d = std::max(largest_d, std::abs(v));
      for (double v : y.x) largest_y = std::max(largest_y, std::abs(v));
      // Counts consecutive steps that barely move the point or barely change L; the third ends the
      // inner loop. A point pinned in a corner of the box ends this way, since its accepted moves
      // are zero.
      if (largest_d <= 1e-10 * std::max(1.0, largest_y) || std::abs(cur.L - y.L) <= 1e-13 * (std::abs(cur.L) + 1.0))
        ++stall;
      else
        stall = 0;
      if (stall > 2) {
        cur = std::move(y);
        inner_converged = true;
        break;
      }

      auto grad_y = gradient(y.x);
      if (!grad_y) {
        // y has already passed the decrease test, so it is kept even though its gradient could not
        // be finished.
        cur = std::move(y);
        budget_ = true;
        return finish(cur);
      }

      const std::vector<double> r = diff(*grad_y, *grad);
      const std::size_t k = std::min(d.size(), r.size());
      double sy = 0, ss = 0;
      for (std::size_t i = 0; i < k; ++i) sy += d[i] * r[i];
      for (double v : d) ss += v * v;
      // The step is the inverse of the curvature measured along the last move: d = 0.5 with a
      // gradient change of 2 gives 0.25 / 1 = 0.25. Without positive curvature it grows to four
      // times the accepted step.
      if (sy > 0) step = std::clamp(ss / sy, min_step, max_step);
      else step = std::min(4.0 * s, max_step);

      cur = std::move(y);
      grad = std::move(grad_y);
      ++accepted;
      bool all_zero = true;
      for (double c : *grad) all_zero = all_zero && c == 0.0;
      if (all_zero) {
        inner_converged = true;
        break;
      }
      // Leaves inner_converged false, so this round cannot end the run as converged.
      if (accepted >= max_accepted) break;
    }

    if (budget_) return finish(cur);

    const double viol = violation(cur.g, rows_);
    const std::size_t nl = std::min({lambda_.size(), cur.g.size(), rows_.size()});
    for (std::size_t j = 0; j < nl; ++j) {
      // Must use the penalty the round was solved with, hence before mu_ is raised below. With
      // lambda = 0, mu = 10 and g = 0.2 the new multiplier is 2; for an inequality a negative
      // result becomes 0.
      const double u = lambda_[j] + mu_ * cur.g[j];
      lambda_[j] = rows_[j].sense == Sense::Eq ? u : std::max(u, 0.0);
    }
    if (inner_converged && viol <= 1e-8 * scale) {
      converged_ = true;
      return finish(cur);
    }
    // The penalty rises tenfold only when the violation fell by less than a factor of four: from
    // 0.8 to 0.3 raises it, from 0.8 to 0.1 does not.
    if (viol > previous / 4.0) mu_ = std::min(10.0 * mu_, max_penalty);
    previous = viol;
  }
  return finish(cur);
}

}  // namespace

// Flips Ge rows so that a positive entry means a breach: x >= 5 at x = 3 has residual -2 and
// shaped value 2.
std::vector<double> shape(std::span<const double> residuals, std::span<const Row> rows) {
  const std::size_t n = std::min(residuals.size(), rows.size());
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = rows[i].sense == Sense::Ge ? -residuals[i] : residuals[i];
  return out;
}

// The largest single breach, not a sum. Equalities count in both directions, inequalities only
// when positive, so g must come from shape.
double violation(std::span<const double> g, std::span<const Row> rows) {
  const std::size_t n = std::min(g.size(), rows.size());
  double worst = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (std::isnan(g[j])) continue;
    const double v = rows[j].sense == Sense::Eq ? std::abs(g[j]) : std::max(g[j], 0.0);
    worst = std::max(worst, v);
  }
  return worst;
}

std::vector<double> diff(std::span<const double> a, std::span<const double> b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = a[i] - b[i];
  return out;
}

// The run keeps references to its arguments, which is sound because it ends within this call.
Outcome nlp(Trials& ev, std::span<const double> start, std::span<const double> lower,
            std::span<const double> upper, const Goal& goal) {
  return NlpRun(ev, start, lower, upper, goal).solve();
}

}  // namespace quorvane::solver
