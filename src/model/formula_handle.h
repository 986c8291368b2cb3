// FormulaHandle: a counted hold on a pooled formula, one word wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace quorvane {

struct Formula;

namespace detail {

// The head of a pooled block of formulas: one for a formula made alone, up to a batch's worth
// for copies made in bulk. Every handle to any formula of the block counts here, so the block
// goes with the last of them; the formulas follow the head, `slots` of them, `used` made.
struct FormulaBlock {
  std::uint32_t count = 0;
  std::uint16_t slots = 0;
  std::uint16_t used = 0;

  // A block with room for `slots` formulas and no count yet.
  static FormulaBlock* make(std::size_t slots);
  Formula* formulas() { return reinterpret_cast<Formula*>(this + 1); }
  // Destroys the formulas made and gives the block back to the pool.
  void free() noexcept;
};
static_assert(sizeof(FormulaBlock) == 8);

}  // namespace detail

// Holds a formula the way a cell does: shares it and keeps it alive, read-only. One word: the
// formula's address, with its slot in its block in the top bits, so the block's count is found
// from the handle alone without reading the formula. The count is not atomic: a workbook's
// formulas are only ever held on the one thread that runs the work.
class FormulaHandle {
 public:
  FormulaHandle() = default;
  FormulaHandle(std::nullptr_t) {}
  FormulaHandle(const FormulaHandle& other) : word_(other.word_) { retain(); }
  FormulaHandle(FormulaHandle&& other) noexcept : word_(std::exchange(other.word_, 0)) {}
  FormulaHandle& operator=(const FormulaHandle& other) {
    other.retain();
    release();
    word_ = other.word_;
    return *this;
  }
  FormulaHandle& operator=(FormulaHandle&& other) noexcept {
    if (this != &other) {
      release();
      word_ = std::exchange(other.word_, 0);
    }
    return *this;
  }
  FormulaHandle& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  ~FormulaHandle() { release(); }

  // The formula in a pooled block of its own, counted beside it.
  static FormulaHandle make(Formula&& f);
  static FormulaHandle make(const Formula& f);
  // A handle to slot `slot` of `block`, which the caller has made there.
  static FormulaHandle in_block(detail::FormulaBlock* block, std::size_t slot) {
    ++block->count;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block + 1) + slot * formula_bytes;
    return FormulaHandle(at | std::uintptr_t{slot} << slot_shift);
  }

  const Formula* get() const { return reinterpret_cast<const Formula*>(word_ & address_mask); }
  const Formula& operator*() const { return *get(); }
  const Formula* operator->() const { return get(); }
  explicit operator bool() const { return word_ != 0; }
  void reset() noexcept {
    release();
    word_ = 0;
  }
  // Where the count lives, for a loop over many handles to fetch it ahead; null for none.
  const void* count_address() const { return word_ ? block() : nullptr; }
  // Handles to the formula's block (a batch's block counts all of its copies' handles).
  std::uint32_t use_count() const { return word_ ? block()->count : 0; }

  friend bool operator==(const FormulaHandle& a, const FormulaHandle& b) { return a.get() == b.get(); }
  friend bool operator==(const FormulaHandle& a, std::nullptr_t) { return !a.word_; }

 private:
  // User addresses fit 48 bits; the slot takes the bits above.
  static constexpr int slot_shift = 48;
  static constexpr std::uintptr_t address_mask = (std::uintptr_t{1} << slot_shift) - 1;
  static constexpr std::size_t formula_bytes = 48;  // sizeof(Formula), checked where it is complete

  explicit FormulaHandle(std::uintptr_t word) : word_(word) {}
  detail::FormulaBlock* block() const {
    const std::uintptr_t slot = word_ >> slot_shift;
    return reinterpret_cast<detail::FormulaBlock*>((word_ & address_mask) - slot * formula_bytes) - 1;
  }
  void retain() const {
    if (word_) ++block()->count;
  }
  void release() noexcept {
    if (word_) {
      detail::FormulaBlock* b = block();
      if (--b->count == 0) b->free();
    }
  }

  std::uintptr_t word_ = 0;
};
static_assert(sizeof(FormulaHandle) == 8);

}  // namespace quorvane
