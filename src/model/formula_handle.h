// FormulaHandle: a counted hold on a pooled formula, one word wide; FormulaPtr: the same word, not held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace quorvane {

struct Formula;
class FormulaView;
class FormulaPtr;
class FormulaHandle;

namespace detail {

// The head of a pooled block of formulas: one for a formula made alone, up to a batch's worth
// for copies made in bulk. Every handle to any formula of the block counts here, so the block
// goes with the last of them; the formulas follow the head, `slots` of them, `used` made.
struct FormulaBlock {
  std::uint32_t count = 0;
  std::uint16_t slots = 0;
  std::uint16_t used = 0;

  // sizeof(Formula), which a handle finds its block's head by (checked where Formula is complete).
  static constexpr std::size_t formula_bytes = 48;

  // A block with room for `slots` formulas and no count yet.
  static FormulaBlock* make(std::size_t slots);
  Formula* formulas() { return reinterpret_cast<Formula*>(this + 1); }
  // Destroys the formulas made and gives the block back to the pool (defined with Formula, in
  // model/cell.cpp).
  void free() noexcept;
  // Gives the room back to the pool, the formulas destroyed already.
  void release_room() noexcept;
};
static_assert(sizeof(FormulaBlock) == 8);

bool is_copy_word(const FormulaHandle& f);

// The one word a handle is. Either a formula's address, with its slot in its block in the top
// bits, or a copy word: a copy of a shape held without a formula of its own, as the address of a
// formula made alone (its record, the copy at one cell), and the copy's small offset from it.
// Only the handle, the pointer and the view read it: to everyone else a copy word is a formula.
class FormulaWord {
  friend class quorvane::FormulaPtr;
  friend class quorvane::FormulaHandle;
  friend class quorvane::FormulaView;
  friend bool is_copy_word(const FormulaHandle& f);

 public:
  constexpr FormulaWord() = default;
  explicit operator bool() const { return word_ != 0; }

 private:
  // Offsets from a record that a copy word holds: rows in 12 bits, columns in 6, both signed.
  static constexpr std::int32_t max_row_delta = (1 << 11) - 1, min_row_delta = -(1 << 11);
  static constexpr std::int32_t max_col_delta = (1 << 5) - 1, min_col_delta = -(1 << 5);
  static bool fits(std::int64_t row_delta, std::int64_t col_delta) {
    return row_delta >= min_row_delta && row_delta <= max_row_delta && col_delta >= min_col_delta &&
           col_delta <= max_col_delta;
  }

