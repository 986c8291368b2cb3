// The report grid of the analysis tools.
#include "engine/cmd/analysis/grid.h"

#include <algorithm>
#include <cmath>

#include "core/num.h"
#include "functions/calc_kernel.h"

namespace quorvane::cmd::analysis {

Value number_value(double x) { return kernel::finish_number(x); }

Value number_or(double x, CellError error) {
  double r;
  return finite_result(x, r) ? Value::number(r) : Value::error(error);
}

void Grid::store(std::uint32_t row, std::uint32_t col, Value v) {
  // Entries must arrive in strictly rising (row, column) order for the flag to stay true. A repeat
  // of the last place clears it too, since cells() must then merge the two.
  if (!cells_.empty()) {
    const Entry& last = cells_.back();
    if (row < last.row || (row == last.row && col <= last.col)) ordered_ = false;
  }
  cells_.push_back(Entry{row, col, std::move(v)});
  // The extents grow with each stored cell, so rows() and cols() need no sort. An Empty value
  // given to put() never gets here and does not widen the report.
  last_row_ = std::max(last_row_, row);
  last_col_ = std::max(last_col_, col);
}

void Grid::txt(std::uint32_t row, std::uint32_t col, std::string_view text) { store(row, col, Value::text(text)); }

void Grid::num(std::uint32_t row, std::uint32_t col, double x) { store(row, col, number_value(x)); }

void Grid::put(std::uint32_t row, std::uint32_t col, Value v) {
  if (v.is_empty()) return;
  store(row, col, std::move(v));
}

void Grid::labels(std::uint32_t row, std::uint32_t col, std::span<const std::string_view> texts) {
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (!texts[i].empty()) txt(row, col + static_cast<std::uint32_t>(i), texts[i]);
}

std::span<const Grid::Entry> Grid::cells() const {
  // Reading may rearrange cells_ even though the method is const. The returned span points into
  // that vector, so it holds only until the next store.
  if (!ordered_) {
    // Stable, so that of two values at one place the one written last ends last, and is kept.
    std::stable_sort(cells_.begin(), cells_.end(), [](const Entry& a, const Entry& b) {
      return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    std::vector<Entry> kept;
    kept.reserve(cells_.size());
    for (Entry& e : cells_) {
      // After the sort, equal places are neighbours, so comparing with the last kept entry finds
      // every repeat. Writing 5 and then 7 at (2, 1) leaves one entry holding 7.
      if (!kept.empty() && kept.back().row == e.row && kept.back().col == e.col) kept.back().value = std::move(e.value);
      else kept.push_back(std::move(e));
    }
    cells_ = std::move(kept);
    ordered_ = true;
  }
  return cells_;
}

void pair_row(Grid& g, std::uint32_t row, std::string_view label, Value first, Value second) {
  g.txt(row, 0, label);
  g.put(row, 1, std::move(first));
  g.put(row, 2, std::move(second));
}

}  // namespace quorvane::cmd::analysis
