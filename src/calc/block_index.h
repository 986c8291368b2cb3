// BlockTable: per-cell slots with the cells of 16 rows of one column kept side by side in one
// block, found by a hash of the block. A walk down a column then touches one block per 16
// cells, and a column full of entries costs a block's share instead of a hash entry a cell.
// BlockIndex (cell key to a dense number, as KeyIndex does) and the graph's single-cell links
// are both such tables.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/platform/memory.h"
#include "calc/key_index.h"

namespace quorvane::calc {

// The blocks a run of lookups found last, one per column slot, for runs that walk down a few
// columns; valid while the table it was used with is unchanged, and with that table only.
class BlockHint {
  template <class>
  friend class BlockTable;
  struct Slot {
    CellKey key;  // a block key, while `block` is set
    std::uint32_t block = KeyIndex::none;
  };
  std::array<Slot, 16> slots_{};
};

// `Slot` is default-constructed empty; a block is given back once every slot of it is empty
// again, which its user tells with `emptied`.
template <class Slot>
class BlockTable {
 public:
  static constexpr std::uint32_t none = KeyIndex::none;
  static constexpr std::uint32_t block_shift = 4;
  static constexpr std::uint32_t block_rows = 1u << block_shift;
  static constexpr std::uint32_t row_mask = block_rows - 1;

  // Room for about `count` filled slots without growing: full blocks, and a quarter more, since
  // columns rarely fill their first and last blocks.
  void reserve(std::size_t count) {
    const std::size_t blocks = count / block_rows + count / (4 * block_rows) + 16;
    // At least doubling, so that edits each asking for a little more room copy the table
    // a few times in all, not once each.
    if (blocks > blocks_.capacity()) {
      const std::size_t room = std::max(blocks, 2 * blocks_.capacity());
      blocks_.reserve(room);
      block_keys_.reserve(room);
      fill_.reserve(room);
    }
    index_.reserve(blocks);
  }
  // Filled slots.
  std::size_t size() const { return size_; }

  // The slot of `key`, or null when its block has none.
  const Slot* find(const CellKey& key) const {
    const std::uint32_t b = index_.find(block_key(key));
    return b == none ? nullptr : &blocks_[b].slots[key.cell.row & row_mask];
  }
  // The same, looking at the blocks of `hint` first (a block found absent is not remembered).
  const Slot* find(const CellKey& key, BlockHint& hint) const {
    const CellKey bk = block_key(key);
    BlockHint::Slot& slot = hint.slots_[column_slot(bk)];
    if (slot.block == none || !(slot.key == bk)) {
      const std::uint32_t b = index_.find(bk);
      if (b == none) return nullptr;
      slot = BlockHint::Slot{bk, b};
    }
    return &blocks_[slot.block].slots[key.cell.row & row_mask];
  }
  // The slot of `key` and its block, the block made when there is none; a caller that fills
  // an empty slot counts it with `filled`.
  [[gnu::always_inline]] Slot& slot_for(const CellKey& key, std::uint32_t& block) {
    const CellKey bk = block_key(key);
    // Columns filled in order add to the block of the last addition in the same column most
    // of the time, even when a row's formulas name cells of several columns in turn.
    Recent& recent = recent_[column_slot(bk)];
    if (recent.block == none || !(recent.key == bk)) recent = Recent{bk, block_for(bk)};
    block = recent.block;
    return blocks_[block].slots[key.cell.row & row_mask];
  }
  // The slot of `key` in a block found before.
  Slot& slot_in(std::uint32_t block, const CellKey& key) { return blocks_[block].slots[key.cell.row & row_mask]; }
  // The block of `key`, or `none`.
  std::uint32_t block_of(const CellKey& key) const { return index_.find(block_key(key)); }
  // A slot of the block was filled.
  void filled(std::uint32_t block) {
    ++fill_[block];
    ++size_;
  }
  // A slot of the block was emptied; the block goes back once none is left.
  void emptied(std::uint32_t block) {
    --size_;
    if (--fill_[block] != 0) return;
    index_.erase(block_keys_[block]);
    free_.push_back(block);
    for (Recent& r : recent_)
      if (r.block == block) r.block = none;
  }
  // Forgets every slot, keeping the room for a refill.
  void clear() {
    index_.clear();
    blocks_.clear();
    block_keys_.clear();
    fill_.clear();
    free_.clear();
    size_ = 0;
    recent_.fill(Recent{});
  }
  // f(cell, slot) for every slot of the blocks in use, a block of 16 rows of one column at a
  // time; empty slots of those blocks included.
  template <class F>
  void for_each_slot(F&& f) const {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      if (fill_[b] == 0) continue;
      const CellKey& bk = block_keys_[b];
      for (std::uint32_t i = 0; i < block_rows; ++i)
        f(CellKey{bk.sheet, CellRef{(bk.cell.row << block_shift) + i, bk.cell.col}}, blocks_[b].slots[i]);
    }
  }

