// FormulaBatch: copies of shapes made in bulk, many to one pooled block and one count.
#pragma once

#include <array>
#include <cstddef>
#include <new>
#include <utility>

#include "core/block_pool.h"
#include "model/cell.h"
#include "model/formula_handle.h"

namespace quorvane {

// A reader or a command that makes a copy of a shape for each of many cells (a sheet's column of
// shared formulas, a filled block) takes them from here: the copies of a batch live side by side
// in blocks of `per_block` and share each block's count, so a copy costs its formula's bytes and
// no count of its own. Each copy holds its whole block, which goes once its last copy goes.
class FormulaBatch {
 public:
  static constexpr std::size_t per_block = 64;

  FormulaBatch() = default;
  // A copy starts blocks of its own: two batches filling one block would hand out the same slot.
  FormulaBatch(const FormulaBatch&) {}
  FormulaBatch& operator=(const FormulaBatch& other) {
    if (this != &other) drop();
    return *this;
  }
  FormulaBatch(FormulaBatch&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  FormulaBatch& operator=(FormulaBatch&& other) noexcept {
    if (this != &other) {
      drop();
      block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  ~FormulaBatch() { drop(); }

  FormulaHandle make(Formula&& f) {
    if (!block_ || block_->used == per_block) {
      drop();
      block_ = detail::FormulaBlock::make(per_block);
      block_->count = 1;  // the batch's own hold while it fills the block
    }
    new (block_->formulas() + block_->used) Formula(std::move(f));
    return FormulaHandle::in_block(block_, block_->used++);
  }

 private:
  void drop() noexcept {
    if (block_ && --block_->count == 0) block_->free();
    block_ = nullptr;
  }
  // Within the pool's largest block.
  static_assert(sizeof(detail::FormulaBlock) + per_block * sizeof(Formula) <= block_pool::max_block);
  detail::FormulaBlock* block_ = nullptr;
};

}  // namespace quorvane
