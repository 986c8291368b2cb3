// Turning constraints into variable bounds and evaluated rows.
#include "engine/cmd/solver/bounds.h"

#include <algorithm>
#include <optional>

namespace quorvane::cmd::solver {

// The family states its models in the Solver service's own terms.
using namespace ::quorvane::solver;

namespace {

// Walks the constraints cell by cell and turns each left cell into an integer mark, a tighter
// bound on a variable, or a row for the worksheet to evaluate. Bounds start infinite and only ever
// narrow, so several constraints on one variable combine to the strictest. The non-negative
// default comes last, once it is known which variables were given a lower bound.
Sense sense_of(Rel r) { return r == Rel::Le ? Sense::Le : r == Rel::Ge ? Sense::Ge : Sense::Eq; }

}  // namespace

Problem build_problem(const Model& m) {
  const std::size_t n = m.variables.size();
  Problem p{std::vector<double>(n, -infinity), std::vector<double>(n, infinity), std::vector<char>(n, 0), {}};
  std::vector<char> has_lower(n, 0);
  auto var_index = [&](CellRef c) -> std::optional<std::size_t> {
    auto it = std::find(m.variables.begin(), m.variables.end(), c);
    if (it == m.variables.end()) return std::nullopt;
    return static_cast<std::size_t>(it - m.variables.begin());
  };
  for (const Constraint& c : m.constraints) {
    for (std::size_t k = 0; k < c.lhs.size(); ++k) {
      const CellRef cell = c.lhs[k];
      const auto v = var_index(cell);
      if (c.rel == Rel::Int || c.rel == Rel::Bin) {
        if (!v) continue;
        p.integer[*v] = 1;
        if (c.rel == Rel::Bin) {
          p.lower[*v] = std::max(p.lower[*v], 0.0);
          p.upper[*v] = std::min(p.upper[*v], 1.0);
          has_lower[*v] = 1;
        }
        continue;
      }
      const Sense sense = sense_of(c.rel);
      if (const auto* cells = std::get_if<Rhs::Cells>(&c.rhs.v)) {
        // A single right cell serves every left cell. Otherwise the sides pair by position, which
        // parse_constraint makes possible by refusing other sizes.
        const CellRef right = cells->cells.size() == 1 ? cells->cells[0] : cells->cells[k];
        p.rows.push_back(Row{cell, 0.0, right, sense});
        continue;
      }
      const double number = std::get<Rhs::Number>(c.rhs.v).value;
      if (!v) {
        p.rows.push_back(Row{cell, number, std::nullopt, sense});
        continue;
      }
      // B2 <= 10 followed by B2 <= 4 leaves an upper bound of 4. Eq narrows both ends, so B2 = 3
      // with B2 <= 2 ends with lower 3 above upper 2, which run treats as infeasible without
      // searching.
      if (c.rel == Rel::Le || c.rel == Rel::Eq) p.upper[*v] = std::min(p.upper[*v], number);
      if (c.rel == Rel::Ge || c.rel == Rel::Eq) {
        p.lower[*v] = std::max(p.lower[*v], number);
        // Remembered so that a stated bound of -5 is not raised to 0 by the non-negative default.
        has_lower[*v] = 1;
      }
    }
  }
  if (m.non_negative)
    for (std::size_t i = 0; i < n; ++i)
      if (!has_lower[i]) p.lower[i] = std::max(p.lower[i], 0.0);
  return p;
}

}  // namespace quorvane::cmd::solver
