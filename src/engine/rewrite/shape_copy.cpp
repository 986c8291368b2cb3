#include "engine/rewrite/shape_copy.h"

#include <utility>

#include "core/block_pool.h"
#include "formula/printer.h"

namespace quorvane {

RewrittenShape rewritten_shape(Expr tree) {
  RewrittenShape out;
  auto copier = FormulaCopier::make(print(tree), tree);
  if (!copier) return out;
  out.copier = SharedCopier::make(std::move(*copier));
  out.tree = std::make_shared<const Expr>(std::move(tree));
  return out;
}

FormulaHandle copy_on_shape(const Formula& old, const RewrittenShape& shape, FormulaBatch* batch) {
  Formula f;
  f.set_copied_text(shape.copier, old.row_offset, old.col_offset);
  f.shape_tree = shape.tree;
  f.row_offset = old.row_offset;
  f.col_offset = old.col_offset;
  f.legacy = old.legacy;
  if (batch) return batch->make(std::move(f));
  return FormulaHandle::make(std::move(f));
}

}  // namespace quorvane
