// The Solver family's command table.
#include "engine/cmd/solver/solver.h"

#include "engine/typed/params.h"

namespace quorvane::solver {
namespace {

constexpr MenuPath analysis_menu{{"Data", "Analysis"}};
constexpr auto undoable = Record::JournalUndo;

// The handler reads every parameter itself, with its alternative keys and the saved model laid
// under them; a value of another JSON type reads as absent. `value` is a number or a number
// written as text.
constexpr Param solver_args[] = {
    param::text("objective"),  param::text("setObjective"), param::text("set"),         param::text("goal"),
    param::text("to"),         param::any("value"),         param::text("variables"),   param::text("changing"),
    param::text("byChanging"), param::array("constraints"), param::flag("nonNegative"), param::text("method"),
    param::flag("keep"),       param::flag("saveModel"),    param::number("maxEvaluations"),
    param::number("integerOptimality"), param::flag("saved")};

Reply run_solver(Session& s, const Params& p) { return run(s, p.raw()); }

constexpr CommandSpec table[] = {
    //  id             label       available needs     args         run         record    menu           params  shortcut
    row("data.solver", "Solver…",  has_doc,  no_needs, solver_args, run_solver, undoable, analysis_menu, "{objective: \"B10\" (formula cell), goal?: max|min|value (default max), value?: number (for goal value), variables: \"B2:B4,D1\" (≤200 constant cells, same sheet), constraints?: [\"B5 <= 10\", \"B2:B4 >= C2:C4\", \"B2 int\", \"B3 bin\", {lhs: \"B6\", op: \"=\", rhs: 3 | \"C6\"}], nonNegative?: bool (default true: variables without a lower bound get 0), method?: grg|simplex (default grg), keep?: bool (default true; false restores the original values), saveModel?: bool (default true: hidden solver_* names), maxEvaluations?: 20000, integerOptimality?: percent (default 0), saved?: bool (solve the sheet's saved model; other params override)} → {status: optimal|converged|iterationLimit|infeasible|unbounded|notLinear, message, objective, values: {cell: value}, evaluations, changed}. No `objective` → {model: the saved model} (the menu opens the dialog).", ""),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::solver
