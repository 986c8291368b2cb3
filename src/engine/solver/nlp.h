// The nonlinear method: an augmented Lagrangian over the box of variable bounds, its inner
// problems minimised by projected gradient descent with finite-difference gradients,
// two-point (Barzilai-Borwein) step lengths and a backtracking line search.
#pragma once

#include <span>
#include <vector>

#include "engine/solver/evaluator.h"
#include "engine/solver/problem.h"

namespace quorvane::solver {

// Minimises the goal's objective from `start` within lower..upper (infinities where a variable
// has no bound) subject to the evaluator's rows. Every point it evaluates lies inside the box.
Outcome nlp(Trials& ev, std::span<const double> start, std::span<const double> lower,
            std::span<const double> upper, const Goal& goal);

// Residuals brought to one form: Le and Eq rows as they are, Ge rows negated, so an inequality
// holds at most 0 and an equality at exactly 0. As long as the shorter list.
std::vector<double> shape(std::span<const double> residuals, std::span<const Row> rows);
// The largest breach of shaped residuals: |g| for equalities, the positive part otherwise; NaN
// positions skipped; 0 when nothing is breached.
double violation(std::span<const double> g, std::span<const Row> rows);
// a[i] - b[i], as long as the shorter list.
std::vector<double> diff(std::span<const double> a, std::span<const double> b);

}  // namespace quorvane::solver