 private:
  struct alignas(64) Block {
    std::array<Slot, block_rows> slots{};
  };
  struct Recent {
    CellKey key;  // a block key, while `block` is set
    std::uint32_t block = none;
  };

  // The block of a block key, made when there is none; out of line, as one call in 16 of a
  // column filled in order comes here.
  [[gnu::noinline]] std::uint32_t block_for(const CellKey& bk) {
    // One probe: the place a new block would take is offered, and kept only when it was new.
    const std::uint32_t fresh = free_.empty() ? static_cast<std::uint32_t>(blocks_.size()) : free_.back();
    const std::uint32_t b = index_.insert(bk, fresh);
    if (b == fresh) {
      if (free_.empty()) {
        blocks_.emplace_back();
        block_keys_.push_back(bk);
        fill_.push_back(0);
      } else {
        free_.pop_back();
        block_keys_[b] = bk;
      }
    }
    return b;
  }
  static CellKey block_key(const CellKey& k) { return CellKey{k.sheet, CellRef{k.cell.row >> block_shift, k.cell.col}}; }
  static std::size_t column_slot(const CellKey& bk) { return (bk.cell.col ^ (bk.sheet << 2)) & 15; }

  KeyIndex index_;  // block key to block
  platform::HugeTable<Block> blocks_;
  platform::HugeTable<CellKey> block_keys_;
  platform::HugeTable<std::uint8_t> fill_;  // filled slots of each block; 0 for a free block
  std::vector<std::uint32_t> free_;
  std::size_t size_ = 0;
  std::array<Recent, 16> recent_{};
};

// Cell key to a dense number, as KeyIndex does, in blocks: a column full of keys costs about 4
// bytes a cell instead of a hash entry.
class BlockIndex {
 public:
  static constexpr std::uint32_t none = KeyIndex::none;
  using Hint = BlockHint;

  // Room for about `count` keys without growing.
  void reserve(std::size_t count) { table_.reserve(count); }
  std::size_t size() const { return table_.size(); }

  // The number of `key`, or `none`.
  std::uint32_t find(const CellKey& key) const {
    const Number* n = table_.find(key);
    return n ? n->value : none;
  }
  // The same, looking at the blocks of `hint` first.
  std::uint32_t find(const CellKey& key, Hint& hint) const {
    const Number* n = table_.find(key, hint);
    return n ? n->value : none;
  }
  // Gives `key` the number unless it has one already; answers the number it has.
  [[gnu::always_inline]] std::uint32_t insert(const CellKey& key, std::uint32_t number) {
    std::uint32_t block;
    Number& at = table_.slot_for(key, block);
    if (at.value != none) return at.value;
    at.value = number;
    table_.filled(block);
    return number;
  }
  // Forgets `key`; answers the number it had, or `none`.
  std::uint32_t erase(const CellKey& key) {
    const std::uint32_t block = table_.block_of(key);
    if (block == none) return none;
    Number& at = table_.slot_in(block, key);
    const std::uint32_t number = at.value;
    if (number == none) return none;
    at.value = none;
    table_.emptied(block);
    return number;
  }
  // Forgets every key, keeping the room for a refill.
  void clear() { table_.clear(); }

 private:
  struct Number {
    std::uint32_t value = none;
  };
  BlockTable<Number> table_;
};

}  // namespace quorvane::calc
