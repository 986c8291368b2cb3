// Formula copies: the shape key of each text against the last parsed formula of its column.
#include "xlsx/formula_copies.h"

#include "formula/adjust.h"
#include "xlsx/fmla.h"

namespace quorvane::read {

std::shared_ptr<const Formula> FormulaCopies::moved(const std::shared_ptr<const Formula>& master,
                                                    const FormulaCopier& copier, bool relative, CellRef from,
                                                    CellRef to, bool legacy) {
  if (!master || !master->tree) return nullptr;
  const std::int64_t dr = std::int64_t(to.row) - from.row, dc = std::int64_t(to.col) - from.col;
  if (master->legacy == legacy && !relative) return master;
  Expr tree;
  Formula f;
  if (!copier.copy(*master->tree, dr, dc, tree, f.text, scratch_)) return nullptr;
  f.tree = std::make_shared<const Expr>(std::move(tree));
  f.legacy = legacy;
  return std::make_shared<const Formula>(std::move(f));
}

std::shared_ptr<const Formula> FormulaCopies::read(std::string_view text, CellRef at, bool legacy) {
  std::size_t addresses = 0;
  const bool shaped = formula_shape(text, at, key_, addresses);
  bool keep = false;  // the column's formula is of this shape but cannot be copied: no need to replace it
  if (shaped) {
    const auto it = by_col_.find(at.col);
    if (it != by_col_.end() && it->second.key == key_ && it->second.formula->legacy == legacy) {
      Last& last = it->second;
      // The copier is made when a second formula of the shape turns up, so that a column of
      // formulas that all differ costs no more than their parses and shape keys.
      if (!last.copier && !last.refused) {
        last.copier = FormulaCopier::make(last.formula->text, *last.formula->tree);
        last.refused = !last.copier || last.copier->addresses() != last.addresses;
        last.relative = has_relative_refs(*last.formula->tree);
      }
      keep = last.refused;
      if (!last.refused) {
        // Absolute references alone: the very same formula.
        if (!last.relative) return last.formula;
        Expr tree;
        Formula f;
        if (last.copier->copy(*last.formula->tree, std::int64_t(at.row) - last.at.row,
                              std::int64_t(at.col) - last.at.col, tree, f.text, scratch_)) {
          f.tree = std::make_shared<const Expr>(std::move(tree));
          f.legacy = legacy;
          return std::make_shared<const Formula>(std::move(f));
        }
      }
    }
  }
  Formula parsed(fmla::from_file(text));
  parsed.legacy = legacy;
  auto out = std::make_shared<const Formula>(std::move(parsed));
  if (shaped && out->tree && !keep) {
    Last& last = by_col_[at.col];
    last.key.swap(key_);
    last.formula = out;
    last.at = at;
    last.addresses = addresses;
    last.copier.reset();
    last.refused = false;
    last.relative = false;
  }
  return out;
}

}  // namespace quorvane::read
