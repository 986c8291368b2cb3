// The Solver's shared vocabulary: constraint rows, goals and the outcome every method returns.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "core/cell_ref.h"

namespace quorvane::solver {

// Where a variable has no bound.
inline constexpr double infinity = std::numeric_limits<double>::infinity();

// The relation of a row: the left side at most, at least, or equal to the right side.
enum class Sense : std::uint8_t { Le, Ge, Eq };

// One constraint evaluated through the worksheet. A constraint whose left cell is a variable and
// whose right side is a number never becomes a row: it is a bound of that variable.
struct Row {
  CellRef lhs;
  double rhs = 0;                  // 0 when the right side is a cell
  std::optional<CellRef> rhs_cell;
  Sense sense = Sense::Le;
};

// What to do with the objective cell.
struct Goal {
  struct Max {};
  struct Min {};
  struct Value {
    double target = 0;
  };
  std::variant<Max, Min, Value> v;

  bool is_max() const { return std::holds_alternative<Max>(v); }
  bool is_min() const { return std::holds_alternative<Min>(v); }
  bool is_value() const { return std::holds_alternative<Value>(v); }
  double target() const { return is_value() ? std::get<Value>(v).target : 0.0; }
};

// What a method gives back. `objective` of Solved is the value the method minimised at `x`
// (smaller is better); `complete` is false when the method stopped at a limit.
struct Outcome {
  struct Solved {
    std::vector<double> x;
    double objective = 0;
    bool complete = true;
  };
  struct Infeasible {};
  struct Unbounded {};
  struct Exhausted {};
  std::variant<Solved, Infeasible, Unbounded, Exhausted> v;

  const Solved* solved() const { return std::get_if<Solved>(&v); }
  bool infeasible() const { return std::holds_alternative<Infeasible>(v); }
  bool unbounded() const { return std::holds_alternative<Unbounded>(v); }
  bool exhausted() const { return std::holds_alternative<Exhausted>(v); }
};

}  // namespace quorvane::solver
