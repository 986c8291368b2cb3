// Evaluating formula text against the open workbook without changing it: once as a whole, or
// step by step through its references, operations and calls.
#include "engine/cmd/formulas/handlers.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "calc/evaluate.h"
#include "engine/cmd/inspect.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/ast.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::cmd::formulas {
namespace {

// Each step is a separate evaluation; a formula with more step nodes shows only its innermost.
constexpr std::size_t max_steps = 200;

struct Point {
  const Workbook* wb = nullptr;
  std::size_t sheet = 0;
  CellRef cell;
};

// The active sheet and the `cell` parameter (else the active cell); a prefix naming another
// sheet is refused by the reader.
Result<Point, EngineError> evaluation_point(const Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  const Workbook& wb = *doc.wb;
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  return Point{&wb, wb.active_sheet, p.cell("cell").value_or(doc.selection.active)};
}

bool is_step(const Expr& e) {
  const Expr::Kind k = e.kind();
  return k == Expr::Kind::Ref || k == Expr::Kind::Binary || k == Expr::Kind::Func;
}

}  // namespace

Reply evaluate(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const auto formula = p.text("formula");
  auto at = evaluation_point(s, p);
  if (!at) return Err{at.error()};
  // Text that is no formula is refused as a cell entry refuses it, rather than answered with the
  // #NAME? a cell could not hold.
  std::string_view text = *formula;
  if (text.starts_with('=')) text.remove_prefix(1);
  auto tree = parse(text);
  if (!tree) return Err{EngineError::message("There's a problem with this formula: " + tree.error().message)};
  // The snapshot is only read; an array result comes back whole, as a spill would show it.
  const Value v = calc::evaluate_expr(*at->wb, at->sheet, at->cell.row, at->cell.col, *tree);
  return inspect::value_json(v);
}

Reply evaluate_formula(Session& s, const Params& p) {
  auto at = evaluation_point(s, p);
  if (!at) return Err{at.error()};
  const Workbook& wb = *at->wb;

  std::string text;
  if (auto given = p.text("formula")) {
    std::string_view rest = *given;
    while (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
    text = std::string(rest);
  } else {
    const Cell* cell = wb.sheet(at->sheet).cell(at->cell.row, at->cell.col);
    if (!cell || !cell->formula) return Err{EngineError::message("The cell has no formula.")};
    text = cell->formula->text();
  }
  auto tree = parse(text);
  if (!tree) return Err{EngineError::message(tree.error().message)};

  // Pre-order puts a node before its operands; walked backwards, every operand and argument
  // comes before the operation or call that uses it.
  std::vector<const Expr*> nodes;
  tree->walk([&](const Expr& e) {
    if (is_step(e)) nodes.push_back(&e);
  });
  JsonArray steps;
  steps.reserve(std::min(nodes.size(), max_steps));
  for (auto it = nodes.rbegin(); it != nodes.rend() && steps.size() < max_steps; ++it) {
    const Value v = calc::evaluate_expr(wb, at->sheet, at->cell.row, at->cell.col, **it);
    JsonObject step;
    step.set("expression", Json(print(**it)));
    step.set("value", inspect::value_json(v));
    steps.push_back(Json(std::move(step)));
  }
  const Value result = calc::evaluate_expr(wb, at->sheet, at->cell.row, at->cell.col, *tree);
  JsonObject out;
  out.set("formula", Json("=" + text));
  out.set("result", inspect::value_json(result));
  out.set("steps", Json(std::move(steps)));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::formulas
