// The Solver's evaluator: trial inputs and outputs, and reading shown values as numbers.
#include "engine/solver/evaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/work_budget.h"
#include "functions/calc_kernel.h"

namespace quorvane::solver {

// Turns a trial point into worksheet inputs, runs the probe, and reads the shown cells back as one
// objective and one residual per row. The constructor fixes the order of the output cells and eval
// walks the answers in that same order, so the two must change together. Along the way eval notes,
// per output cell, whether a number was ever read and the first value that was not one;
// unusable_cell explains a failed search from these notes.
double read_number(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Number: return v.as_number();
    case Value::Kind::Bool: return v.as_bool() ? 1.0 : 0.0;
    case Value::Kind::Empty: return 0.0;
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

Trials::Trials(Probe& trial, std::vector<CellRef> variables, std::vector<Row> rows, std::size_t sheet,
                     CellRef objective, std::uint64_t max_evaluations)
    : max_evaluations(max_evaluations),
      trial_(&trial),
      variables_(std::move(variables)),
      rows_(std::move(rows)),
      sheet_(sheet),
      objective_(objective) {
  // The objective, then each row's left cell followed by its right cell when it has one.
  outputs_.reserve(1 + 2 * rows_.size());
  outputs_.push_back(objective_);
  for (const Row& r : rows_) {
    outputs_.push_back(r.lhs);
    if (r.rhs_cell) outputs_.push_back(*r.rhs_cell);
  }
  number_seen_.assign(outputs_.size(), 0);
  first_fault_.resize(outputs_.size());
}

std::optional<Answer> Trials::eval(std::span<const double> x) {
  // The work's budget ends the search as the evaluation budget does; the front end then reports
  // the budget's stop.
  if (evaluations >= max_evaluations || (work::current && work::current->check())) return std::nullopt;
  ++evaluations;
  const std::size_t n = std::min(x.size(), variables_.size());
  inputs_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    inputs_.push_back(kernel::finish_number(x[i]));
  }
  // Only the first n variables are passed, to match the n values in inputs_.
  trial_->run(sheet_, std::span<const CellRef>(variables_.data(), n), inputs_, outputs_, answer_);
  for (std::size_t i = 0; i < outputs_.size() && i < answer_.size(); ++i) {
    if (number_seen_[i]) continue;
    if (!std::isnan(read_number(answer_[i]))) number_seen_[i] = 1;
    else if (!first_fault_[i]) first_fault_[i] = answer_[i];
  }

  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::size_t at = 0;
  // Consumes one answer per call; a list shorter than the outputs yields NaN instead of being read
  // past its end.
  auto next = [&]() { return at < answer_.size() ? read_number(answer_[at++]) : (++at, nan); };
  Answer out;
  out.objective = next();
  out.residuals.reserve(rows_.size());
  for (const Row& r : rows_) {
    const double left = next();
    // A right cell takes the next answer, a constant takes none. Left 7 against right 10 gives -3,
    // whatever the row's sense.
    const double right = r.rhs_cell ? next() : r.rhs;
    out.residuals.push_back(left - right);
  }
  return out;
}

std::optional<std::string> Trials::unusable_cell() const {
  if (evaluations == 0) return std::nullopt;
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    // One number in any evaluation clears a cell, even if it showed an error first. Empty cells
    // and booleans read as numbers, so they are not reported.
    if (number_seen_[i] || !first_fault_[i]) continue;
    const Value& v = *first_fault_[i];
    std::string shown;
    if (v.is_error()) shown = std::string(cell_error_text(v.as_error()));
    else if (v.is_text()) shown = "text";
    else shown = "an array";
    return std::string(i == 0 ? "the objective cell " : "a constraint's cell ") + outputs_[i].a1() + " holds " + shown;
  }
  return std::nullopt;
}

}  // namespace quorvane::solver
