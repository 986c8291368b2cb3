// The pivot computation's running state: accumulators of one value in one report cell, the
// summary functions over them, and the interning of row and column prefixes into dense ids.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "core/platform/memory.h"
#include "core/value.h"
#include "engine/pivot/id_map.h"
#include "model/features/pivot_fields.h"

namespace quorvane::pivot {

// Everything a summary function needs of the values of one cell, in a fixed size: nothing is
// kept per value. Counts fit 32 bits because a source holds at most 10,000,000 cells.
struct Acc {
  std::uint32_t count = 0;      // values that are not empty, errors included
  std::uint32_t count_num = 0;  // numbers
  double sum = 0;
  double product = 0;  // set by the first number
  double min = 0;
  double max = 0;
  double mean = 0;  // running mean and squared deviations (Welford)
  double m2 = 0;
  bool has_error = false;
  CellError error = CellError::Null;  // the first error seen, when has_error

  void add(const Value& x);
};

// The function's result over one accumulator: a number or an error value.
Value summarize(const Acc& acc, PivotFunc func);
// A number as a report shows it: #NUM! when not finite, 0 for -0.
Value finite_number(double x);

// Prefixes of the paths of one axis, each given a dense id the first time it is met: the empty
// prefix is id 0 and a prefix's parent always has a smaller id than the prefix.
class PrefixTrie {
 public:
  static constexpr std::uint32_t none = IdMap::none;

  PrefixTrie() : parent_{none}, item_{0}, depth_{0} {}

  std::size_t size() const { return parent_.size(); }
  // The id of the prefix `parent` extended by `item`, made when new.
  std::uint32_t child(std::uint32_t parent, std::uint32_t item) {
    if (parent == 0 && item < top_.size() && top_[item] != none) return top_[item];
    return add_child(parent, item);
  }
  // The same without making it; none when absent.
  std::uint32_t find(std::uint32_t parent, std::uint32_t item) const {
    if (parent == 0) return item < top_.size() ? top_[item] : none;
    return map_.find(std::uint64_t(parent) << 32 | item);
  }
  std::uint32_t find(std::span<const std::uint32_t> path) const;
  std::uint32_t parent(std::uint32_t id) const { return parent_[id]; }
  std::uint32_t item(std::uint32_t id) const { return item_[id]; }
  std::uint32_t depth(std::uint32_t id) const { return depth_[id]; }
  // The items from the outermost level down to the prefix itself.
  std::vector<std::uint32_t> path(std::uint32_t id) const;

 private:
  std::uint32_t add_child(std::uint32_t parent, std::uint32_t item);

  std::vector<std::uint32_t> top_;  // item -> id of the one-item prefixes, without hashing
  IdMap map_;  // parent id << 32 | item -> id of the longer prefixes
  std::vector<std::uint32_t> parent_;
  std::vector<std::uint32_t> item_;
  std::vector<std::uint32_t> depth_;
};

// The accumulators of every (row prefix, column prefix) key that occurred, `per_key` of them
// to a key in one dense array. Keys with an empty prefix on either axis (every record has some)
// find their place by the other prefix's id alone; only keys of two proper prefixes are hashed.
class AccTable {
 public:
  explicit AccTable(std::size_t per_key) : per_key_(per_key) {}

  std::size_t keys() const { return count_; }
  std::size_t per_key() const { return per_key_; }
  // The key's accumulators, made fresh when the key is new.
  Acc* at(std::uint32_t row, std::uint32_t col) {
    std::uint32_t slot;
    if (col == 0 || row == 0) {
      std::vector<std::uint32_t>& line = col == 0 ? by_row_ : by_col_;
      const std::uint32_t id = col == 0 ? row : col;
      if (id >= line.size()) line.resize(std::max<std::size_t>(id + 1, line.size() * 2), IdMap::none);
      slot = line[id];
      if (slot == IdMap::none) slot = line[id] = fresh();
    } else {
      bool added = false;
      slot = pairs_.insert(key(row, col), static_cast<std::uint32_t>(count_), added);
      if (added) fresh();
    }
    return accs_.data() + std::size_t(slot) * per_key_;
  }
  // The key's accumulators, or null when the key never occurred.
  const Acc* find(std::uint32_t row, std::uint32_t col) const {
    std::uint32_t slot = IdMap::none;
    if (col == 0) slot = row < by_row_.size() ? by_row_[row] : IdMap::none;
    else if (row == 0) slot = col < by_col_.size() ? by_col_[col] : IdMap::none;
    else slot = pairs_.find(key(row, col));
    return slot == IdMap::none ? nullptr : accs_.data() + std::size_t(slot) * per_key_;
  }

 private:
  static std::uint64_t key(std::uint32_t row, std::uint32_t col) { return std::uint64_t(row) << 32 | col; }
  std::uint32_t fresh() {
    accs_.resize(accs_.size() + per_key_);
    return static_cast<std::uint32_t>(count_++);
  }
  std::size_t per_key_;
  std::size_t count_ = 0;
  std::vector<std::uint32_t> by_row_;  // row prefix id -> slot of (prefix, empty)
  std::vector<std::uint32_t> by_col_;  // column prefix id -> slot of (empty, prefix)
  IdMap pairs_;
  platform::HugeTable<Acc> accs_;
};

}  // namespace quorvane::pivot
