// FormulaBatch: copies of shapes made in bulk, many to one pooled block and one count.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <utility>

#include "core/block_pool.h"
#include "model/cell.h"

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
    if (this != &other) {
      block_.reset();
      used_ = 0;
    }
    return *this;
  }
  FormulaBatch(FormulaBatch&& other) noexcept : block_(std::move(other.block_)), used_(std::exchange(other.used_, 0)) {}
  FormulaBatch& operator=(FormulaBatch&& other) noexcept {
    block_ = std::move(other.block_);
    used_ = std::exchange(other.used_, 0);
    return *this;
  }

  std::shared_ptr<const Formula> make(Formula&& f) {
    if (!block_ || used_ == per_block) {
      block_ = std::allocate_shared<Block>(BlockAllocator<Block>());
      used_ = 0;
    }
    Formula& slot = block_->formulas[used_++];
    slot = std::move(f);
    return std::shared_ptr<const Formula>(block_, &slot);
  }

 private:
  struct Block {
    std::array<Formula, per_block> formulas;
  };
  // Within the pool's largest block, with the count beside it.
  static_assert(sizeof(Block) + 32 <= block_pool::max_block);
  std::shared_ptr<Block> block_;
  std::size_t used_ = 0;
};

}  // namespace quorvane
