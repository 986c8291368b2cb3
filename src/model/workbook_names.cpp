// Letter case of calls to defined names that hold a LAMBDA: respelled as the name is written.
#include "model/workbook.h"

#include "core/text.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane {
namespace {

// True when the formula begins with a LAMBDA call in any ASCII case, after leading equals signs
// and then white space: "= lambda(x,x)" counts, "=SUM(LAMBDA(x,x))" does not.
bool holds_lambda(std::string_view formula) {
  std::size_t at = formula.find_first_not_of('=');
  // An empty formula, or one of equals signs alone, holds nothing to test.
  if (at == std::string_view::npos) return false;
  formula.remove_prefix(at);
  CodePoints points(formula);
  auto it = points.begin();
  while (it != points.end() && is_white_space(*it)) ++it;
  return starts_with_ascii_ci(formula.substr(it.offset()), "LAMBDA(");
}

// The first LAMBDA name equal to `called` in ASCII case, if any.
const std::string* lambda_spelling(const std::vector<std::string>& lambdas, std::string_view called) {
  for (const std::string& n : lambdas)
    if (iequals_ascii(n, called)) return &n;
  return nullptr;
}

// Changes only the names of matching function calls; their arguments and the shape of the tree
// stay.
Expr spell_calls(Expr tree, const std::vector<std::string>& lambdas) {
  return std::move(tree).map([&](Expr node) {
    if (auto* call = node.as_mut<Expr::Func>()) {
      if (const std::string* spelled = lambda_spelling(lambdas, call->name)) call->name = *spelled;
    }
    return node;
  });
}

}  // namespace

// Names of every scope are listed in workbook order, so of two that differ only in case the first
// gives the spelling.
std::vector<std::string> Workbook::lambda_names() const {
  std::vector<std::string> out;
  for (const DefinedName& n : names)
    if (holds_lambda(n.formula)) out.push_back(n.name);
  return out;
}

Expr Workbook::name_call_case(Expr tree) const {
  const auto lambdas = lambda_names();
  if (lambdas.empty()) return tree;
  return spell_calls(std::move(tree), lambdas);
}

void Workbook::apply_name_call_case() {
  const auto lambdas = lambda_names();
  if (lambdas.empty()) return;
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    std::vector<std::pair<CellRef, FormulaHandle>> changes;
    sheets[s]->cells.for_each([&](CellRef at, const Cell& cell) {
      if (!cell.formula) return;
      std::optional<Expr> tree = cell.formula->expr();
      if (!tree) return;
      Expr respelled = spell_calls(*tree, lambdas);
      // Skipping unchanged formulas means a sheet with nothing to respell never reaches sheet_mut.
      if (respelled == *tree) return;
      Formula f = Formula::from_expr(std::move(respelled));
      // The new formula is built from the tree alone, so these two settings are carried over by
      // hand.
      f.array = cell.formula->array;
      f.legacy = cell.formula->legacy;
      // Changes are held back until the walk over the const cells has ended.
      changes.emplace_back(at, FormulaHandle::make(std::move(f)));
    });
    if (changes.empty()) continue;
    Sheet* sheet = sheet_mut(s);
    for (auto& [at, formula] : changes) {
      if (Cell* cell = sheet->cells.get_mut(at.row, at.col)) cell->formula = std::move(formula);
    }
  }
  for (DefinedName& n : names) {
    auto tree = parse_name_formula(n.formula);
    // A formula that does not parse keeps its text.
    if (!tree) continue;
    Expr respelled = spell_calls(*tree, lambdas);
    // An unchanged formula also keeps its exact text instead of being printed anew.
    if (respelled == *tree) continue;
    std::string text;
    write_expr(text, respelled, PrintCtx{});
    n.formula = std::move(text);
  }
}

}  // namespace quorvane
