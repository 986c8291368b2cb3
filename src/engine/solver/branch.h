// Branch and bound over integer variables: a depth-first search over boxes of bounds, each box
// solved as a continuous problem by whichever method the node solver wraps.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "engine/solver/problem.h"

namespace quorvane::solver {

// Solves one node: its lower and upper bounds, a full list each.
using NodeSolver = std::function<Outcome(std::span<const double> lower, std::span<const double> upper)>;

// A value within this of a whole number counts as whole.
inline constexpr double integral_tol = 1e-6;

// The objective a node must stay below to be explored once an incumbent has objective z: better
// by the relative gap and by an absolute margin.
double prune_threshold(double z, double gap);

// At most `node_limit` node solves; the root is always solved. A search cut short keeps the best
// whole-number point found (incomplete), or is Exhausted without one.
Outcome branch_and_bound(std::span<const double> lower, std::span<const double> upper, std::span<const char> integer,
                         std::size_t node_limit, double gap, const NodeSolver& solve);

}  // namespace quorvane::solver
