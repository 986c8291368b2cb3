// A worksheet stand-in for the Solver's methods: the objective and row cells are a formula of
// the variable values, so the methods run without a workbook.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "engine/solver/evaluator.h"

namespace quorvane::solver_test {

// The values the outputs show (objective, then each row's left cell and right cell if any) for
// the variable values x; the variables start from `base` and the run overwrites the ones it writes.
using Sheetlet = std::function<std::vector<Value>(std::span<const double> x)>;

class FakeProbe : public solver::Probe {
 public:
  FakeProbe(std::vector<double> base, Sheetlet f) : base_(std::move(base)), f_(std::move(f)) {}

  void run(std::size_t, std::span<const CellRef> inputs, std::span<const Value> values, std::span<const CellRef>,
           std::vector<Value>& out) override {
    std::vector<double> x = base_;
    for (std::size_t i = 0; i < inputs.size() && i < x.size(); ++i)
      x[i] = values[i].is_number() ? values[i].as_number() : std::numeric_limits<double>::quiet_NaN();
    points.push_back(x);
    out = f_(x);
  }

  std::vector<std::vector<double>> points;  // every point evaluated, in order

 private:
  std::vector<double> base_;
  Sheetlet f_;
};

inline std::vector<Value> nums(std::initializer_list<double> v) {
  std::vector<Value> out;
  for (double d : v) out.push_back(std::isfinite(d) ? Value::number(d) : Value::error(CellError::Num));
  return out;
}

// Variable cells B1, B2, ... for n variables.
inline std::vector<CellRef> var_cells(std::size_t n) {
  std::vector<CellRef> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(CellRef{static_cast<std::uint32_t>(i), 1});
  return out;
}

// A row on the left cell D(i+1) against a constant.
inline solver::Row row_on(std::uint32_t i, solver::Sense sense, double rhs) {
  return solver::Row{CellRef{i, 3}, rhs, std::nullopt, sense};
}

}  // namespace quorvane::solver_test
