// Calc: the recalculation after whole sheets moved or were inserted or deleted, started from what the order
// of the sheets can change rather than from every formula.
#include <vector>

#include "calc/calc_state.h"
#include "calc/fn_binding.h"
#include "calc/profile.h"
#include "calc/tree_answers.h"

namespace quorvane::calc {
namespace {

// Whether a formula's result may change when sheets move or go although every cell it reads is
// where it was: it holds a #REF! (a reference to a deleted sheet becomes one), a 3-D span (whose
// sheets are those between its ends in the new order), a sheet the workbook lacks, or a call of
// SHEET or SHEETS (numbers and counts of sheets); or, after a deletion, names a neighbour of the
// deleted sheet (a span that ended on the deleted sheet was narrowed to end there, perhaps to that
// sheet alone); or, after an insertion, names the new sheet (which it could not read before).
bool reads_sheet_order(const Workbook& wb, const SheetsMoved& moved, const Expr& tree) {
  return tree.any_node([&](const Expr& node) {
    const Expr* e = &node;
    switch (e->kind()) {
      case Expr::Kind::Func: {
        const Form form = bound(*e->as<Expr::Func>()).form;
        if (form == Form::Sheet || form == Form::Sheets) return true;
        break;
      }
      case Expr::Kind::Error:
        if (e->as<Expr::Error>()->value == CellError::Ref) return true;
        break;
      case Expr::Kind::Ref: {
        const Reference& r = e->as<Expr::Ref>()->ref;
        if (r.sheet.as_span()) return true;
        if (const auto* named = r.sheet.as_sheet()) {
          const std::optional<std::size_t> at = wb.sheet_index(named->name);
          if (!at) return true;
          if (moved.deleted && (*at == *moved.deleted || *at + 1 == *moved.deleted)) return true;
          if (moved.inserted && *at == *moved.inserted) return true;
        }
        break;
      }
      default:
        break;
    }
    return false;
  });
}

}  // namespace

void Calc::sheets_changed(Workbook& wb, const SheetsMoved& moved) {
  // A full recalculation stays where the shortcut could answer differently: Manual mode (which
  // recomputes every formula after a structural edit), iterative calculation (every run moves a
  // circle's values on), circles found by the last run (a full run lists them all at their new
  // places), and spills anywhere, which a full run lays out afresh.
  bool spills = false;
  for (const auto& sheet : wb.sheets) spills = spills || !sheet->spill_ranges.empty() || !sheet->spilled_values.empty();
  if (wb.calc.mode != CalcMode::Automatic || wb.calc.iterative || !last_circular.empty() || spills) {
    recalc_all(wb);
    return;
  }
  const double t0 = wall_ms();
  // A sheet inserted with formulas (a copy) adds its formulas to the graph's.
  std::size_t added = 0;
  if (moved.inserted && *moved.inserted < wb.sheets.size())
    wb.sheet(*moved.inserted).cells.for_each([&](CellRef, const Cell& c) { added += c.formula ? 1 : 0; });
  rebuild(wb, added);
  const double t1 = wall_ms();

  std::vector<CellKey> seeds;
  TreeAnswers<bool> answers;
  for (std::size_t si = 0; si < wb.sheets.size(); ++si) {
    wb.sheet(si).cells.for_each([&](CellRef at, const Cell& c) {
      if (!c.formula) return;
      const FormulaView f = *c.formula;
      const bool* known = answers.known(c.formula, at.col);
      std::shared_ptr<const Expr> own;
      const Expr* tree = known ? nullptr : tree_of(f, own);
      if (!known && !tree) return;  // text that does not parse is no node
      const bool answer =
          known ? *known : answers.of(c.formula, at.col, *tree, [&](const Expr& t) { return reads_sheet_order(wb, moved, t); });
      if (answer) seeds.push_back(CellKey{si, at});
    });
  }
  const double t2 = wall_ms();
  run_closure(wb, seeds);
  if (profile_enabled())
    profile_line("recalc after sheets: graph " + ms_text(t1 - t0) + " ms, " + std::to_string(seeds.size()) +
                 " seeds " + ms_text(t2 - t1) + " ms, run of " + std::to_string(last_computed) + " cells " +
                 ms_text(wall_ms() - t2) + " ms");
}

}  // namespace quorvane::calc
