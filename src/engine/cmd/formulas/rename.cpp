// Renaming a defined name in every formula that uses it, with the shadowing of workbook names by
// sheet names of the same text.
#include "engine/cmd/formulas/formulas.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/block_pool.h"
#include "core/text.h"
#include "formula/ast.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/shape.h"
#include "engine/names/name_uses.h"
#include "engine/rewrite/shape_copy.h"

namespace quorvane::cmd::formulas {
namespace {

class Renamer {
 public:
  using Read = Result<Expr, ParseError> (*)(std::string_view);

  Renamer(std::string_view old_name, std::string_view new_name) : old_(old_name), new_(new_name) {}

  bool uses(const Expr& tree) const {
    seen_.assign(1, &tree);
    while (!seen_.empty()) {
      const Expr* e = seen_.back();
      seen_.pop_back();
      if (const auto* n = e->as<Expr::Name>(); n && iequals_ascii(n->name, old_)) return true;
      e->children(seen_);
    }
    return false;
  }

  // Renames in place: a copied tree keeps its shape, so nothing is rebuilt.
  Expr apply(Expr tree) const {
    stack_.assign(1, &tree);
    while (!stack_.empty()) {
      Expr* e = stack_.back();
      stack_.pop_back();
      if (auto* n = e->as_mut<Expr::Name>(); n && iequals_ascii(n->name, old_)) n->name = new_;
      e->children_mut(stack_);
    }
    return tree;
  }

  // A stored formula text (leading "=" marks kept as they were) with the name replaced; none
  // when it does not parse or does not use the name.
  // A defined name's formula is read as names are: a union written bare is renamed in and stays bare.
  std::optional<std::string> text(std::string_view formula, Read read = parse) const {
    std::size_t marks = 0;
    while (marks < formula.size() && formula[marks] == '=') ++marks;
    auto tree = read(formula.substr(marks));
    if (!tree || !uses(*tree)) return std::nullopt;
    return std::string(formula.substr(0, marks)) + print(apply(std::move(*tree)));
  }

  void rewrite(std::string& formula) const {
    if (auto changed = text(formula)) formula = std::move(*changed);
  }
  // A name's text is shared with other snapshots: only a change makes a new one.
  void rewrite(NameText& formula) const {
    if (auto changed = text(formula, parse_name_formula)) formula = std::move(*changed);
  }
  void rewrite(std::optional<std::string>& formula) const {
    if (formula) rewrite(*formula);
  }
  void rewrite(CfValueKind& threshold) const {
    if (auto* f = std::get_if<CfValueKind::Formula>(&threshold.variant())) rewrite(f->text);
  }

