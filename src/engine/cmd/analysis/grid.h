// Grid: an analysis tool's report before it is placed, a sparse table of values by report row and
// column from the top-left cell.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"

namespace quorvane::cmd::analysis {

class Grid {
 public:
  struct Entry {
    std::uint32_t row;
    std::uint32_t col;
    Value value;
  };

  // Report cells shown with the number format "0.00%".
  std::vector<std::pair<std::uint32_t, std::uint32_t>> percent;

  void txt(std::uint32_t row, std::uint32_t col, std::string_view text);
  // -0 is stored as 0; a number that is not finite as #NUM!.
  void num(std::uint32_t row, std::uint32_t col, double x);
  // Empty stores nothing.
  void put(std::uint32_t row, std::uint32_t col, Value v);
  // texts[i] at (row, col + i); an empty text keeps its column blank.
  void labels(std::uint32_t row, std::uint32_t col, std::span<const std::string_view> texts);
  void percent_at(std::uint32_t row, std::uint32_t col) { percent.emplace_back(row, col); }

  // One more than the last row and column used; at least 1 each.
  std::uint64_t rows() const { return std::uint64_t{last_row_} + 1; }
  std::uint64_t cols() const { return std::uint64_t{last_col_} + 1; }
  // The cells by row, then column; of two values stored at one place the later one.
  std::span<const Entry> cells() const;
  void reserve(std::size_t n) { cells_.reserve(n); }

 private:
  void store(std::uint32_t row, std::uint32_t col, Value v);

  // Kept in the order written and put in order once, when read: tools fill whole columns at a
  // time, and a sort of a vector costs far less than a tree of a million nodes.
  mutable std::vector<Entry> cells_;
  mutable bool ordered_ = true;
  std::uint32_t last_row_ = 0;
  std::uint32_t last_col_ = 0;
};

// A row of the two-sample reports: the label at column 0, the values at columns 1 and 2 (each
// only when not Empty).
void pair_row(Grid& g, std::uint32_t row, std::string_view label, Value first, Value second);

// A number as the grid stores it: -0 as 0, not finite as #NUM!.
Value number_value(double x);
// A number, or `error` when it is not finite.
Value number_or(double x, CellError error);

}  // namespace quorvane::cmd::analysis
