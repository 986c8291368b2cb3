// Grid: the pivot report under construction, row by row, each cell with the role that decides
// its style; it refuses to grow past the report's size limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/platform/memory.h"
#include "core/result.h"
#include "core/value.h"

namespace quorvane::pivot {

// The largest report: cells, and rows.
inline constexpr std::uint64_t max_report_cells = 2'000'000;
inline constexpr std::uint64_t max_report_rows = 1'048'576;

enum class RowKind : std::uint8_t { Item, Group, Filter, Blank, Header, Subtotal, GrandTotal, Placeholder };

enum class CellRole : std::uint8_t {
  Plain,  // never written
  Header,
  RowLabel,
  ColLabel,
  Data,
  Subtotal,
  GrandTotal,
  Filter,
  Placeholder,
};

// One report cell. Its number format lives in the grid (Grid::number_format), so that a cell
// costs a few words however many cells share a format.
struct OutCell {
  Value value;  // Empty while unwritten
  CellRole role = CellRole::Plain;
  std::uint8_t indent = 0;  // 0 to 250
  std::uint32_t format = 0;  // 0: none; else the grid's format number
};

class Grid {
 public:
  explicit Grid(std::size_t width) : width_(width) {}

  std::size_t width() const { return width_; }
  std::size_t row_count() const { return kinds_.size(); }
  const std::vector<RowKind>& kinds() const { return kinds_; }
  RowKind kind(std::size_t row) const { return kinds_[row]; }
  std::span<const OutCell> row(std::size_t r) const { return {cells_.data() + r * width_, width_}; }
  const OutCell& at(std::size_t r, std::size_t c) const { return cells_[r * width_ + c]; }
  // The number-format code of a cell of this grid; none keeps the style's "General".
  std::optional<std::string_view> number_format(const OutCell& cell) const;

  // Whether `rows` rows in all stay within the limits.
  bool fits(std::uint64_t rows) const;
  // Room for `rows` rows in all, allocated once.
  void reserve(std::size_t rows);
  // Appends a row of fresh cells and answers its index; past the limits, the size message.
  Result<std::uint32_t, std::string> push_row(RowKind kind);
  // Replaces one cell; a place outside the grid is ignored.
  void set(std::size_t r, std::size_t c, Value value, CellRole role, std::uint8_t indent,
           std::optional<std::string_view> number_format);

 private:
  std::size_t width_ = 0;
  std::vector<RowKind> kinds_;
  platform::HugeTable<OutCell> cells_;  // row after row, width_ each
  std::vector<std::string> formats_;  // format number n is formats_[n - 1]
  struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::uint32_t, CodeHash, std::equal_to<>> format_index_;
  std::uint32_t last_format_ = 0;

  std::uint32_t format_number(std::string_view code);
};

inline constexpr std::string_view report_too_large = "The PivotTable report is too large.";

}  // namespace quorvane::pivot
