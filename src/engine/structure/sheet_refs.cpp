// Carrying formula texts through the renaming or loss of a sheet.
#include "engine/structure/sheet_refs.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/block_pool.h"
#include "core/text.h"
#include "core/work_budget.h"
#include "engine/rewrite/shape_copy.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/shape.h"
#include "model/workbook.h"

namespace quorvane::structure {
namespace {

// Only the Formula alternative carries text to map; for any other kind get_if gives null and the
// threshold is reported as unchanged.
bool remap_threshold(CfValueKind& v, const ExprMap& f) {
  auto* formula = std::get_if<CfValueKind::Formula>(&v.variant());
  return formula && remap_in_place(formula->text, f);
}

}  // namespace

// The text is assigned only once remap_text has produced a result, so one that does not parse,
// prints the same or is met after a stop stays exactly as it was.
bool remap_in_place(std::string& text, const ExprMap& f) {
  auto mapped = remap_text(text, f);
  if (!mapped) return false;
  text = std::move(*mapped);
  return true;
}

bool remap_optional(std::optional<std::string>& text, const ExprMap& f) { return text && remap_in_place(*text, f); }

bool remap_rule_formulas(CfRule& rule, const ExprMap& f) {
  bool changed = false;
  std::visit(
      [&](auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, CfRule::CellIs>) {
          // The results are joined with |= and not ||, which would skip mapping the second formula
          // once the first had changed.
          changed |= remap_in_place(r.a, f);
          changed |= remap_optional(r.b, f);
        } else if constexpr (std::is_same_v<T, CfRule::Expression>) {
          changed |= remap_in_place(r.formula, f);
        } else if constexpr (std::is_same_v<T, CfRule::ColorScale>) {
          for (auto& stop : r.stops) changed |= remap_threshold(stop.first, f);
        } else if constexpr (std::is_same_v<T, CfRule::DataBar>) {
          changed |= remap_threshold(r.min, f);
          changed |= remap_threshold(r.max, f);
        } else if constexpr (std::is_same_v<T, CfRule::IconSet>) {
          for (auto& t : r.thresholds) changed |= remap_threshold(t, f);
        }
      },
      rule.variant());
  return changed;
}

bool remap_validation_formulas(Validation& v, const ExprMap& f) {
  // A list's items written out ("Yes,No") are text, not a formula.
  const bool literal_list = v.kind == ValidationKind::List && !v.f1.starts_with('=');
  bool changed = false;
  // A list source that starts with "=", such as "=Old!A1:A3", is a formula and is mapped here like
  // any other.
  if (!literal_list) changed |= remap_in_place(v.f1, f);
  changed |= remap_optional(v.f2, f);
  return changed;
}

std::optional<std::string> remap_text(std::string_view text, const ExprMap& f) {
  // A stopped edit is dropped whole: the texts left are passed over.
  if (work::piece(text.size())) return std::nullopt;
  // The printed form has no leading "=", so its presence is noted now and put back at the end:
  // "=Old!A1" prints as "New!A1" after a rename and returns as "=New!A1".
  const bool equals = !text.empty() && text.front() == '=';
  auto parsed = parse(text);
  if (!parsed) return std::nullopt;
  // Both sides are printed from trees, so a text that differs from its printed form only in
  // spelling does not count as changed. This must come before the next line, which moves the tree
  // away.
  std::string before = print(*parsed);
  std::string after = print(f(std::move(*parsed)));
  if (after == before) return std::nullopt;
  return equals ? "=" + after : after;
}

// Unlike remap_name_text, this gives the printed form even when f changes nothing, so the result
// alone does not show that the name was affected.
std::optional<std::string> remap_name(std::string_view formula, const ExprMap& f) {
  if (work::piece(formula.size())) return std::nullopt;
  auto parsed = parse_name_formula(formula);
  if (!parsed) return std::nullopt;
  return print(f(std::move(*parsed)));
}

std::optional<std::string> remap_name_text(std::string_view formula, const ExprMap& f) {
  if (work::piece(formula.size())) return std::nullopt;
  auto parsed = parse_name_formula(formula);
  if (!parsed) return std::nullopt;
  // f consumes the parsed tree, so a copy is kept to compare with; the trees are compared here,
  // not their printed texts.
  const Expr before = *parsed;
  Expr after = f(std::move(*parsed));
  if (after == before) return std::nullopt;
  return print(after);
}

