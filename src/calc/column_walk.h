// walk_column: the stored cells of one column over a span of rows, in row order, each row's
// entry asked of memory some rows before it is read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "model/cell_store.h"

namespace quorvane::calc {

// Calls f(row, cell) for each stored cell of column `col` in rows first..last; f answering
// false stops the walk. Every row's cells are a block of their own, a cache miss apart: a long
// column read otherwise waits on each row in turn. The rows of a band sit side by side, so the
// entry a few rows on is found (at the place the column took in this row) and asked for early.
template <class F>
void walk_column(const CellStore& store, std::uint32_t col, std::uint32_t first, std::uint32_t last, F&& f) {
  constexpr std::size_t rows_ahead = 8;
  const auto bands = store.bands();
  auto slot = std::lower_bound(bands.begin(), bands.end(), first >> CellStore::band_shift,
                               [](const CellStore::Slot& s, std::uint32_t i) { return s.index < i; });
  std::size_t place = 0;  // where the column stood in the last row that held it
  for (; slot != bands.end() && slot->index <= (last >> CellStore::band_shift); ++slot) {
    const auto& rows = slot->band->rows;
    auto r = std::lower_bound(rows.begin(), rows.end(), first, [](const BandRow& x, std::uint32_t row) { return x.row < row; });
    for (; r != rows.end() && r->row <= last; ++r) {
      if (static_cast<std::size_t>(rows.end() - r) > rows_ahead) {
        const CellRow& ahead = r[rows_ahead].cells;
        if (!ahead.empty()) __builtin_prefetch(ahead.data() + std::min(place, ahead.size() - 1));
      }
      const CellRow& cells = r->cells;
      if (cells.empty()) continue;
      const CellEntry* e = nullptr;
      if (place < cells.size() && cells[place].col == col) {
        e = &cells[place];
      } else {
        auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const CellEntry& x, std::uint32_t c) { return x.col < c; });
        if (it == cells.end() || it->col != col) continue;
        e = &*it;
        place = static_cast<std::size_t>(it - cells.begin());
      }
      if constexpr (std::is_same_v<decltype(f(std::uint32_t{}, e->cell)), bool>) {
        if (!f(r->row, e->cell)) return;
      } else {
        f(r->row, e->cell);
      }
    }
  }
}

}  // namespace quorvane::calc
