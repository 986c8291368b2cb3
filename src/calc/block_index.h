// BlockIndex: cell key to a dense number, as KeyIndex does, with the cells of 16 rows of one
// column kept side by side in one cache line. A walk down a column then touches one block per
// 16 cells, and a column full of formulas costs about 4 bytes a cell instead of a hash entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/huge_pages.h"
#include "calc/key_index.h"

namespace quorvane::calc {

class BlockIndex {
 public:
  static constexpr std::uint32_t none = KeyIndex::none;
  static constexpr std::uint32_t block_shift = 4;
  static constexpr std::uint32_t block_rows = 1u << block_shift;

  // Room for about `count` keys without growing: full blocks, and a quarter more, since columns
  // rarely fill their first and last blocks.
  void reserve(std::size_t count) {
    const std::size_t blocks = count / block_rows + count / (4 * block_rows) + 16;
    blocks_.reserve(blocks);
    fill_.reserve(blocks);
    index_.reserve(blocks);
    advise_huge_room(blocks_);
  }
  std::size_t size() const { return size_; }

  // The blocks a run of lookups found last, one per column slot, for runs that walk down a
  // few columns; valid while the index is unchanged.
  class Hint {
    friend class BlockIndex;
    struct Slot {
      CellKey key;  // a block key, while `block` is set
      std::uint32_t block = none;
    };
    std::array<Slot, 16> slots_{};
  };

  // The number of `key`, or `none`.
  std::uint32_t find(const CellKey& key) const {
    const std::uint32_t b = index_.find(block_key(key));
    return b == none ? none : blocks_[b].ids[key.cell.row & (block_rows - 1)];
  }
  // The same, looking at the blocks of `hint` first (a block found absent is not remembered).
  std::uint32_t find(const CellKey& key, Hint& hint) const {
    const CellKey bk = block_key(key);
    Hint::Slot& slot = hint.slots_[(bk.cell.col ^ (bk.sheet << 2)) & (hint.slots_.size() - 1)];
    if (slot.block == none || !(slot.key == bk)) {
      const std::uint32_t b = index_.find(bk);
      if (b == none) return none;
      slot = Hint::Slot{bk, b};
    }
    return blocks_[slot.block].ids[key.cell.row & (block_rows - 1)];
  }
  // Gives `key` the number unless it has one already; answers the number it has.
  std::uint32_t insert(const CellKey& key, std::uint32_t number) {
    const CellKey bk = block_key(key);
    // Columns filled in order insert into the block of the last insertion in the same column
    // most of the time, even when a row's formulas name cells of several columns in turn.
    Recent& recent = recent_[(bk.cell.col ^ (bk.sheet << 2)) & (recent_.size() - 1)];
    if (recent.block != none && bk == recent.key) return place(recent.block, key, number);
    const std::uint32_t fresh = free_.empty() ? static_cast<std::uint32_t>(blocks_.size()) : free_.back();
    const std::uint32_t b = index_.insert(bk, fresh);
    if (b == fresh) {
      if (free_.empty()) {
        blocks_.emplace_back();
        fill_.push_back(0);
      } else {
        free_.pop_back();
      }
    }
    recent = Recent{bk, b};
    return place(b, key, number);
  }
  // Forgets `key`; answers the number it had, or `none`.
  std::uint32_t erase(const CellKey& key) {
    const CellKey bk = block_key(key);
    const std::uint32_t b = index_.find(bk);
    if (b == none) return none;
    std::uint32_t& at = blocks_[b].ids[key.cell.row & (block_rows - 1)];
    const std::uint32_t number = at;
    if (number == none) return none;
    at = none;
    --size_;
    if (--fill_[b] == 0) {
      index_.erase(bk);
      free_.push_back(b);
      for (Recent& r : recent_)
        if (r.block == b) r.block = none;
    }
    return number;
  }
  // Forgets every key, keeping the room for a refill.
  void clear() {
    index_.clear();
    blocks_.clear();
    fill_.clear();
    free_.clear();
    size_ = 0;
    recent_.fill(Recent{});
  }

 private:
  struct alignas(64) Block {
    Block() { ids.fill(none); }
    std::array<std::uint32_t, block_rows> ids;
  };

  std::uint32_t place(std::uint32_t b, const CellKey& key, std::uint32_t number) {
    std::uint32_t& at = blocks_[b].ids[key.cell.row & (block_rows - 1)];
    if (at != none) return at;
    at = number;
    ++fill_[b];
    ++size_;
    return number;
  }
  static CellKey block_key(const CellKey& k) { return CellKey{k.sheet, CellRef{k.cell.row >> block_shift, k.cell.col}}; }

  KeyIndex index_;  // block key to block
  std::vector<Block> blocks_;
  std::vector<std::uint8_t> fill_;  // keys held by each block
  std::vector<std::uint32_t> free_;
  std::size_t size_ = 0;
  struct Recent {
    CellKey key;  // a block key, while `block` is set
    std::uint32_t block = none;
  };
  std::array<Recent, 16> recent_{};
};

}  // namespace quorvane::calc