  explicit constexpr FormulaWord(std::uintptr_t word) : word_(word) {}
  static FormulaWord in_block(FormulaBlock* block, std::size_t slot) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block + 1) + slot * formula_bytes;
    return FormulaWord(at | std::uintptr_t{slot} << slot_shift);
  }
  // A copy of `record` (made alone, 8-aligned) moved by the deltas, which fit.
  static FormulaWord copy(const Formula* record, std::int32_t row_delta, std::int32_t col_delta) {
    const auto at = reinterpret_cast<std::uintptr_t>(record);
    return FormulaWord(copy_bit | at >> 3 | (std::uintptr_t(row_delta) & row_mask) << row_shift |
                       (std::uintptr_t(col_delta) & col_mask) << col_shift);
  }

  bool is_copy() const { return (word_ & copy_bit) != 0; }
  // The formula the word names: the formula itself, or a copy's record.
  const Formula* formula() const {
    if (is_copy()) return reinterpret_cast<const Formula*>((word_ & record_mask) << 3);
    return reinterpret_cast<const Formula*>(word_ & address_mask);
  }
  std::int32_t row_delta() const {
    if (!is_copy()) return 0;
    return std::int32_t(std::int64_t(word_ << (63 - row_shift - row_bits + 1)) >> (64 - row_bits));
  }
  std::int32_t col_delta() const {
    if (!is_copy()) return 0;
    return std::int32_t(std::int64_t(word_ << (63 - col_shift - col_bits + 1)) >> (64 - col_bits));
  }
  FormulaBlock* block() const {
    if (is_copy()) return reinterpret_cast<FormulaBlock*>((word_ & record_mask) << 3) - 1;
    const std::uintptr_t slot = word_ >> slot_shift;
    return reinterpret_cast<FormulaBlock*>((word_ & address_mask) - slot * formula_bytes) - 1;
  }

  friend bool operator==(FormulaWord a, FormulaWord b) { return a.word_ == b.word_; }

  // User addresses fit 48 bits; the slot takes the bits above.
  static constexpr int slot_shift = 48;
  static constexpr std::uintptr_t address_mask = (std::uintptr_t{1} << slot_shift) - 1;
  static constexpr std::size_t formula_bytes = FormulaBlock::formula_bytes;
  // A copy word: the record's address over 8 in the low 45 bits, then the deltas, then the tag.
  static constexpr int row_shift = 45, row_bits = 12, col_shift = 57, col_bits = 6;
  static constexpr std::uintptr_t record_mask = (std::uintptr_t{1} << row_shift) - 1;
  static constexpr std::uintptr_t row_mask = (std::uintptr_t{1} << row_bits) - 1;
  static constexpr std::uintptr_t col_mask = (std::uintptr_t{1} << col_bits) - 1;
  static constexpr std::uintptr_t copy_bit = std::uintptr_t{1} << 63;
  static_assert(col_shift + col_bits == 63);

  std::uintptr_t word_ = 0;
};

}  // namespace detail

// A formula named without holding it, one word: valid while a handle to it lives. Read through
// a FormulaView, which gives a copy word's formula as if it were one. Equal pointers name the
// same formula (a copy word is a formula of its own), so a pointer keys a table of formulas
// (std::hash below).
class FormulaPtr {
 public:
  FormulaPtr() = default;
  FormulaPtr(std::nullptr_t) {}

  FormulaView operator*() const;
  FormulaView operator->() const;
  explicit operator bool() const { return bool(word_); }
  // Hints for a loop about to read many formulas: fetch into the cache the lines of the formula
  // (a copy word's record), or only those holding its shape tree and offsets. Nothing is read.
  void prefetch() const;
  void prefetch_shape() const;

  friend bool operator==(FormulaPtr a, FormulaPtr b) { return a.word_ == b.word_; }
  friend bool operator==(FormulaPtr a, std::nullptr_t) { return !a.word_; }

 private:
  friend class FormulaHandle;
  friend struct std::hash<FormulaPtr>;
  explicit FormulaPtr(detail::FormulaWord w) : word_(w) {}
  std::uintptr_t key() const { return word_.word_; }

  detail::FormulaWord word_;
};

