// FormulaHandle: pooled blocks of formulas and their counts.
#include "model/formula_handle.h"

#include <memory>
#include <new>

#include "core/assert.h"
#include "core/block_pool.h"
#include "model/cell.h"

namespace quorvane {

// A handle finds its block's head from the formula's address and slot by this size.
static_assert(sizeof(Formula) == 48 && alignof(Formula) <= alignof(detail::FormulaBlock) * 2);

namespace detail {
namespace {

std::size_t block_bytes(std::size_t slots) { return sizeof(FormulaBlock) + slots * sizeof(Formula); }

}  // namespace

FormulaBlock* FormulaBlock::make(std::size_t slots) {
  QV_ASSERT(slots > 0 && slots <= 0xFFFF, "a formula block of no or too many slots");
  void* room = block_pool::allocate(block_bytes(slots));
  QV_ASSERT((reinterpret_cast<std::uintptr_t>(room) >> 48) == 0, "a pooled block above 48-bit addresses");
  auto* b = new (room) FormulaBlock();
  b->slots = static_cast<std::uint16_t>(slots);
  return b;
}

void FormulaBlock::free() noexcept {
  Formula* f = formulas();
  std::destroy(f, f + used);
  const std::size_t slots_held = slots;
  this->~FormulaBlock();
  block_pool::release(this, block_bytes(slots_held));
}

}  // namespace detail

FormulaHandle FormulaHandle::make(Formula&& f) {
  detail::FormulaBlock* b = detail::FormulaBlock::make(1);
  try {
    new (b->formulas()) Formula(std::move(f));
  } catch (...) {
    b->free();
    throw;
  }
  b->used = 1;
  return in_block(b, 0);
}

FormulaHandle FormulaHandle::make(const Formula& f) { return make(Formula(f)); }

FormulaHandle FormulaHandle::copy_of(const FormulaHandle& record, std::int32_t row_delta, std::int32_t col_delta) {
  if (!record || record.is_copy() || !detail::FormulaWord::fits(row_delta, col_delta)) return nullptr;
  detail::FormulaBlock* b = record.word_.block();
  const Formula* f = record.word_.formula();
  if (b->slots != 1 || !f->can_record()) return nullptr;
  ++b->count;
  return FormulaHandle(detail::FormulaWord::copy(f, row_delta, col_delta));
}

}  // namespace quorvane
