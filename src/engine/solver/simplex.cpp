// Two-phase simplex on a dense tableau. Pivot choices and arithmetic follow one fixed order so
// that results repeat to the last bit.
#include "engine/solver/simplex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::solver {
namespace {

// Serves as the zero threshold for pricing, for pivot entries and for spotting steps that do not
// move; dividing by an entry smaller than this would magnify rounding error across the whole
// tableau.
constexpr double entry_tol = 1e-9;
constexpr double ratio_tie = 1e-12;
constexpr int dantzig_run = 50;  // degenerate pivots in a row before the lowest-index rule

// Compares against max - b, so the overflow test itself cannot wrap.
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

// A structural column: its variable and whether it adds or subtracts.
struct Column {
  std::size_t var;
  double sign;
};

Sense reversed(Sense s) {
  if (s == Sense::Le) return Sense::Ge;
  if (s == Sense::Ge) return Sense::Le;
  return s;
}

}  // namespace

// The product bounds one simplex iteration on the tableau solve_lp builds, which has at most m + n
// rows. For m = 10 and n = 5 it is 21 × 41 = 861, so the floor of 2,000,000,000 applies.
std::uint64_t work_budget(std::size_t m, std::size_t n) {
  const std::uint64_t mm = m, nn = n;
  const std::uint64_t rows = add_sat(add_sat(mm, mul_sat(2, nn)), 1);
  const std::uint64_t cols = add_sat(add_sat(mul_sat(2, mm), mul_sat(4, nn)), 1);
  return std::max<std::uint64_t>(2'000'000'000ull, mul_sat(rows, cols));
}

// Gauss-Jordan step: scales row r until its entry in c is 1, then clears c from the other rows and
// the objective. It leaves t.basis alone, so the caller must record c as basic in r.
void pivot(Tableau& t, std::size_t r, std::size_t c) {
  if (r >= t.rows() || c >= t.width) return;
  double* pr = t.row(r);
  // Held in a local because the scaling loop overwrites pr[c] while later cells still need the old
  // divisor; h below is copied for the same reason.
  const double p = pr[c];
  if (p == 0.0) return;
  for (std::size_t k = 0; k < t.width; ++k) pr[k] = pr[k] / p;
  for (std::size_t i = 0; i < t.rows(); ++i) {
    if (i == r) continue;
    double* ri = t.row(i);
    const double h = ri[c];
    if (h == 0.0) continue;
    for (std::size_t k = 0; k < t.width; ++k) ri[k] = ri[k] - h * pr[k];
  }
  const double h = t.objective[c];
  if (h != 0.0)
    for (std::size_t k = 0; k < t.width; ++k) t.objective[k] = t.objective[k] - h * pr[k];
}

// Expects each basic column to be a unit column with zero reduced cost, and right-hand sides of at
// least 0. It works in place, so a later call continues from the basis reached here.
SimplexEnd simplex(Tableau& t, std::span<const char> allowed, std::uint64_t& budget) {
  const std::uint64_t cost = std::max<std::uint64_t>(1, mul_sat(t.rows() + 1, t.width));
  if (budget < cost) return SimplexEnd::Limit;
  if (t.width < 2) {
    budget -= cost;
    return SimplexEnd::Optimal;
  }
  const std::size_t rhs = t.width - 1;
  int degenerate = 0;
  for (;;) {
    // Cannot wrap: the budget is checked against cost before the loop and again after each pivot.
    // The pass that only discovers optimality is charged too.
    budget -= cost;
    // Entering column.
    std::size_t enter = rhs;
    for (std::size_t c = 0; c < rhs; ++c) {
      if (c >= allowed.size() || !allowed[c]) continue;
      const double v = t.objective[c];
      // Written as a negation so that a NaN reduced cost is skipped as well.
      if (!(v < -entry_tol)) continue;
      if (degenerate > dantzig_run) {
        enter = c;
        break;
      }
      // enter == rhs means no candidate yet; the strict comparison keeps the lower index when
      // costs are equal.
      if (enter == rhs || v < t.objective[enter]) enter = c;
    }
    if (enter == rhs) return SimplexEnd::Optimal;
    // Leaving row: the smallest ratio, ties to the basic variable of lower index.
    std::size_t leave = t.rows();
    double best = 0;
    for (std::size_t r = 0; r < t.rows(); ++r) {
      const double a = t.row(r)[enter];
      // Only a positive entry makes its basic variable shrink as the entering one grows, so other
      // rows set no limit.
      if (!(a > entry_tol)) continue;
      // With right-hand sides 6 and 4 over entries 2 and 1 the ratios are 3 and 4: the first row
      // leaves, and the second keeps 4 - 3 = 1. Taking the larger ratio would turn a right-hand
      // side negative.
      const double ratio = t.row(r)[rhs] / a;
      if (leave == t.rows() || ratio < best - ratio_tie) {
        leave = r;
        best = ratio;
      } else if (ratio <= best + ratio_tie && t.basis[r] < t.basis[leave]) {
        leave = r;
        best = ratio;
      }
    }
    if (leave == t.rows()) return SimplexEnd::Unbounded;
    // best is how far the entering variable rises. One real step resets the count and brings back
    // the most-negative rule.
    degenerate = best <= entry_tol ? degenerate + 1 : 0;
    pivot(t, leave, enter);
    t.basis[leave] = enter;
    if (budget < cost) return SimplexEnd::Limit;
  }
}

Outcome solve_lp(std::span<const double> objective, std::span<const LpRow> rows, std::uint64_t& budget,
                 std::span<const double> lower, std::span<const double> upper) {
  const std::size_t n = objective.size();
  const std::size_t nb = std::min(lower.size(), upper.size());
  for (std::size_t j = 0; j < nb; ++j)
    if (lower[j] > upper[j]) return Outcome{Outcome::Infeasible{}};

  // Columns: x_j = offset_j + Σ sign × y over j's columns, every y at least 0.
  std::vector<Column> cols;
  std::vector<double> offset(n, 0.0);
  struct Bound {
    std::size_t col;
    double rhs;
  };
  std::vector<Bound> bounds;
  cols.reserve(2 * n);
  // Bounds 2..5 give x = 2 + y with an extra row y ≤ 3; an upper bound of 7 alone gives x = 7 - y;
  // a free variable becomes the difference of two columns.
  for (std::size_t j = 0; j < n; ++j) {
    const double lo = j < lower.size() ? lower[j] : -infinity;
    const double hi = j < upper.size() ? upper[j] : infinity;
    if (std::isfinite(lo)) {
      offset[j] = lo;
      cols.push_back({j, 1.0});
      if (std::isfinite(hi)) bounds.push_back({cols.size() - 1, hi - lo});
    } else if (std::isfinite(hi)) {
      offset[j] = hi;
      cols.push_back({j, -1.0});
    } else {
      cols.push_back({j, 1.0});
      cols.push_back({j, -1.0});
    }
  }
  const std::size_t ns = cols.size();
  const std::size_t m = rows.size() + bounds.size();

  // Rows in the structural columns, then normalised to a right-hand side of at least 0.
  std::vector<double> body(m * ns, 0.0);
  std::vector<double> rhs(m, 0.0);
  std::vector<Sense> sense(m, Sense::Le);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LpRow& lr = rows[i];
    double* b = body.data() + i * ns;
    for (std::size_t k = 0; k < ns; ++k) {
      const double a = cols[k].var < lr.coef.size() ? lr.coef[cols[k].var] : 0.0;
      b[k] = a * cols[k].sign;
    }
    // The offsets' constant part moves to the right: 3x ≤ 12 with x = 2 + y becomes 3y ≤ 6.
    double shift = 0;
    for (std::size_t j = 0; j < n; ++j) shift += (j < lr.coef.size() ? lr.coef[j] : 0.0) * offset[j];
    rhs[i] = lr.rhs - shift;
    sense[i] = lr.sense;
  }
  for (std::size_t k = 0; k < bounds.size(); ++k) {
    const std::size_t i = rows.size() + k;
    body[i * ns + bounds[k].col] = 1.0;
    rhs[i] = bounds[k].rhs;
    sense[i] = Sense::Le;
  }
  double largest_rhs = 0;
  std::size_t slacks = 0, artificials = 0;
  for (std::size_t i = 0; i < m; ++i) {
    // Negating a row flips its relation, so -y ≤ -2 becomes y ≥ 2. This must precede the counts
    // below, which depend on the final sense.
    if (rhs[i] < 0) {
      for (std::size_t k = 0; k < ns; ++k) body[i * ns + k] = -body[i * ns + k];
      rhs[i] = -rhs[i];
      sense[i] = reversed(sense[i]);
    }
    largest_rhs = std::max(largest_rhs, std::abs(rhs[i]));
    if (sense[i] != Sense::Eq) ++slacks;
    if (sense[i] != Sense::Le) ++artificials;
  }

  // Tableau: structural, slack or surplus, artificial, right-hand side.
  Tableau t;
  t.width = ns + slacks + artificials + 1;
  t.cells.assign(m * t.width, 0.0);
  t.basis.assign(m, 0);
  t.objective.assign(t.width, 0.0);
  const std::size_t rc = t.width - 1;
  const std::size_t art0 = ns + slacks;
  std::size_t next_slack = ns, next_art = art0;
  for (std::size_t i = 0; i < m; ++i) {
    double* r = t.row(i);
    std::copy_n(body.data() + i * ns, ns, r);
    r[rc] = rhs[i];
    switch (sense[i]) {
      case Sense::Le:
        r[next_slack] = 1.0;
        t.basis[i] = next_slack++;
        break;
      case Sense::Ge:
        // A surplus of -1 would start negative as a basic variable, so the artificial takes the
        // basis instead.
        r[next_slack++] = -1.0;
        r[next_art] = 1.0;
        t.basis[i] = next_art++;
        break;
      case Sense::Eq:
        r[next_art] = 1.0;
        t.basis[i] = next_art++;
        break;
    }
  }

  std::vector<char> allowed(rc, 1);
  if (artificials > 0) {
    // Phase 1 minimises the sum of the artificials. Subtracting their rows zeroes their reduced
    // costs and leaves minus the sum in the last cell: right-hand sides 4 and 6 give -10.
    for (std::size_t c = art0; c < rc; ++c) t.objective[c] = 1.0;
    for (std::size_t i = 0; i < m; ++i) {
      if (t.basis[i] < art0) continue;
      const double* r = t.row(i);
      for (std::size_t k = 0; k < t.width; ++k) t.objective[k] = t.objective[k] - r[k];
    }
    if (simplex(t, allowed, budget) == SimplexEnd::Limit)
      return Outcome{Outcome::Exhausted{}};
    const double phase1 = -t.objective[rc];
    // The tolerance grows with the data: a largest right-hand side of 1000 allows a remainder of
    // 1e-4.
    if (phase1 > 1e-7 * std::max(1.0, largest_rhs)) return Outcome{Outcome::Infeasible{}};
    // Drive artificials still basic out of the basis where the row allows.
    for (std::size_t i = 0; i < m; ++i) {
      if (t.basis[i] < art0) continue;
      const double* r = t.row(i);
      for (std::size_t c = 0; c < art0; ++c) {
        // Either sign will do, since the right-hand side here is about 0. A row without such an
        // entry is redundant and keeps its artificial.
        if (std::abs(r[c]) > entry_tol) {
          pivot(t, i, c);
          t.basis[i] = c;
          break;
        }
      }
    }
  }

  // Phase 2: the true costs, artificials barred from entering.
  std::vector<double> cost(t.width, 0.0);
  for (std::size_t k = 0; k < ns; ++k) cost[k] = objective[cols[k].var] * cols[k].sign;
  t.objective = cost;
  for (std::size_t i = 0; i < m; ++i) {
    // Prices out the basic columns, as simplex requires; slacks and artificials cost 0 and are
    // skipped.
    const double cb = cost[t.basis[i]];
    if (cb == 0.0) continue;
    const double* r = t.row(i);
    for (std::size_t k = 0; k < t.width; ++k) t.objective[k] = t.objective[k] - cb * r[k];
  }
  for (std::size_t c = art0; c < rc; ++c) allowed[c] = 0;
  switch (simplex(t, allowed, budget)) {
    case SimplexEnd::Limit: return Outcome{Outcome::Exhausted{}};
    case SimplexEnd::Unbounded: return Outcome{Outcome::Unbounded{}};
    case SimplexEnd::Optimal: break;
  }

  std::vector<double> value(ns, 0.0);
  for (std::size_t i = 0; i < m; ++i)
    if (t.basis[i] < ns) value[t.basis[i]] = t.row(i)[rc];
  std::vector<double> x(offset);
  // Accumulates because a free variable has two columns; nonbasic columns contribute 0.
  for (std::size_t k = 0; k < ns; ++k) x[cols[k].var] = x[cols[k].var] + cols[k].sign * value[k];
  double z = 0;
  // Recomputed from x, since the tableau's objective leaves out the offsets' share.
  for (std::size_t j = 0; j < n; ++j) z += objective[j] * x[j];
  return Outcome{Outcome::Solved{std::move(x), z, true}};
}

}  // namespace quorvane::solver