// Holds a formula the way a cell does: shares it and keeps it alive, read-only. One word (see
// detail::FormulaWord), so the block's count is found from the handle alone without reading the
// formula. The count is not atomic: a workbook's formulas are only ever held on the one thread
// that runs the work.
class FormulaHandle {
 public:
  FormulaHandle() = default;
  FormulaHandle(std::nullptr_t) {}
  FormulaHandle(const FormulaHandle& other) : word_(other.word_) { retain(); }
  FormulaHandle(FormulaHandle&& other) noexcept : word_(std::exchange(other.word_, detail::FormulaWord())) {}
  FormulaHandle& operator=(const FormulaHandle& other) {
    other.retain();
    release();
    word_ = other.word_;
    return *this;
  }
  FormulaHandle& operator=(FormulaHandle&& other) noexcept {
    if (this != &other) {
      release();
      word_ = std::exchange(other.word_, detail::FormulaWord());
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
    return FormulaHandle(detail::FormulaWord::in_block(block, slot));
  }
  // A copy of a record's formula moved by the deltas, held without a formula of its own; none
  // when the record cannot serve (not a record, see Formula::can_record) or the deltas do not fit.
  // Makers of many copies take them from CopyWords below, which finds the records.
  static FormulaHandle copy_of(const FormulaHandle& record, std::int64_t row_delta, std::int64_t col_delta);

  FormulaView operator*() const;
  FormulaView operator->() const;
  // Names the formula without holding it.
  FormulaPtr ptr() const { return FormulaPtr(word_); }
  explicit operator bool() const { return bool(word_); }
  void reset() noexcept {
    release();
    word_ = detail::FormulaWord();
  }
  // Where the count lives, for a loop over many handles to fetch it ahead; null for none.
  const void* count_address() const { return word_ ? word_.block() : nullptr; }
  // Handles to the formula's block (a batch's block counts all of its copies' handles, a record's
  // all of its copy words).
  std::uint32_t use_count() const { return word_ ? word_.block()->count : 0; }

  friend bool operator==(const FormulaHandle& a, const FormulaHandle& b) { return a.word_ == b.word_; }
  friend bool operator==(const FormulaHandle& a, std::nullptr_t) { return !a.word_; }

 private:
  friend bool detail::is_copy_word(const FormulaHandle& f);
  explicit FormulaHandle(detail::FormulaWord word) : word_(word) {}
  void retain() const {
    if (word_) ++word_.block()->count;
  }
  void release() noexcept {
    if (word_) {
      detail::FormulaBlock* b = word_.block();
      if (--b->count == 0) b->free();
    }
  }

  detail::FormulaWord word_;
};
static_assert(sizeof(FormulaHandle) == 8);

namespace detail {
// Whether the handle is a copy word, for tests of how much a sheet's formulas cost. Everyone else
// asks the view (FormulaView::shares_shape): a copy word is a formula like any other.
inline bool is_copy_word(const FormulaHandle& f) { return f.word_.is_copy(); }
}  // namespace detail

// Copies of one shape made as copy words of a few records, so that a run of copies (a column read
// from a file, the copies a line edit moves onto a new tree) costs its cells' words and a formula
// every few thousand cells. Offsets are the caller's own, the same frame for every copy asked of
// one maker (its offset from the shape, say). A copy takes the first record whose offset lies
// within a copy word's reach of its own; else the copy made at its offset, alone, becomes a record
// in place of the oldest of `Held` (for copies of a shape over several columns, met by turns).
template <std::size_t Held>
class CopyWords {
 public:
  // The copy at (row, col): a copy word of a record, else of `make()` (a Formula: the copy at that
  // offset, its text left to its copier so that it can serve as a record). Where the made formula
  // cannot be a record (Formula::can_record) it is returned itself, and no record changes.
  template <class Make>
  FormulaHandle at(std::int64_t row, std::int64_t col, Make&& make) {
    for (const Record& r : held_) {
      if (!r.formula) break;
      if (FormulaHandle word = FormulaHandle::copy_of(r.formula, row - r.row, col - r.col)) return word;
    }
    FormulaHandle made = FormulaHandle::make(make());
    FormulaHandle word = FormulaHandle::copy_of(made, 0, 0);
    if (!word) return made;
    held_[next_] = Record{std::move(made), row, col};
    next_ = (next_ + 1) % Held;
    return word;
  }
  // The record made last, none before the first: a caller whose copies change kind (another
  // mode) starts anew with clear().
  FormulaPtr newest() const { return held_[(next_ + Held - 1) % Held].formula.ptr(); }
  void clear() { *this = CopyWords(); }

 private:
  struct Record {
    FormulaHandle formula;
    std::int64_t row = 0, col = 0;
  };
  std::array<Record, Held> held_;
  std::size_t next_ = 0;
};

}  // namespace quorvane

template <>
struct std::hash<quorvane::FormulaPtr> {
  std::size_t operator()(quorvane::FormulaPtr f) const noexcept { return std::hash<std::uintptr_t>()(f.key()); }
};
