// Trials: the one road of the Solver's methods to the worksheet. Given a value per variable
// cell it answers what the objective shows and how far each constraint row's left side stands
// from its right side, and charges each answer against the run's evaluation budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/cell_ref.h"
#include "core/value.h"
#include "engine/solver/problem.h"

namespace quorvane::solver {

// The worksheet as the evaluator reaches it: the run hands a trial copy of the document, tests
// hand a formula of their own. One call writes `values[i]` into `inputs[i]` on `sheet` of a fresh
// copy, recalculates, and reads the value shown at each output into `out` (cleared first).
class Probe {
 public:
  virtual ~Probe() = default;
  virtual void run(std::size_t sheet, std::span<const CellRef> inputs, std::span<const Value> values,
                   std::span<const CellRef> outputs, std::vector<Value>& out) = 0;
};

// One answer: the objective's value and, per row in row order, left value minus right value.
struct Answer {
  double objective = 0;
  std::vector<double> residuals;
};

// A cell's value read as a number: numbers as they are, TRUE 1, FALSE 0, empty 0; text (even
// text that looks like a number), errors and arrays NaN.
double read_number(const Value& v);

class Trials {
 public:
  Trials(Probe& trial, std::vector<CellRef> variables, std::vector<Row> rows, std::size_t sheet, CellRef objective,
            std::uint64_t max_evaluations);

  // None when the budget is used up (nothing else changes then). Values past the variables are
  // ignored; variables past the values keep what the base workbook holds. A value that is not
  // finite is written as #NUM!, a negative zero as 0.
  std::optional<Answer> eval(std::span<const double> x);

  // When some evaluation was made but the objective cell, or a constraint's cell, never showed a
  // number in any of them: "the objective cell B5 holds #DIV/0!" (or "... a constraint's cell C3
  // holds text"), naming what it showed first. A search over such a model cannot tell its points
  // apart, so its failure is this cell's, not the constraints'.
  std::optional<std::string> unusable_cell() const;

  const std::vector<CellRef>& variables() const { return variables_; }
  const std::vector<Row>& rows() const { return rows_; }

  std::uint64_t evaluations = 0;
  std::uint64_t max_evaluations = 0;

 private:
  Probe* trial_;
  std::vector<CellRef> variables_;
  std::vector<Row> rows_;
  std::size_t sheet_;
  CellRef objective_;
  // Reused by every evaluation.
  std::vector<CellRef> outputs_;
  std::vector<Value> inputs_;
  std::vector<Value> answer_;
  // Per output cell: whether some evaluation read a number there, and the first value that was
  // not one.
  std::vector<char> number_seen_;
  std::vector<std::optional<Value>> first_fault_;
};

}  // namespace quorvane::solver
