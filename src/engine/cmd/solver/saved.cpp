// Writing and reading the saved Solver model.
#include "engine/cmd/solver/saved.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/decimal_text.h"
#include "core/num.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "engine/bus/services.h"

namespace quorvane::cmd::solver {

// The family states its models in the Solver service's own terms.
using namespace ::quorvane::solver;
namespace {

// Stores a solver model as a family of sheet-scoped defined names and reads it back as a stated
// model. save_model clears the sheet's old family and then appends one name per part, while
// saved_model looks each part up through name_text and cleans references with plain_refs. Missing
// or unreadable parts other than the objective fall back to defaults or drop a single constraint.
// The numeric codes for goal, relation, sign and method are literals in both functions, so a
// change on one side needs the same change on the other.
constexpr std::string_view family_prefix = "solver_";

std::optional<std::string_view> name_text(const Workbook& wb, std::size_t sheet, std::string_view wanted) {
  for (const DefinedName& n : wb.names) {
    if (!iequals_ascii(n.name, wanted)) continue;
    if (n.scope && *n.scope != sheet) continue;
    std::string_view t = trim(n.formula);
    while (!t.empty() && t.front() == '=') t.remove_prefix(1);
    return t;
  }
  return std::nullopt;
}

// "Sheet1!$B$2:$B$4,'My Sheet'!$D$1" gives "B2:B4,D1".
std::string plain_refs(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  bool first = true;
  // The comparison is <= so that an empty last piece is still visited: "A1," keeps its comma, and
  // an empty text gives one empty piece and thus an empty result.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view piece = cmd::split_sheet(trim(text.substr(start, comma - start))).rest;
    start = comma + 1;
    if (!first) out += ',';
    first = false;
    for (char c : piece)
      if (c != '$') out += c;
  }
  return out;
}

// Absent, unparsable and non-finite texts all give none, so each caller picks its default with
// value_or.
std::optional<double> finite_number(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  auto v = parse_number_text(*text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string trimmed(std::optional<std::string_view> t) { return t ? std::string(trim(*t)) : std::string(); }

// Every saved number reads back as a number: one that is not finite is written as 0.
std::string number_text(double x) { return std::isfinite(x) ? plain_decimal_text(x) : "0"; }

}  // namespace

void save_model(Workbook& wb, const Model& model) {
  // The range check comes before the erase, so an invalid sheet leaves the existing names
  // untouched.
  if (model.sheet >= wb.sheets.size()) return;
  std::erase_if(wb.names, [&](const DefinedName& n) {
    return n.scope && *n.scope == model.sheet && ascii_lower(n.name).starts_with(family_prefix);
  });
  const std::string& sheet_name = wb.sheets[model.sheet]->name;
  auto add = [&](std::string name, std::string text) {
    wb.names.push_back(DefinedName{std::move(name), model.sheet, std::move(text), {}, true});
  };
  add("solver_opt", ref_text(sheet_name, model.objective.a1()));
  add("solver_typ", model.goal.is_max() ? "1" : model.goal.is_min() ? "2" : "3");
  // Only a goal with a target has a value to store; the other goals write 0 so that the name is
  // always present.
  add("solver_val", model.goal.is_value() ? number_text(model.goal.target()) : "0");
  add("solver_adj", ref_text(sheet_name, model.variables_text));
  for (std::size_t i = 0; i < model.constraints.size(); ++i) {
    const Constraint& c = model.constraints[i];
    const std::string k = std::to_string(i + 1);
    add("solver_lhs" + k, ref_text(sheet_name, c.lhs_text));
    // Adding one to the enum value gives the codes 1 to 5 that saved_model accepts, which makes
    // the order of the enumerators part of the file format.
    add("solver_rel" + k, std::to_string(static_cast<int>(c.rel.kind) + 1));
    std::string rhs;
    // These two relations have no right side of their own, so a quoted word fills the name;
    // saved_model goes by codes 4 and 5 and never reads it.
    if (c.rel == Rel::Int) rhs = "\"integer\"";
    else if (c.rel == Rel::Bin) rhs = "\"binary\"";
    else if (const auto* n = std::get_if<Rhs::Number>(&c.rhs.v)) rhs = number_text(n->value);
    else rhs = ref_text(sheet_name, c.rhs_text);
    add("solver_rhs" + k, std::move(rhs));
  }
  add("solver_num", std::to_string(model.constraints.size()));
  add("solver_neg", model.non_negative ? "1" : "2");
  add("solver_eng", model.method == Method::Grg ? "1" : "2");
  add("solver_ver", "3");
}

std::optional<Stated> saved_model(const Workbook& wb, std::size_t sheet) {
  auto opt = name_text(wb, sheet, "solver_opt");
  if (!opt) return std::nullopt;
  // An objective "=Sheet1!$B$5" arrives here as "B5"; a name that leaves nothing after this step
  // counts as no saved model.
  std::string objective = plain_refs(*opt);
  if (objective.empty()) return std::nullopt;

  Stated out;
  out.objective = std::move(objective);
  const std::string typ = trimmed(name_text(wb, sheet, "solver_typ"));
  out.goal = typ == "2" ? StatedGoal::Min : typ == "3" ? StatedGoal::Value : StatedGoal::Max;
  out.value = finite_number(name_text(wb, sheet, "solver_val")).value_or(0.0);

  const double num = finite_number(name_text(wb, sheet, "solver_num")).value_or(0.0);
  // The clamp bounds the loop below whatever the file claims: -3 becomes 0, and a huge count
  // becomes max_constraints. finite_number has already removed NaN, which a clamp would let
  // through.
  const std::size_t count = saturating_cast<std::size_t>(std::clamp(num, 0.0, static_cast<double>(max_constraints)));
  std::vector<StatedConstraint> constraints;
  for (std::size_t k = 1; k <= count; ++k) {
    const std::string n = std::to_string(k);
    auto lhs = name_text(wb, sheet, "solver_lhs" + n);
    auto rel = name_text(wb, sheet, "solver_rel" + n);
    // An incomplete or unknown entry is skipped without ending the loop, so later constraints are
    // still read.
    if (!lhs || !rel) continue;
    const std::string_view r = trim(*rel);
    if (r.size() != 1 || r[0] < '1' || r[0] > '5') continue;
    std::string text = plain_refs(*lhs);
    if (r[0] == '4') {
      text += " int";
    } else if (r[0] == '5') {
      text += " bin";
    } else {
      const std::string_view rhs = name_text(wb, sheet, "solver_rhs" + n).value_or("");
      // A numeric right side keeps its saved spelling, and everything else is cleaned as a
      // reference. With left side "Sheet1!$B$2", code 3 and right side "10", the constraint text
      // becomes "B2 >= 10".
      const std::string right = finite_number(rhs) ? std::string(rhs) : plain_refs(rhs);
      text += r[0] == '1' ? " <= " : r[0] == '2' ? " = " : " >= ";
      text += right;
    }
    constraints.push_back(StatedConstraint{StatedConstraint::Shape::Text, std::move(text), std::nullopt, std::nullopt});
  }
  out.constraints = std::move(constraints);
  out.variables = plain_refs(name_text(wb, sheet, "solver_adj").value_or(""));
  // Only "2" switches this off, so a missing or odd text reads as non-negative; the method below
  // falls back to Grg in the same way.
  out.non_negative = trimmed(name_text(wb, sheet, "solver_neg")) != "2";
  out.method = trimmed(name_text(wb, sheet, "solver_eng")) == "2" ? StatedMethod::Simplex : StatedMethod::Grg;
  return out;
}

Json stated_json(const Stated& model) {
  JsonObject out;
  out.set("objective", Json(model.objective.value_or("")));
  out.set("goal", Json(goal_words[model.goal.value_or(StatedGoal::Max)]));
  // The value is the one key left out when absent; the other keys get the defaults that
  // saved_model uses, or an empty text or list.
  if (model.value) {
    if (const double* x = std::get_if<double>(&*model.value)) out.set("value", Json(*x));
    else out.set("value", Json(std::get<std::string>(*model.value)));
  }
  JsonArray constraints;
  if (model.constraints)
    for (const StatedConstraint& c : *model.constraints) constraints.push_back(Json(c.text));
  out.set("constraints", Json(std::move(constraints)));
  out.set("variables", Json(model.variables.value_or("")));
  out.set("nonNegative", Json(model.non_negative.value_or(true)));
  out.set("method", Json(method_words[model.method.value_or(StatedMethod::Grg)]));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::solver
