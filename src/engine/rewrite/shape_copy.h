// A formula shape rewritten once for all its copies (a line edit, a rename), and the copies
// moved onto it.
#pragma once

#include <memory>

#include "formula/ast.h"
#include "formula/shape.h"
#include "model/cell.h"
#include "model/formula_batch.h"

namespace quorvane {

// The rewritten tree with the copier that writes its copies' texts; both null when the printed
// tree cannot serve as a copy source (the callers then rewrite each copy on its own).
struct RewrittenShape {
  std::shared_ptr<const Expr> tree;
  SharedCopier copier;
};
RewrittenShape rewritten_shape(Expr tree);

// A copy of an old shape (`old`, its tree at an offset) as the same copy of the rewritten shape:
// same offset, same kind; its text is written from the copier when first asked for. The shape
// must have a tree. Made in `batch` when one is given.
FormulaHandle copy_on_shape(const FormulaView& old, const RewrittenShape& shape,
                                             FormulaBatch* batch = nullptr);
// The same at another offset: the rewritten shape's tree is written at another cell than the old
// one's, and the copy's offset from it is this.
FormulaHandle copy_on_shape(const FormulaView& old, const RewrittenShape& shape, std::int32_t row_offset,
                            std::int32_t col_offset, FormulaBatch* batch = nullptr);
// That copy as a formula not yet held (a record for copy words, see CopyWords).
Formula formula_on_shape(const FormulaView& old, const RewrittenShape& shape, std::int32_t row_offset,
                         std::int32_t col_offset);

}  // namespace quorvane
