// The Solver's run: the problem from the model, the search on a trial copy through the
// evaluator, and one final edit writing the solution and the saved model.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/cmd/solver/bounds.h"
#include "engine/cmd/solver/model.h"
#include "engine/cmd/solver/saved.h"
#include "engine/cmd/solver/solver.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/solver/branch.h"
#include "engine/solver/evaluator.h"
#include "engine/solver/linearize.h"
#include "engine/solver/nlp.h"
#include "engine/solver/simplex.h"
#include "engine/whatif/trial.h"
#include "functions/calc_kernel.h"

namespace quorvane::cmd::solver {

// The family states its models in the Solver service's own terms.
using namespace ::quorvane::solver;
namespace {

// Solves a stated model on a trial copy and changes the workbook only in one edit at the end. run
// merges in the saved parameters if asked, parses the model, builds its bounds and rows, and gives
// search an evaluator that computes points through TrialProbe. The outcome becomes a status and a
// message, and a solution is evaluated once more for the reported objective. The edit then writes
// the variable cells, the saved model or both. Without an objective, run only requests the dialog
// and returns the saved model.
constexpr std::size_t grg_node_limit = 200;
constexpr std::size_t simplex_node_limit = 10'000;

// The evaluator's road to the trial copy.
class TrialProbe : public Probe {
 public:
  explicit TrialProbe(const DocState& doc) : trial_(doc) {}

  void run(std::size_t sheet, std::span<const CellRef> inputs, std::span<const Value> values,
           std::span<const CellRef> outputs, std::vector<Value>& out) override {
    // The lists are members so that their storage is reused from one trial to the next; each call
    // must clear them first.
    in_.clear();
    for (std::size_t i = 0; i < inputs.size() && i < values.size(); ++i) in_.push_back({sheet, inputs[i], values[i]});
    out_.clear();
    for (CellRef c : outputs) out_.push_back({sheet, c});
    trial_.run(in_, out_, out);
  }

 private:
  whatif::Trial trial_;
  std::vector<whatif::TrialInput> in_;
  std::vector<whatif::TrialOutput> out_;
};

// Gives the search a finite starting point whatever the cell holds: TRUE counts as 1, and text,
// blanks, errors and non-finite numbers count as 0.
double start_value(const Value& v) {
  double x = 0;
  if (v.is_number()) x = v.as_number();
  else if (v.is_bool()) x = v.as_bool() ? 1.0 : 0.0;
  return std::isfinite(x) ? x : 0.0;
}

bool contradictory(std::span<const double> lower, std::span<const double> upper) {
  for (std::size_t i = 0; i < lower.size() && i < upper.size(); ++i)
    if (lower[i] > upper[i]) return true;
  return false;
}

struct Report {
  std::string_view status;
  std::string_view message;
};

// Stands apart from report_of because search signals this case with an empty result, not with an
// Outcome.
constexpr Report not_linear{"notLinear",
                            "The model isn't linear in the variable cells, so Simplex LP can't solve it. Try GRG Nonlinear."};

Report report_of(const Outcome& o, Method method) {
  if (const auto* s = o.solved()) {
    // An incomplete search can still hold a point that meets the constraints. It shares its status
    // with the last return below but not its message, and run can write its values to the sheet.
    if (!s->complete)
      return {"iterationLimit", "Solver stopped at its evaluation limit; the best solution found satisfies the constraints."};
    if (method == Method::Simplex) return {"optimal", "Solver found an optimal solution. All constraints are satisfied."};
    return {"converged", "Solver converged to a locally optimal solution. All constraints are satisfied."};
  }
  if (o.infeasible()) return {"infeasible", "Solver could not find a solution that satisfies all constraints."};
  if (o.unbounded()) return {"unbounded", "The objective can grow without limit: the problem is unbounded."};
  return {"iterationLimit", "Solver stopped at its evaluation limit without finding a feasible solution."};
}

// Runs the model's method; none when the linearisation refuses the model.
std::optional<Outcome> search(const Model& m, const RunOptions& opt, const Problem& p, Trials& ev,
                              std::span<const double> start) {
  const bool any_integer = std::any_of(p.integer.begin(), p.integer.end(), [](char c) { return c != 0; });
  if (m.method == Method::Grg) {
    if (!any_integer) return nlp(ev, start, p.lower, p.upper, m.goal);
    return branch_and_bound(p.lower, p.upper, p.integer, grg_node_limit, opt.gap,
                            [&](std::span<const double> lo, std::span<const double> hi) {
                              // Branching can cross a bound that is not a whole number; such a
                              // box holds no point, and projecting into it would leave one.
                              if (contradictory(lo, hi)) return Outcome{Outcome::Infeasible{}};
                              return nlp(ev, start, lo, hi, m.goal);
                            });
  }
  auto lin = linearize(ev, start);
  if (!lin) {
    // The word "budget" separates running out of evaluations from a model that is not linear. Only
    // the second gives an empty result, which run reports as notLinear.
    if (lin.error() == "budget") return Outcome{Outcome::Exhausted{}};
    return std::nullopt;
  }
  // Built once for the whole search: the branches below differ only in their bounds, not in the
  // objective or rows.
  const LinearProgram lp = linear_program(*lin, ev.rows(), m.goal);
  std::uint64_t budget = work_budget(lp.rows.size(), start.size());
  if (!any_integer) return solve_lp(lp.objective, lp.rows, budget, p.lower, p.upper);
  return branch_and_bound(p.lower, p.upper, p.integer, simplex_node_limit, opt.gap,
                          [&](std::span<const double> lo, std::span<const double> hi) {
                            return solve_lp(lp.objective, lp.rows, budget, lo, hi);
                          });
}

// JSON has no form for infinity or NaN, so these become null.
Json number_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(); }

}  // namespace

