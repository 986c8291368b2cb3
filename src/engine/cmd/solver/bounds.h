// The problem the methods get from a model: each variable's bounds and integer flag, and the
// constraints that must be evaluated through the worksheet as rows.
#pragma once

#include <vector>

#include "engine/cmd/solver/model.h"
#include "engine/solver/problem.h"

namespace quorvane::cmd::solver {

// The family states its models in the Solver service's own terms.
using namespace ::quorvane::solver;

// A constraint with a number on the right side of a variable cell costs no evaluation: it is a
// bound. Every other comparison is a row, in constraint order and left cell order.
struct Problem {
  // Infinite where a variable has no bound.
  std::vector<double> lower;
  std::vector<double> upper;
  std::vector<char> integer;
  std::vector<Row> rows;
};

// Int and Bin mark variables (Bin also bounds them to 0..1); with non_negative, a variable without
// a lower bound of its own gets 0.
Problem build_problem(const Model& m);

}  // namespace quorvane::cmd::solver
