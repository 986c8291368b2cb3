// Measuring a model as linear: unit steps around the start point give the coefficients, one more
// point checks that the worksheet really is linear; then the linear program of the run.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/solver/evaluator.h"
#include "engine/solver/problem.h"
#include "engine/solver/simplex.h"

namespace quorvane::solver {

// objective = c0 + Σ c[j] x[j]; residual of row i = rows[i].a · x + rows[i].b.
struct LinearModel {
  struct Line {
    std::vector<double> a;
    double b = 0;
  };
  std::vector<double> c;
  double c0 = 0;
  std::vector<Line> rows;
};

// The offset of variable j's test point from the start: 1.7, -0.8, 2.3, -0.6, 2.9, -1.0, ...
// repeating every 30 variables, so no simple pattern of the variables hides a curvature.
double test_offset(std::size_t j);

// Exactly n + 2 evaluations. Fails with "budget" (the evaluations ran out), "error" (the start
// point shows something that is not a finite number) or "nonlinear" (the test point disagrees
// with the linear prediction, or is not a number there).
Result<LinearModel, std::string_view> linearize(Trials& ev, std::span<const double> start);

struct LinearProgram {
  std::vector<double> objective;  // minimised
  std::vector<LpRow> rows;
};

// Each residual row i in its row's sense to 0 becomes a_i · x (sense) -b_i. Max minimises -c, Min
// c; Value minimises nothing and appends c · x = target - c0, so any feasible point meets it.
LinearProgram linear_program(const LinearModel& lin, std::span<const Row> rows, const Goal& goal);

}  // namespace quorvane::solver
