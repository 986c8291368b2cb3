// Which cells of a sheet being read lie inside an array block other than at its top-left corner. Only
// the worksheet cells reader includes it; its unnamed namespace keeps the class as it was in that
// file, for the compiler to inline its per-cell steps as it did.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "model/sheet.h"

namespace quorvane::read {
namespace {

// Which cells lie inside an array block other than at its top-left corner. A sweep over the rows
// keeps the column coverage of the blocks that span the current row in a Fenwick tree, so a
// sheet with many array formulas costs a logarithm per cell rather than one test per block.
class ArrayCover {
 public:
  bool empty() const { return all_.empty(); }
  const std::vector<RangeRef>& blocks() const { return all_; }

  void add(const RangeRef& r) {
    // The tree spans every column: made with the first block, so a sheet without any costs nothing.
    if (tree_.empty()) tree_.assign(Sheet::col_limit + 2, 0);
    all_.push_back(r);
    ++corners_[key(r.start)];
    place(all_.size() - 1);
  }

  // Blocks are kept in step with the row being read; a row before the last one starts over.
  void at_row(std::uint32_t row) {
    if (row < row_) {
      std::fill(tree_.begin(), tree_.end(), 0);
      pending_ = {};
      active_ = {};
      row_ = row;
      for (std::size_t i = 0; i < all_.size(); ++i) place(i);
      return;
    }
    row_ = row;
    while (!pending_.empty() && pending_.top().first <= row_) {
      const std::size_t i = pending_.top().second;
      pending_.pop();
      if (all_[i].end.row >= row_) activate(i);
    }
    while (!active_.empty() && active_.top().first < row_) {
      const RangeRef& r = all_[active_.top().second];
      active_.pop();
      cover(r.start.col, r.end.col, -1);
    }
  }

  bool blanks(CellRef at) const {
    if (all_.empty()) return false;
    std::int64_t inside = 0;
    for (std::size_t i = at.col + 1; i > 0; i -= i & (~i + 1)) inside += tree_[i];
    const auto corner = corners_.find(key(at));
    return inside - (corner == corners_.end() ? 0 : corner->second) > 0;
  }

 private:
  using Entry = std::pair<std::uint32_t, std::size_t>;
  using MinHeap = std::priority_queue<Entry, std::vector<Entry>, std::greater<>>;

  static std::uint64_t key(CellRef c) { return (std::uint64_t(c.row) << 32) | c.col; }

  void place(std::size_t i) {
    const RangeRef& r = all_[i];
    if (r.start.row > row_) pending_.emplace(r.start.row, i);
    else if (r.end.row >= row_) activate(i);
  }

  void activate(std::size_t i) {
    cover(all_[i].start.col, all_[i].end.col, +1);
    active_.emplace(all_[i].end.row, i);
  }

  void cover(std::uint32_t c1, std::uint32_t c2, std::int64_t by) {
    bump(c1 + 1, by);
    bump(c2 + 2, -by);
  }

  void bump(std::size_t i, std::int64_t by) {
    for (; i < tree_.size(); i += i & (~i + 1)) tree_[i] += by;
  }

  std::vector<RangeRef> all_;
  std::unordered_map<std::uint64_t, std::int64_t> corners_;
  std::vector<std::int64_t> tree_;
  MinHeap pending_;
  MinHeap active_;
  std::uint32_t row_ = 0;
};

}  // namespace
}  // namespace quorvane::read
