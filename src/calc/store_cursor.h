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
    const BandRow* r = dense_find(band.rows, row, [](const BandRow& x) { return x.row; });
    if (!r) return nullptr;
    const CellEntry* e = dense_find(r->cells, col, [](const CellEntry& x) { return x.col; });
    return e ? &e->cell : nullptr;
  }
  // Forgets what was found, for a store that may have changed its bands.
  void reset() { store_ = nullptr; }

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // The element with key `key` in a vector sorted by unique keys, or null. Rows of a band and
  // cells of a row are mostly without gaps, so the place `key - first key` is tried first.
  template <class Vec, class KeyOf>
  static const typename Vec::value_type* dense_find(const Vec& v, std::uint32_t key, KeyOf key_of) {
    if (v.empty()) return nullptr;
    const std::uint32_t first = key_of(v.front());
    if (key < first) return nullptr;
    if (const std::size_t guess = key - first; guess < v.size() && key_of(v[guess]) == key) return &v[guess];
    auto it = std::lower_bound(v.begin(), v.end(), key, [&](const auto& x, std::uint32_t k) { return key_of(x) < k; });
    return it != v.end() && key_of(*it) == key ? &*it : nullptr;
  }
  const CellStore* store_ = nullptr;
  std::uint32_t index_ = 0;
  std::size_t pos_ = none;
};

}  // namespace quorvane::calc
