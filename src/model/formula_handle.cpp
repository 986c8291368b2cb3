// FormulaHandle: pooled blocks of formulas. What makes or destroys a Formula in them is defined
// with Formula (model/cell.cpp), above this layer.
#include "model/formula_handle.h"

#include <new>

#include "core/assert.h"
#include "core/block_pool.h"

namespace quorvane::detail {
namespace {

std::size_t block_bytes(std::size_t slots) { return sizeof(FormulaBlock) + slots * FormulaBlock::formula_bytes; }

}  // namespace

FormulaBlock* FormulaBlock::make(std::size_t slots) {
  QV_ASSERT(slots > 0 && slots <= 0xFFFF, "a formula block of no or too many slots");
  void* room = block_pool::allocate(block_bytes(slots));
  QV_ASSERT((reinterpret_cast<std::uintptr_t>(room) >> 48) == 0, "a pooled block above 48-bit addresses");
  auto* b = new (room) FormulaBlock();
  b->slots = static_cast<std::uint16_t>(slots);
  return b;
}

void FormulaBlock::release_room() noexcept {
  const std::size_t slots_held = slots;
  this->~FormulaBlock();
  block_pool::release(this, block_bytes(slots_held));
}

}  // namespace quorvane::detail
