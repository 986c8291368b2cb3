// ArrayIndex and IndexTable: what the worksheet functions build on an array they are handed again
// and again (a criteria range, a lookup table, a summed column), kept by the host that hands
// them the array, for as long as the array lives.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/value.h"

namespace quorvane {

namespace math {
struct TextIndex;    // criteria_index.cpp
struct PackedCells;  // conditional.cpp
struct KnownTotals;  // conditional.cpp
}  // namespace math

// Everything the functions built on one array. An array value never changes, so what was built
// from it serves every later call given that same array. Each kind of index notes its first
// sight of the array and is built at the second, so an array read once costs no index.
struct ArrayIndex {
  // A text-equality index of a line of the array: `count` items from `start`, `stride` apart.
  struct Line {
    std::size_t start = 0, count = 0, stride = 1;
    std::shared_ptr<const math::TextIndex> index;  // null: the line was seen once
  };
  std::vector<Line> lines;
  // What a sum reads of each cell, packed; made (empty) at the first sight.
  std::shared_ptr<math::PackedCells> packed;
  // SUMIFS and AVERAGEIFS totals with the array as their aggregated range.
  std::shared_ptr<math::KnownTotals> totals;
};

// The indexes of the arrays one host hands out, by array identity. An entry holds its array
// weakly: the array's owner (its control block) cannot be reused by another array while the
// entry lives, so an index is never taken for a later array at the same address, and it goes
// when its array is gone and the table is swept. Entries are never dropped while their array
// lives, so an index a call holds stays valid through the call.
class IndexTable {
 public:
  // The index kept for `array`, empty at its first sight; null for a null array.
  ArrayIndex* index_for(const std::shared_ptr<const Array>& array);
  // Drops the indexes of arrays that are gone.
  void sweep();
  std::size_t size() const { return entries_.size(); }

 private:
  // Entries past this many sweep the table first (then past twice those left).
  static constexpr std::size_t min_sweep_at = 64;
  struct Entry {
    std::weak_ptr<const Array> array;
    ArrayIndex index;
  };
  using Entries = std::unordered_map<const Array*, Entry>;
  // Node-based: an entry stays where it is while others come and go.
  Entries entries_;
  std::size_t sweep_at_ = min_sweep_at;
  // The entry found last: calls in a row mostly ask for the same array.
  Entries::value_type* last_ = nullptr;
};

}  // namespace quorvane
