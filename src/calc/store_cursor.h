// StoreCursor: reads cells of a cell store remembering the band it found last, so that reads
// that stay near each other (a column computed in order, its neighbours read) skip the search
// over every band of the sheet.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/cell_store.h"

namespace quorvane::calc {

class StoreCursor {
 public:
  // The cell at (row, col) of `store`, or null; the same as store.get(row, col). The band is
  // read afresh from the store each time, so writes that copy a band do not leave it stale;
  // the store must not gain or lose bands while the cursor is used on it.
  const Cell* get(const CellStore& store, std::uint32_t row, std::uint32_t col) {
    const std::uint32_t index = row >> CellStore::band_shift;
    if (&store != store_ || index != index_) {
      store_ = &store;
      index_ = index;
      const std::span<const CellStore::Slot> bands = store.bands();
      auto it = std::lower_bound(bands.begin(), bands.end(), index,
                                 [](const CellStore::Slot& s, std::uint32_t i) { return s.index < i; });
      pos_ = it != bands.end() && it->index == index ? static_cast<std::size_t>(it - bands.begin()) : none;
    }
    if (pos_ == none) return nullptr;
    const Band& band = *store.bands()[pos_].band;
    auto r = std::lower_bound(band.rows.begin(), band.rows.end(), row,
                              [](const BandRow& x, std::uint32_t v) { return x.row < v; });
    if (r == band.rows.end() || r->row != row) return nullptr;
    auto e = std::lower_bound(r->cells.begin(), r->cells.end(), col,
                              [](const CellEntry& x, std::uint32_t v) { return x.col < v; });
    if (e == r->cells.end() || e->col != col) return nullptr;
    return &e->cell;
  }
  // Forgets what was found, for a store that may have changed its bands.
  void reset() { store_ = nullptr; }

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  const CellStore* store_ = nullptr;
  std::uint32_t index_ = 0;
  std::size_t pos_ = none;
};

}  // namespace quorvane::calc
