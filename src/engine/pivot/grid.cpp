// The report grid: growing within the limits, and the cells' number formats.
#include "engine/pivot/grid.h"

#include <algorithm>

namespace quorvane::pivot {

std::optional<std::string_view> Grid::number_format(const OutCell& cell) const {
  if (cell.format == 0 || cell.format > formats_.size()) return std::nullopt;
  return formats_[cell.format - 1];
}

bool Grid::fits(std::uint64_t rows) const {
  // A report without columns still takes one cell per row.
  return rows <= max_report_rows && rows * std::max<std::uint64_t>(width_, 1) <= max_report_cells;
}

void Grid::reserve(std::size_t rows) {
  if (!fits(rows)) return;
  kinds_.reserve(rows);
  cells_.reserve(rows * width_);
}

Result<std::uint32_t, std::string> Grid::push_row(RowKind kind) {
  if (!fits(kinds_.size() + 1)) return Err{std::string(report_too_large)};
  kinds_.push_back(kind);
  cells_.resize(cells_.size() + width_);
  return static_cast<std::uint32_t>(kinds_.size() - 1);
}

void Grid::set(std::size_t r, std::size_t c, Value value, CellRole role, std::uint8_t indent,
               std::optional<std::string_view> number_format) {
  if (r >= kinds_.size() || c >= width_) return;
  OutCell& cell = cells_[r * width_ + c];
  cell.value = std::move(value);
  cell.role = role;
  cell.indent = indent;
  cell.format = number_format ? format_number(*number_format) : 0;
}

std::uint32_t Grid::format_number(std::string_view code) {
  // Cells come column by column within a row, so the format just given is the likeliest match.
  if (last_format_ != 0 && formats_[last_format_ - 1] == code) return last_format_;
  auto it = format_index_.find(code);
  if (it == format_index_.end()) {
    formats_.emplace_back(code);
    it = format_index_.emplace(formats_.back(), static_cast<std::uint32_t>(formats_.size())).first;
  }
  last_format_ = it->second;
  return last_format_;
}

}  // namespace quorvane::pivot
