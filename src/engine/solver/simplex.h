// The linear method: a dense two-phase tableau simplex over variables with bounds, charged
// against a work budget of cell updates so that one command stays within seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/solver/problem.h"

namespace quorvane::solver {

// Σ coef[j] × x[j] (sense) rhs; coefficients past the end of the list are 0.
struct LpRow {
  std::vector<double> coef;
  Sense sense = Sense::Le;
  double rhs = 0;
};

// A dense row-major tableau: `rows` lists of `width` cells, the right-hand side last; the
// objective row holds minus the current objective in its last cell.
struct Tableau {
  std::size_t width = 0;
  std::vector<double> cells;        // rows × width
  std::vector<std::size_t> basis;   // per row, the column of its basic variable
  std::vector<double> objective;    // width cells

  std::size_t rows() const { return basis.size(); }
  double* row(std::size_t r) { return cells.data() + r * width; }
  const double* row(std::size_t r) const { return cells.data() + r * width; }
};

enum class SimplexEnd : std::uint8_t { Optimal, Unbounded, Limit };

// The work budget of one command: max(2,000,000,000, (m + 2n + 1) × (2m + 4n + 1)) for m LP rows
// and n variables, saturating; never below the cost of one iteration.
std::uint64_t work_budget(std::size_t m, std::size_t n);

// Minimises objective · x over the rows within lower..upper (infinities where a variable has no
// bound). Solved is always complete; Exhausted when the budget ran out.
Outcome solve_lp(std::span<const double> objective, std::span<const LpRow> rows, std::uint64_t& budget,
                 std::span<const double> lower, std::span<const double> upper);

// Pivots the tableau to optimality over the allowed columns (non-zero entries of `allowed`): the
// most negative reduced cost enters, the lowest index once more than 50 pivots in a row have not
// moved (so it cannot cycle).
SimplexEnd simplex(Tableau& t, std::span<const char> allowed, std::uint64_t& budget);

// Makes column c basic in row r (nothing when either lies outside or the entry is exactly 0).
void pivot(Tableau& t, std::size_t r, std::size_t c);

}  // namespace quorvane::solver
