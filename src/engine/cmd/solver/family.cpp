// The Solver family's command table.
#include "engine/cmd/solver/solver.h"

#include <algorithm>
#include <cmath>

#include "core/num.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::solver {

// The family states its models in the Solver service's own terms.
using namespace ::quorvane::solver;
namespace {

// Connects the command bus to the solver: the table row leads to run_solver, which turns the
// parameters into a Stated model and RunOptions and passes both to run. The parameter tables map
// the spellings to canonical words and those to enum values. Model parts that were not written
// stay empty, so that a saved model can supply them or parse_model can apply its defaults. Run
// options have no place in Stated, so their defaults are settled here at once.
constexpr MenuPath analysis_menu{{"Data", "Analysis"}};
constexpr auto undoable = Record::JournalUndo;

// The goal and method words in the spellings callers write; a goal's letter case is ignored, a
// method's spaces, hyphens and underscores too.
constexpr Synonym goal_spellings[] = {{"maximum", "max"}, {"maximize", "max"}, {"minimum", "min"},
                                      {"minimize", "min"}, {"valueof", "value"}, {"value of", "value"}};
// The keys hold no blanks or hyphens because those are ignored in a method word: "GRG Nonlinear"
// is looked up as "grgnonlinear". Goal words keep their blanks, which is why the goal list needs
// both "valueof" and "value of".
constexpr Synonym method_spellings[] = {{"nonlinear", "grg"}, {"grgnonlinear", "grg"}, {"simplexlp", "simplex"},
                                        {"lp", "simplex"},    {"linear", "simplex"}};
// A constraint's relation, blanks and letter case ignored.
constexpr auto relations = choices<Rel::Kind>(
    {{Rel::Le, "<="}, {Rel::Eq, "="}, {Rel::Ge, ">="}, {Rel::Int, "int"}, {Rel::Bin, "bin"}});
// Covers the same spellings as Rel::parse. Nothing ties the two lists together, so a spelling
// added to one belongs in the other as well.
constexpr Synonym relation_spellings[] = {{"=<", "<="}, {"le", "<="}, {"\u2264", "<="}, {"==", "="},
                                          {"eq", "="},  {"=>", ">="}, {"ge", ">="},       {"\u2265", ">="},
                                          {"integer", "int"}, {"binary", "bin"}};
// A constraint: a text ("B5 <= 10", "B2 int") or {lhs, op, rhs}; the right side is a number or
// a reference or number written as text.
constexpr Param constraint_members[] = {param::text("lhs").alias("cell").alias("range"),
                                        param::word("op", relations)
                                            .alias("relation")
                                            .loosely()
                                            .with_synonyms(relation_spellings)
                                            .refusing(relation_refusal),
                                        param::any("rhs").alias("value")};
// `value` is a number, or a number written as text.
constexpr Param solver_args[] = {
    param::text("objective").alias("setObjective").alias("set"),
    param::word("goal", goal_words)
        .alias("to")
        .folded()
        .with_synonyms(goal_spellings)
        .refusing("unknown goal `{}` (max, min or value)", Quote::Lowered),
    param::any("value"),
    param::text("variables").alias("changing").alias("byChanging"),
    param::records("constraints", constraint_members),
    param::flag("nonNegative"),
    param::word("method", method_words)
        .loosely()
        .with_synonyms(method_spellings)
        .refusing("unknown method `{}` (grg or simplex)", Quote::Squeezed),
    param::flag("keep"),       param::flag("saveModel"),    param::number("maxEvaluations"),
    param::number("integerOptimality"), param::flag("saved")};

}  // namespace