Result<Json, EngineError> run(Session& s, const Stated& given, bool use_saved, const RunOptions& opt) {
  auto doc_or = s.doc();
  if (!doc_or) return Err{EngineError::no_workbook()};
  DocState& doc = **doc_or;
  const Workbook& wb = *doc.wb;
  const std::size_t active = wb.active_sheet;

  Stated stated = given;
  if (use_saved) {
    auto model = saved_model(wb, active);
    if (!model) return Err{EngineError::message("This sheet has no saved Solver model.")};
    // Given parts win over saved ones: a saved goal of max with a given goal of min is solved for
    // min.
    stated = given.over(*model);
  }
  // Tested after the merge, so an objective that comes from the saved model counts.
  if (!stated.has_objective()) {
    s.requests.push_back(UiRequest{UiRequest::Dialog{"solver", Json::object()}});
    JsonObject out;
    const auto saved = saved_model(wb, active);
    out.set("model", saved ? stated_json(*saved) : Json());
    return Json(std::move(out));
  }
  auto parsed = parse_model(stated, wb, active);
  if (!parsed) return Err{std::move(parsed).error()};
  const Model& model = *parsed;

  const Problem problem = build_problem(model);
  const Sheet& sheet = wb.sheet(model.sheet);
  std::vector<double> start;
  start.reserve(model.variables.size());
  for (CellRef c : model.variables) start.push_back(start_value(sheet.value(c.row, c.col)));
  TrialProbe trial(doc);
  Trials ev(trial, model.variables, problem.rows, model.sheet, model.objective, opt.max_evaluations);

  // Starts as infeasible because crossed bounds skip the search, and no evaluations are spent on
  // them. It must not start empty, since that would be reported as notLinear.
  std::optional<Outcome> outcome = Outcome{Outcome::Infeasible{}};
  if (!contradictory(problem.lower, problem.upper)) outcome = search(model, opt, problem, ev, start);
  // A search the work's budget cut short answers with the budget's stop and changes nothing.
  if (auto stop = whatif::budget_stop()) return Err{std::move(*stop)};
  const Report report = outcome ? report_of(*outcome, model.method) : not_linear;
  // A model whose objective or constraint never showed a number fails for that cell, whatever the
  // method made of it: "infeasible", "not linear" or even "all constraints are satisfied" would
  // send the user looking at the wrong thing, and no point of such a search is a solution.
  const std::optional<std::string> unusable = ev.unusable_cell();
  // Null unless the search found a point and no cell was unusable. The reported values and the
  // writing of cells both depend on this pointer.
  const Outcome::Solved* solution = outcome && !unusable ? outcome->solved() : nullptr;

  JsonObject result;
  if (unusable) {
    result.set("status", Json("cellError"));
    result.set("message", Json("Solver could not evaluate the model: " + *unusable + "."));
  } else {
    result.set("status", Json(report.status));
    result.set("message", Json(report.message));
  }
  // Read before the closing evaluation below, so the count leaves that one out.
  result.set("evaluations", Json(ev.evaluations));
  JsonObject values;
  Json objective;
  if (solution) {
    // The search may have used up its whole allowance, so one more evaluation is granted for the
    // final objective. At the largest value the increment would wrap to 0, hence the test.
    if (ev.max_evaluations < std::numeric_limits<std::uint64_t>::max()) ++ev.max_evaluations;
    if (auto last = ev.eval(solution->x)) objective = number_or_null(last->objective);
    const std::size_t n = std::min(solution->x.size(), model.variables.size());
    for (std::size_t i = 0; i < n; ++i) values.set(model.variables[i].a1(), number_or_null(solution->x[i]));
  }
  result.set("objective", std::move(objective));
  result.set("values", Json(std::move(values)));
  // Tells that a solution is to be written, even if its values equal those already in the cells.
  const bool changed = opt.keep && solution;
  result.set("changed", Json(changed));

  // The two writes are independent: the model is saved even when no solution was found or when
  // keep is false and the original values stay.
  if (changed || opt.save_model) {
    auto written = cmd::edit(s, [&](cmd::Ctx& c) -> Result<void, EngineError> {
      if (changed) {
        auto target = c.sheet_mut(model.sheet);
        if (!target) return Err{std::move(target).error()};
        const std::size_t n = std::min(solution->x.size(), model.variables.size());
        for (std::size_t i = 0; i < n; ++i) {
          const double x = solution->x[i];
          const CellRef cell = model.variables[i];
          (*target)->set_value(cell.row, cell.col, kernel::finish_number(x));
        }
        for (std::size_t i = 0; i < n; ++i) c.touch(model.sheet, model.variables[i].row, model.variables[i].col);
      }
      // What gets saved is the parsed model, with merged parts and defaults filled in, not the
      // parameters as given.
      if (opt.save_model) save_model(c.wb, model);
      return {};
    });
    // If the edit fails, the caller gets its error and the finished report is dropped.
    if (!written) return Err{std::move(written).error()};
  }
  return Json(std::move(result));
}

}  // namespace quorvane::cmd::solver
