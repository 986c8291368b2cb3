// KeyIndex: cell key to a dense slot number, in one flat open-addressed table, so that a
// recalculation wave keeps its per-cell state in plain vectors and a lookup touches one line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "calc/cell_key.h"
#include "core/platform/memory.h"

namespace quorvane::calc {

class KeyIndex {
 public:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

  // Room for `count` keys without growing.
  void reserve(std::size_t count) {
    std::size_t cap = 16;
    while (cap < count + count / 2 + 1) cap *= 2;
    if (cap > table_.size()) rehash(cap);
  }
  std::size_t size() const { return size_; }

  // The slot of `key`, or `none`.
  std::uint32_t find(const CellKey& key) const {
    if (table_.empty()) return none;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
      const Entry& e = table_[i];
      if (e.slot == none) return none;
      if (e.row == key.cell.row && e.col == key.cell.col && e.sheet == key.sheet) return e.slot;
    }
  }
  // Forgets `key`; answers the slot it had, or `none`. Later entries of its probe run move
  // back, so lookups never need tombstones.
  std::uint32_t erase(const CellKey& key) {
    if (table_.empty()) return none;
    const std::size_t mask = table_.size() - 1;
    std::size_t i = hash(key) & mask;
    for (;; i = (i + 1) & mask) {
      const Entry& e = table_[i];
      if (e.slot == none) return none;
      if (e.row == key.cell.row && e.col == key.cell.col && e.sheet == key.sheet) break;
    }
    const std::uint32_t slot = table_[i].slot;
    std::size_t hole = i;
    for (std::size_t j = (i + 1) & mask;; j = (j + 1) & mask) {
      const Entry& e = table_[j];
      if (e.slot == none) break;
      const std::size_t home = hash(CellKey{e.sheet, CellRef{e.row, e.col}}) & mask;
      // The entry may fill the hole unless its home lies cyclically in (hole, j].
      const bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (!stays) {
        table_[hole] = e;
        hole = j;
      }
    }
    table_[hole] = Entry{};
    --size_;
    return slot;
  }
  // Forgets every key; the table keeps its room, so refilling it touches no fresh memory.
  void clear() {
    std::fill(table_.begin(), table_.end(), Entry{});
    size_ = 0;
  }
  // Gives `key` the slot unless it has one already; answers the slot it has.
  std::uint32_t insert(const CellKey& key, std::uint32_t slot) {
    if ((size_ + 1) * 3 > table_.size() * 2) rehash(table_.empty() ? 16 : table_.size() * 2);
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
      Entry& e = table_[i];
      if (e.slot == none) {
        e = Entry{static_cast<std::uint32_t>(key.sheet), key.cell.row, key.cell.col, slot};
        ++size_;
        return slot;
      }
      if (e.row == key.cell.row && e.col == key.cell.col && e.sheet == key.sheet) return e.slot;
    }
  }

 private:
  struct Entry {
    std::uint32_t sheet = 0, row = 0, col = 0;
    std::uint32_t slot = none;
  };

  // Runs of eight rows of one column hash to neighbouring entries: a wave mostly walks cells
  // down a column, so its lookups then share cache lines instead of each missing one.
  static std::size_t hash(const CellKey& k) {
    std::uint64_t h = (std::uint64_t(k.cell.row >> 3) << 20 | k.cell.col) ^ (std::uint64_t(k.sheet) << 52);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>((h ^ (h >> 29)) + (k.cell.row & 7));
  }
  void rehash(std::size_t cap) {
    platform::HugeTable<Entry> old(cap);
    old.swap(table_);
    size_ = 0;
    const std::size_t mask = table_.size() - 1;
    for (const Entry& e : old) {
      if (e.slot == none) continue;
      std::size_t i = hash(CellKey{e.sheet, CellRef{e.row, e.col}}) & mask;
      while (table_[i].slot != none) i = (i + 1) & mask;
      table_[i] = e;
      ++size_;
    }
  }

  platform::HugeTable<Entry> table_;
  std::size_t size_ = 0;
};

}  // namespace quorvane::calc