Result<Stated, EngineError> stated_from(const Params& p) {
  // A `constraints` written as anything but a list, null included, is refused.
  if (p.written("constraints") && !p.given("constraints")) return Err{p.bad("`constraints` must be an array")};
  Stated out;
  if (auto t = p.text("objective")) out.objective = std::string(*t);
  out.goal = p.choice<StatedGoal>("goal");
  // A value of another JSON type, such as true, leaves the part empty, and it then counts as not
  // stated.
  if (const Json* v = p.json("value")) {
    if (v->is_number()) out.value = *v->as_f64();
    else if (const std::string* t = v->as_string()) out.value = *t;
  }
  if (auto t = p.text("variables")) out.variables = std::string(*t);
  if (p.given("constraints")) {
    std::vector<StatedConstraint> list;
    for (const Params& item : p.records("constraints")) {
      StatedConstraint c;
      // A bare string is read whole through `lhs`; parse_constraint later splits it into its
      // sides.
      if (item.shape() == Params::Shape::Text) {
        c.text = std::string(*item.text("lhs"));
      } else if (item.shape() == Params::Shape::Object) {
        c.shape = StatedConstraint::Shape::Object;
        c.text = std::string(item.text("lhs").value_or(""));
        // A missing relation stays empty here and is refused by object_sides.
        if (auto kind = item.choice<Rel::Kind>("op")) c.rel = Rel(*kind);
        if (const Json* rhs = item.json("rhs")) {
          if (rhs->is_number()) c.rhs = *rhs->as_f64();
          else if (const std::string* t = rhs->as_string()) c.rhs = *t;
        }
      } else {
        // Kept in the list and not skipped, so that parse_constraint can refuse it when its turn
        // comes.
        c.shape = StatedConstraint::Shape::Other;
      }
      list.push_back(std::move(c));
    }
    // Set even when the list is empty: an empty array then replaces the saved constraints, while a
    // part left unset would inherit them in Stated::over.
    out.constraints = std::move(list);
  }
  out.non_negative = p.flag("nonNegative");
  out.method = p.choice<StatedMethod>("method");
  return out;
}

RunOptions run_options(const Params& p) {
  RunOptions o;
  // Values below 1 or not finite keep the default of 20,000. Others lose their fraction and are
  // capped: 2500.9 gives 2500, and 1e9 gives 200,000.
  if (auto n = p.number("maxEvaluations"); n && std::isfinite(*n) && *n >= 1)
    o.max_evaluations = std::min<std::uint64_t>(saturating_cast<std::uint64_t>(std::trunc(*n)), 200'000);
  // Turns a percentage into a fraction after clamping: 5 gives 0.05, 250 gives 1 and -3 gives 0.
  if (auto g = p.number("integerOptimality"); g && std::isfinite(*g)) o.gap = std::clamp(*g, 0.0, 100.0) / 100.0;
  o.keep = p.flag("keep").value_or(true);
  o.save_model = p.flag("saveModel").value_or(true);
  return o;
}

namespace {

Reply run_solver(Session& s, const Params& p) {
  auto stated = stated_from(p);
  if (!stated) return Err{stated.error()};
  // The optional equals true only when the flag is present and true, so leaving `saved` out means
  // that no saved model is merged in.
  return run(s, *stated, p.flag("saved") == true, run_options(p));
}

constexpr CommandSpec table[] = {
    //  id             label       available needs     args         run         record    menu           params  shortcut
    row("data.solver", "Solver…",  has_doc,  no_needs, solver_args, run_solver, undoable, analysis_menu, "{objective: \"B10\" (formula cell), goal?: max|min|value (default max), value?: number (for goal value), variables: \"B2:B4,D1\" (≤200 constant cells, same sheet), constraints?: [\"B5 <= 10\", \"B2:B4 >= C2:C4\", \"B2 int\", \"B3 bin\", {lhs: \"B6\", op: \"=\", rhs: 3 | \"C6\"}], nonNegative?: bool (default true: variables without a lower bound get 0), method?: grg|simplex (default grg), keep?: bool (default true; false restores the original values), saveModel?: bool (default true: hidden solver_* names), maxEvaluations?: 20000, integerOptimality?: percent (default 0), saved?: bool (solve the sheet's saved model; other params override)} → {status: optimal|converged|iterationLimit|infeasible|unbounded|notLinear, message, objective, values: {cell: value}, evaluations, changed}. No `objective` → {model: the saved model} (the menu opens the dialog).", ""),
};

}  // namespace

// The table has static storage, so the span stays valid for as long as the program runs.
std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::solver
