/*
 * Turns one rewritten tree into a shared shape and hands out formulas that hold its tree, its
 * copier and an offset, so a copy needs no tree of its own.
 */
#include "engine/rewrite/shape_copy.h"

#include <utility>

#include "core/block_pool.h"
#include "formula/printer.h"

namespace quorvane {

RewrittenShape rewritten_shape(Expr tree) {
  RewrittenShape out;
  // The copier is made from the tree and its printed text, so this must come before the tree is
  // moved into `out`; on failure both members stay null.
  auto copier = FormulaCopier::make(print(tree), tree);
  if (!copier) return out;
  out.copier = SharedCopier::make(std::move(*copier));
  out.tree = std::make_shared<const Expr>(std::move(tree));
  return out;
}

FormulaHandle copy_on_shape(const FormulaView& old, const RewrittenShape& shape, FormulaBatch* batch) {
  return copy_on_shape(old, shape, old.row_offset, old.col_offset, batch);
}

Formula formula_on_shape(const FormulaView& old, const RewrittenShape& shape, std::int32_t row_offset,
                         std::int32_t col_offset) {
  Formula f;
  f.set_copied_text(shape.copier, row_offset, col_offset);
  f.shape_tree = shape.tree;
  f.row_offset = row_offset;
  f.col_offset = col_offset;
  // Only this flag comes from `old`.
  f.legacy = old.legacy;
  return f;
}

FormulaHandle copy_on_shape(const FormulaView& old, const RewrittenShape& shape, std::int32_t row_offset,
                            std::int32_t col_offset, FormulaBatch* batch) {
  Formula f = formula_on_shape(old, shape, row_offset, col_offset);
  if (batch) return batch->make(std::move(f));
  return FormulaHandle::make(std::move(f));
}

}  // namespace quorvane
