// The pivot computation's running state: accumulators of one value in one report cell, the
// summary functions over them, and the interning of row and column prefixes into dense ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
  std::uint32_t child(std::uint32_t parent, std::uint32_t item);
  // The same without making it; none when absent.
  std::uint32_t find(std::uint32_t parent, std::uint32_t item) const {
    return map_.find(std::uint64_t(parent) << 32 | item);
  }
  std::uint32_t find(std::span<const std::uint32_t> path) const;
  std::uint32_t parent(std::uint32_t id) const { return parent_[id]; }
  std::uint32_t item(std::uint32_t id) const { return item_[id]; }
  std::uint32_t depth(std::uint32_t id) const { return depth_[id]; }
  // The items from the outermost level down to the prefix itself.
  std::vector<std::uint32_t> path(std::uint32_t id) const;

 private:
  IdMap map_;  // parent id << 32 | item -> id
  std::vector<std::uint32_t> parent_;
  std::vector<std::uint32_t> item_;
  std::vector<std::uint32_t> depth_;
};

// The accumulators of every (row prefix, column prefix) key that occurred, `per_key` of them
// to a key in one dense array.
class AccTable {
 public:
  explicit AccTable(std::size_t per_key) : per_key_(per_key) {}

  std::size_t keys() const { return slots_.size(); }
  std::size_t per_key() const { return per_key_; }
  // The key's accumulators, made fresh when the key is new.
  Acc* at(std::uint32_t row, std::uint32_t col) {
    bool added = false;
    const std::uint32_t slot = slots_.insert(key(row, col), static_cast<std::uint32_t>(slots_.size()), added);
    if (added) accs_.resize(accs_.size() + per_key_);
    return accs_.data() + std::size_t(slot) * per_key_;
  }
  // The key's accumulators, or null when the key never occurred.
  const Acc* find(std::uint32_t row, std::uint32_t col) const {
    const std::uint32_t slot = slots_.find(key(row, col));
    return slot == IdMap::none ? nullptr : accs_.data() + std::size_t(slot) * per_key_;
  }
  bool contains(std::uint32_t row, std::uint32_t col) const { return slots_.find(key(row, col)) != IdMap::none; }

 private:
  static std::uint64_t key(std::uint32_t row, std::uint32_t col) { return std::uint64_t(row) << 32 | col; }
  std::size_t per_key_;
  IdMap slots_;
  std::vector<Acc> accs_;
};

}  // namespace quorvane::pivot
