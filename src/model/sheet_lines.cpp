// Sheet: its rows' and columns' sizes, places and states, over the geometry of one axis.
#include "model/sheet.h"

#include <algorithm>

#include "model/geometry.h"

namespace quorvane {

// Gives the sizes, positions and states of rows and columns, and the room a filter button takes.
// Sizes come from the sparse entry maps over the sheet's defaults: a line with no entry, or an
// entry with no size, has the default, and a hidden line measures 0. Positions and the lookups
// from a position pass the same map and default to the shared axis functions.
float Sheet::row_height(std::uint32_t row) const {
  auto it = rows.find(row);
  if (it == rows.end()) return default_row_height;
  if (it->second.hidden) return 0;
  return it->second.size.value_or(default_row_height);
}

float Sheet::col_width(std::uint32_t col) const {
  auto it = cols.find(col);
  if (it == cols.end()) return default_col_width;
  // Tested before the size, so a hidden column keeps its stored width for when it is shown again.
  if (it->second.hidden) return 0;
  return it->second.size.value_or(default_col_width);
}

double Sheet::row_top(std::uint32_t row) const { return line_offset(row, default_row_height, rows); }
double Sheet::col_left(std::uint32_t col) const { return line_offset(col, default_col_width, cols); }
std::uint32_t Sheet::row_at(double y) const { return quorvane::line_at(y, default_row_height, rows, row_limit); }
std::uint32_t Sheet::col_at(double x) const { return quorvane::line_at(x, default_col_width, cols, col_limit); }

bool Sheet::is_row_hidden(std::uint32_t row) const {
  auto it = rows.find(row);
  return it != rows.end() && it->second.hidden;
}

bool Sheet::is_col_hidden(std::uint32_t col) const {
  auto it = cols.find(col);
  return it != cols.end() && it->second.hidden;
}

bool Sheet::is_row_filtered(std::uint32_t row) const {
  if (!is_row_hidden(row)) return false;
  // The comparison with the start is strict because the first row holds the headers: a range over
  // rows 0 to 9 filters rows 1 to 9.
  if (autofilter && !autofilter->criteria.empty() && autofilter->range.start.row < row &&
      row <= autofilter->range.end.row) {
    return true;
  }
  for (const Table& t : tables) {
    if (t.filter.empty()) continue;
    if (t.totals_row && t.range.end.row == 0) continue;
    const std::uint32_t first = t.header_row ? t.range.start.row + 1 : t.range.start.row;
    const std::uint32_t last = t.totals_row ? t.range.end.row - 1 : t.range.end.row;
    // A table with only a header in row 2 and totals in row 3 gives first 3 and last 2, so it has
    // no body to match.
    if (first <= last && first <= row && row <= last) return true;
  }
  return false;
}

float Sheet::filter_button_space(std::uint32_t row, std::uint32_t col) const {
  auto header_cell = [&](const RangeRef& r) {
    return r.start.row == row && r.start.col <= col && col <= r.end.col && row <= r.end.row;
  };
  bool button = autofilter && header_cell(autofilter->range);
  for (std::size_t i = 0; !button && i < tables.size(); ++i) {
    const Table& t = tables[i];
    button = t.filter_button && t.header_row && header_cell(t.range);
  }
  if (!button) return 0;
  constexpr float full = 50.0f / 3.0f;
  // Zoom 50 gives 0.5 and about 33.3; from 100 upwards the space stays at about 16.7, and below 10
  // it grows no further.
  const float z = std::clamp(static_cast<float>(view.zoom) / 100.0f, 0.1f, 1.0f);
  return full / z;
}

}  // namespace quorvane