 private:
  std::string old_;
  std::string new_;
  // Walk stacks kept between formulas, so a walk allocates nothing once they have grown.
  mutable std::vector<const Expr*> seen_;
  mutable std::vector<Expr*> stack_;
};

// A list's source is a formula only where the list is read by evaluation (a reference, a name
// or anything naming a sheet); a plain list such as a,b,c stays text even when it parses.
bool list_source_is_formula(std::string_view f1) {
  std::string_view text = trim(f1);
  while (!text.empty() && text.front() == '=') text.remove_prefix(1);
  if (text.find('!') != std::string_view::npos) return true;
  auto tree = parse(text);
  return tree && (tree->kind() == Expr::Kind::Ref || tree->kind() == Expr::Kind::Name);
}

// A formula shape's tree with the name renamed, and the copier its copies' texts come from; no
// tree when the shape does not use the name, or when its copies need trees of their own.
struct RenamedShape {
  bool uses = false;
  RewrittenShape rewritten;
};

// Only the cells the index lists as mentioning the name are looked at.
void rewrite_cells(Workbook& wb, std::size_t index, std::span<const CellRef> mentioning, const Renamer& r,
                   std::vector<ChangedCell>& rewritten) {
  // The sheet is copied only when one of its formulas changes.
  std::vector<std::pair<CellRef, FormulaHandle>> changed;
  // Copies of one shape are renamed once: a name is the same at every offset.
  std::unordered_map<const Expr*, RenamedShape> shapes;
  const CellStore& cells = wb.sheet(index).cells;
  for (const CellRef at : mentioning) {
    const Cell* found = cells.get(at.row, at.col);
    if (!found || !found->formula) continue;
    const Cell& cell = *found;
    const FormulaView was = *cell.formula;
    if (was.shares_shape() && !was.array) {
      auto [it, fresh] = shapes.try_emplace(was.shape_tree.get());
      RenamedShape& shape = it->second;
      if (fresh) {
        shape.uses = r.uses(*was.shape_tree);
        if (shape.uses) shape.rewritten = rewritten_shape(r.apply(*was.shape_tree));
      }
      if (!shape.uses) continue;
      if (shape.rewritten.tree) {
        changed.emplace_back(at, copy_on_shape(was, shape.rewritten));
        continue;
      }
    }
    const std::shared_ptr<const Expr> tree = cell.formula->expr_arc();
    if (!tree || !r.uses(*tree)) continue;
    Formula f = Formula::from_expr(r.apply(*tree));
    f.array = cell.formula->array;
    f.legacy = cell.formula->legacy;
    changed.emplace_back(at, FormulaHandle::make(std::move(f)));
  }
  if (changed.empty()) return;
  Sheet* sheet = wb.sheet_mut(index);
  for (auto& [at, formula] : changed) {
    if (Cell* cell = sheet->cells.get_mut(at.row, at.col)) cell->formula = std::move(formula);
    rewritten.push_back(ChangedCell{index, at});
  }
}

void rewrite_rules(Workbook& wb, std::size_t index, const Renamer& r) {
  // Copies of the rule lists are rewritten first, so an unchanged sheet stays shared.
  const Sheet& before = wb.sheet(index);
  std::vector<CondFormat> formats = before.cond_formats;
  for (CondFormat& cf : formats) {
    std::visit(
        [&](auto& rule) {
          using T = std::decay_t<decltype(rule)>;
          if constexpr (std::is_same_v<T, CfRule::CellIs>) {
            r.rewrite(rule.a);
            r.rewrite(rule.b);
          } else if constexpr (std::is_same_v<T, CfRule::Expression>) {
            r.rewrite(rule.formula);
          } else if constexpr (std::is_same_v<T, CfRule::ColorScale>) {
            for (CfStop& stop : rule.stops) r.rewrite(stop.first);
          } else if constexpr (std::is_same_v<T, CfRule::DataBar>) {
            r.rewrite(rule.min);
            r.rewrite(rule.max);
          } else if constexpr (std::is_same_v<T, CfRule::IconSet>) {
            for (CfValueKind& k : rule.thresholds) r.rewrite(k);
          }
        },
        cf.rule.variant());
  }
  std::vector<Validation> validations = before.validations;
  for (Validation& v : validations) {
    if (v.kind == ValidationKind::Any) continue;
    if (v.kind == ValidationKind::List && !list_source_is_formula(v.f1)) continue;
    r.rewrite(v.f1);
    r.rewrite(v.f2);
  }
  if (formats == before.cond_formats && validations == before.validations) return;
  Sheet* sheet = wb.sheet_mut(index);
  sheet->cond_formats = std::move(formats);
  sheet->validations = std::move(validations);
}

}  // namespace

std::vector<ChangedCell> rename_name_in_formulas(Workbook& wb, names::NameUses& uses, std::string_view old_name,
                                                 std::optional<std::size_t> old_scope, std::string_view new_name) {
  std::vector<ChangedCell> rewritten;
  const Renamer r(old_name, new_name);
  // Sheets with a name of their own of that text do not see a workbook name of that text.
  std::vector<bool> shadowing(wb.sheets.size(), false);
  for (const DefinedName& n : wb.names)
    if (n.scope && *n.scope < shadowing.size() && iequals_ascii(n.name, old_name)) shadowing[*n.scope] = true;
  auto in_reach = [&](std::size_t sheet) { return old_scope ? sheet == *old_scope : !shadowing[sheet]; };

  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    if (!in_reach(i)) continue;
    rewrite_cells(wb, i, uses.of(wb.sheets[i]).cells(names::name_key(old_name)), r, rewritten);
    rewrite_rules(wb, i, r);
  }
  for (DefinedName& n : wb.names) {
    // Workbook names always follow; a sheet's names only where that sheet sees the old name.
    if (n.scope) {
      const bool sees = old_scope ? *n.scope == *old_scope : !(*n.scope < shadowing.size() && shadowing[*n.scope]);
      if (!sees) continue;
    }
    r.rewrite(n.formula);
  }
  return rewritten;
}

}  // namespace quorvane::cmd::formulas
