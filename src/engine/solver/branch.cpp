// Depth-first branch and bound: the nearer branch first, so whole-number points turn up early
// and the pruning threshold starts working.
#include "engine/solver/branch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace quorvane::solver {
namespace {

// Searches boxes of variable bounds depth-first for the best point whose integer variables are
// whole. Each pass solves one box, then drops it, takes its point as the new incumbent, or splits
// it on a fractional variable and pushes both halves on a stack. The incumbent's objective sets
// the threshold that later boxes must beat, so the order of solving decides how much is pruned.
struct Node {
  std::vector<double> lower;
  std::vector<double> upper;
};

struct Incumbent {
  std::vector<double> x;
  double z = 0;
};

}  // namespace

// With z = 100 and gap = 0.01 the threshold is just under 99. With gap = 0 the last term still
// demands a small gain, so boxes that merely equal the incumbent are pruned.
double prune_threshold(double z, double gap) {
  return z - gap * std::max(std::abs(z), 1e-12) - 1e-9 * (std::abs(z) + 1.0);
}

Outcome branch_and_bound(std::span<const double> lower, std::span<const double> upper, std::span<const char> integer,
                         std::size_t node_limit, double gap, const NodeSolver& solve) {
    Node node{std::vector<double>(lower.begin(), lower.end()), std::vector<double>(upper.begin(), upper.end())};
  std::vector<Node> stack;
  std::optional<Incumbent> best;
  std::size_t solved = 0;
  bool root = true;
  bool incomplete = false;

  for (;;) {
    Outcome o = solve(node.lower, node.upper);
    ++solved;
    if (o.exhausted()) {
      incomplete = true;
      break;
    }
    if (o.unbounded() && root) return Outcome{Outcome::Unbounded{}};
    if (const auto* s = o.solved()) {
      if (!s->complete) incomplete = true;
      // Written as a negation so that a NaN objective is explored rather than pruned.
      if (!best || !(s->objective >= prune_threshold(best->z, gap))) {
        // The most fractional integer variable; the later one on ties.
        const std::size_t n = std::min(s->x.size(), integer.size());
        std::optional<std::size_t> k;
        double worst = 0;
        for (std::size_t i = 0; i < n; ++i) {
          if (!integer[i]) continue;
          const double frac = std::abs(s->x[i] - std::round(s->x[i]));
          if (frac > integral_tol && (!k || frac >= worst)) {
            k = i;
            worst = frac;
          }
        }
        if (!k) {
          Incumbent inc{s->x, s->objective};
          // A solved 2.9999999 is stored as 3, while the objective kept is the one solved for the
          // unrounded point.
          for (std::size_t i = 0; i < n; ++i)
            if (integer[i]) inc.x[i] = std::round(inc.x[i]);
          best = std::move(inc);
        } else {
          const std::size_t i = *k;
          const double v = s->x[i];
          if (node.lower.size() <= i) node.lower.resize(i + 1, -infinity);
          if (node.upper.size() <= i) node.upper.resize(i + 1, infinity);
          Node down = node;
          // With v = 2.3 the halves are x <= 2 and x >= 3, which cuts off only fractional values;
          // down is then pushed last and popped first.
          down.upper[i] = std::min(node.upper[i], std::floor(v));
          Node up = std::move(node);
          up.lower[i] = std::max(up.lower[i], std::ceil(v));
          // The branch toward the nearer whole number is solved next.
          if (v - std::floor(v) < 0.5) {
            stack.push_back(std::move(up));
            stack.push_back(std::move(down));
          } else {
            stack.push_back(std::move(down));
            stack.push_back(std::move(up));
          }
        }
      }
    }
    // Tested before the node limit, so a search that empties the stack on its last allowed solve
    // is not marked as cut short.
    if (stack.empty()) break;
    node = std::move(stack.back());
    stack.pop_back();
    root = false;
    if (solved >= node_limit) {
      incomplete = true;
      break;
    }
  }
  if (best) return Outcome{Outcome::Solved{std::move(best->x), best->z, !incomplete}};
  if (incomplete) return Outcome{Outcome::Exhausted{}};
  return Outcome{Outcome::Infeasible{}};
}

}  // namespace quorvane::solver
