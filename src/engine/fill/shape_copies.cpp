// Shared-shape copies of a formula: one parse, one copier, the copies batched in pooled blocks.
#include "engine/fill/shape_copies.h"

#include <utility>

#include "formula/adjust.h"

namespace quorvane::fill {

ShapeCopies::ShapeCopies(FormulaHandle origin) : origin_(std::move(origin)) {
  if (!origin_ || !origin_->has_tree() || origin_->array) return;
  const std::shared_ptr<const Expr> tree = origin_->tree();
  relative_ = has_relative_refs(*tree);
  room_ = copy_room(*tree);
  if (!room_) return;
  if (auto made = FormulaCopier::make(origin_->text(), *tree))
    copier_ = SharedCopier::make(std::move(*made));
}

FormulaHandle ShapeCopies::at(std::int64_t row_offset, std::int64_t col_offset) const {
  if (!copier_) return nullptr;
  if (!relative_ || (row_offset == 0 && col_offset == 0)) return origin_;
  if (!room_->fits(row_offset, col_offset)) return nullptr;
  Formula f;
  f.set_copied_text(copier_, static_cast<std::int32_t>(row_offset), static_cast<std::int32_t>(col_offset));
  f.shape_tree = origin_->shape_tree;
  // Both sums stay within the grid's size: the copy's corners are on the grid.
  f.row_offset = static_cast<std::int32_t>(origin_->row_offset + row_offset);
  f.col_offset = static_cast<std::int32_t>(origin_->col_offset + col_offset);
  f.legacy = origin_->legacy;
  return batch_.make(std::move(f));
}

}  // namespace quorvane::fill
