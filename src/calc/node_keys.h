// NodeKeys: the cell of each graph node by id, 8 bytes a node, and WaveCells: the cells of a
// wave, either a list of keys or every node of a graph in id order read from its keys in place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "calc/cell_key.h"
#include "core/platform/memory.h"

namespace quorvane::calc {

// Each node's cell packed in one 64-bit word: the sheet in the top 30 bits, the row in 20, the
// column in 14, so that a cell of the grid takes half a CellKey and words compare as keys do. A
// key that does not pack (a sheet index from 2^30 - 1 on, a row or column past the grid) is kept
// whole in a side list, its word holding the sheet mark and its place there.
class NodeKeys {
 public:
  static constexpr unsigned col_bits = 14, row_bits = 20;
  static constexpr unsigned sheet_shift = col_bits + row_bits;
  static constexpr std::uint64_t side_mark = (std::uint64_t{1} << (64 - sheet_shift)) - 1;  // a sheet no packed key has

  std::size_t size() const { return words_.size(); }
  std::size_t capacity() const { return words_.capacity(); }
  void reserve(std::size_t count) { words_.reserve(count); }
  void clear() {
    words_.clear();
    side_.clear();
  }
  [[gnu::always_inline]] CellKey operator[](std::size_t id) const { return unpack(words_[id]); }
  // Whether the keys ascend by id (those kept aside compared as keys).
  bool ascending() const {
    if (side_.empty()) return std::is_sorted(words_.begin(), words_.end());
    for (std::size_t i = 1; i < size(); ++i)
      if ((*this)[i] < (*this)[i - 1]) return false;
    return true;
  }
  [[gnu::always_inline]] void push_back(const CellKey& key) { words_.push_back(pack(key)); }
  void set(std::size_t id, const CellKey& key) { words_[id] = pack(key); }
  // Where the key of `id` lies, for asking memory for it ahead.
  const void* place(std::size_t id) const { return &words_[id]; }

  static bool fits(const CellKey& k) {
    return k.sheet < side_mark && k.cell.row < (1u << row_bits) && k.cell.col < (1u << col_bits);
  }

 private:
  [[gnu::always_inline]] std::uint64_t pack(const CellKey& k) {
    if (fits(k)) [[likely]]
      return std::uint64_t(k.sheet) << sheet_shift | std::uint64_t(k.cell.row) << col_bits | k.cell.col;
    side_.push_back(k);
    return side_mark << sheet_shift | (side_.size() - 1);
  }
  [[gnu::always_inline]] CellKey unpack(std::uint64_t w) const {
    const std::uint64_t sheet = w >> sheet_shift;
    if (sheet == side_mark) [[unlikely]]
      return aside(w);
    return CellKey{static_cast<std::size_t>(sheet),
                   CellRef{static_cast<std::uint32_t>(w >> col_bits) & ((1u << row_bits) - 1),
                           static_cast<std::uint32_t>(w) & ((1u << col_bits) - 1)}};
  }

  [[gnu::noinline]] CellKey aside(std::uint64_t w) const { return side_[w & ((std::uint64_t{1} << sheet_shift) - 1)]; }

  platform::HugeTable<std::uint64_t> words_;
  // Keys that do not pack, in the order met; an entry left by a node since removed or given
  // another cell stays until the table is cleared (such keys do not come up in a workbook).
  std::vector<CellKey> side_;
};

// The cells of a wave, read one key at a time: a list of keys, or every node of a graph by id
// (whose keys lie packed in its node table), which a full recalculation hands over instead of a
// copy as large as the graph.
class WaveCells {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = CellKey;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = CellKey;
    iterator() = default;
    iterator(const WaveCells* cells, std::size_t at) : cells_(cells), at_(at) {}
    CellKey operator*() const { return (*cells_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++at_;
      return was;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    const WaveCells* cells_ = nullptr;
    std::size_t at_ = 0;
  };

  WaveCells() = default;
  WaveCells(std::span<const CellKey> list) : list_(list) {}  // NOLINT: a list of keys is such cells
  WaveCells(const std::vector<CellKey>& list) : list_(list) {}  // NOLINT: the same
  // Every node of `keys` by id.
  static WaveCells every_node(const NodeKeys& keys) {
    WaveCells w;
    w.nodes_ = &keys;
    return w;
  }

  std::size_t size() const { return nodes_ ? nodes_->size() : list_.size(); }
  bool empty() const { return size() == 0; }
  CellKey operator[](std::size_t i) const { return nodes_ ? (*nodes_)[i] : list_[i]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }
  // The list of keys; empty for the nodes of a graph.
  std::span<const CellKey> list() const { return list_; }
  // The node keys these cells are every node of, or null for a list.
  const NodeKeys* nodes() const { return nodes_; }
  bool is_sorted() const {
    if (nodes_) return nodes_->ascending();
    for (std::size_t i = 1; i < size(); ++i)
      if ((*this)[i] < (*this)[i - 1]) return false;
    return true;
  }

 private:
  std::span<const CellKey> list_;
  const NodeKeys* nodes_ = nullptr;
};

}  // namespace quorvane::calc
