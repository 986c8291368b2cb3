// How report cells show their values: fractions of totals, running totals down the first row
// field, ranks among siblings, and the number format of each value field. Private to the pivot
// engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value.h"
#include "engine/pivot/layout.h"
#include "engine/pivot/model.h"

namespace quorvane::pivot::detail {

// a as a fraction of its total b: errors pass, a zero total gives #DIV/0!.
Value ratio(const Value& a, const std::optional<Value>& b);

// The number format a value field's data cells take; none keeps "General".
std::optional<std::string> data_format(const Model& m, const ValueField& f);

// Running totals down the first row field: the row prefixes that differ only in their first
// item form one run, ordered as the top level is; each run's sums are made once per data
// column, so a report costs one pass over its prefixes instead of one per line and item.
class RunningTotals {
 public:
  RunningTotals(const Model& m, std::span<const Node> top);
  // The sum of value field v (data column j, column prefix col) over the prefix's run, up to
  // and including the prefix itself.
  Value at(std::uint32_t row, std::size_t j, std::uint32_t col, std::size_t v);

 private:
  const Model& m_;
  std::vector<std::vector<std::uint32_t>> runs_;  // prefix ids per run, in top-level order
  std::vector<std::uint32_t> run_of_;
  std::vector<std::uint32_t> place_;  // a prefix's place in its run
  std::unordered_map<std::uint64_t, std::vector<double>> sums_;  // (run, data column) -> sums
};

// Ranks among siblings: each sibling set's numbers are sorted once per data column.
class Ranks {
 public:
  Ranks(const Model& m, std::span<const Node> tree);
  // 1 plus the siblings of the line at `path` (prefix `row`) whose value is a larger number.
  Value at(const Path& path, std::uint32_t row, std::size_t j, std::uint32_t col, std::size_t v, double raw);

 private:
  const Model& m_;
  Siblings siblings_;
  std::unordered_map<std::uint64_t, std::vector<double>> sorted_;  // (parent, data column) -> numbers
};

}  // namespace quorvane::pivot::detail