// A span matches by its two end names alone: Jan:Mar matches Jan or Mar but not Feb. A name
// containing "!" matches whatever sheet it is qualified with, so true can mean no more than that
// the tree has to be mapped to find out.
bool mentions_sheet(const Expr& tree, std::string_view sheet) {
  bool found = false;
  const auto names = [&](const SheetSel& sel) {
    if (const auto* one = sel.as_sheet()) return iequals_ascii(one->name, sheet);
    if (const auto* span = sel.as_span()) return iequals_ascii(span->first, sheet) || iequals_ascii(span->last, sheet);
    return false;
  };
  tree.walk([&](const Expr& e) {
    // The walk goes on after a match, and the assignments below would overwrite true with false at
    // a later node.
    if (found) return;
    if (const auto* r = e.as<Expr::Ref>()) {
      found = names(r->ref.sheet);
    } else if (const auto* lost = e.as<Expr::Error>()) {
      found = names(lost->sheet);  // "Sheet2!#REF!"
    } else if (const auto* n = e.as<Expr::Name>()) {
      // A sheet-qualified name keeps "Sheet!" or "'Sheet'!" in its text.
      found = n->name.find('!') != std::string::npos;
    }
  });
  return found;
}

void remap_cell_formulas(edit::Ctx& c, const ExprMap& f, const ExprTest& touches) {
  remap_cell_formulas(c, HostedMap([&](Expr e, std::string_view) { return f(std::move(e)); }), touches);
}

void remap_cell_formulas(edit::Ctx& c, const HostedMap& hosted, const ExprTest& touches) {
  std::vector<std::pair<CellRef, FormulaHandle>> found;
  // A shape's tree mapped once for all its copies (see the header); no tree where the copies
  // go the per-formula way.
  struct MappedShape {
    bool touched = false;
    RewrittenShape rewritten;
  };
  // Keyed by the address of the shared tree, which the cells keep alive while the sheet is scanned
  // because replacements wait in found. It is cleared for each sheet, since the mapping may depend
  // on the host name.
  std::unordered_map<const Expr*, MappedShape> shapes;
  for (std::size_t i = 0; i < c.wb.sheets.size(); ++i) {
    found.clear();
    shapes.clear();
    const std::string host = c.wb.sheet(i).name;
    const auto f = [&](Expr e) { return hosted(std::move(e), host); };
    c.wb.sheet(i).cells.for_each([&](CellRef at, const Cell& cell) {
      if (!cell.formula || work::piece()) return;
      const FormulaView old = *cell.formula;
      // Without touches the caller has not promised that f ignores position, so each formula is
      // mapped by itself, as array formulas are.
      if (touches && old.shares_shape() && !old.array) {
        auto [it, fresh] = shapes.try_emplace(old.shape_tree.get());
        MappedShape& shape = it->second;
        if (fresh) {
          shape.touched = touches(*old.shape_tree);
          if (shape.touched) {
            Expr mapped = f(Expr(*old.shape_tree));
            // When the print is unchanged the rewritten tree stays empty, and the copies fall
            // through to the per-formula way below.
            if (print(mapped) != print(*old.shape_tree)) shape.rewritten = rewritten_shape(std::move(mapped));
          }
        }
        if (!shape.touched) return;
        if (shape.rewritten.tree) {
          found.emplace_back(at, copy_on_shape(old, shape.rewritten));
          return;
        }
      }
      std::optional<Expr> tree;
      if (touches) {
        auto shared = old.expr_arc();
        // The test runs on the shared tree, so only accepted formulas pay for a copy.
        if (!shared || !touches(*shared)) return;
        tree.emplace(*shared);
      } else {
        tree = old.expr();
        if (!tree) return;
      }
      if (work::piece(old.text().size())) return;
      Formula next = Formula::from_expr(f(std::move(*tree)));
      if (next.text() == old.text()) return;
      // The new formula is built from the tree alone, so the array range and legacy data are
      // carried over by hand.
      next.array = old.array;
      next.legacy = old.legacy;
      found.emplace_back(at, FormulaHandle::make(std::move(next)));
    });
    if (found.empty()) continue;
    auto sh = c.sheet_mut(i);
    if (!sh) continue;  // i is below the sheet count, so this cannot happen
    for (auto& [at, formula] : found) {
      if (Cell* cell = (*sh)->cells.get_mut(at.row, at.col)) cell->formula = std::move(formula);
    }
  }
}

}  // namespace quorvane::structure
