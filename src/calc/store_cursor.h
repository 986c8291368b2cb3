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
    const Band* found = band_of(store, row);
    if (!found) return nullptr;
    const Band& band = *found;
    const BandRow* r = dense_find(band.rows, row, [](const BandRow& x) { return x.row; });
    if (!r) return nullptr;
    const CellEntry* e = dense_find(r->cells, col, [](const CellEntry& x) { return x.col; });
    return e ? &e->cell : nullptr;
  }
  // The cells of `row` (sorted by column), or null when it holds none.
  const CellRow* row_cells(const CellStore& store, std::uint32_t row) {
    const Band* found = band_of(store, row);
    if (!found) return nullptr;
    const BandRow* r = dense_find(found->rows, row, [](const BandRow& x) { return x.row; });
    return r ? &r->cells : nullptr;
  }
  // Hints for a read of (row, ·) a little later, in two steps some way apart: first the row's
  // place in its band is asked of memory, then (that place at hand) the row's cells. Neither
  // faults nor reads beyond the band list and the band's row table; the cursor's band moves
  // to the row's.
  void prefetch_row_place(const CellStore& store, std::uint32_t row) {
    if (const BandRow* r = row_guess(store, row)) __builtin_prefetch(r);
  }
  void prefetch_row_cells(const CellStore& store, std::uint32_t row) {
    const BandRow* r = row_guess(store, row);
    if (!r || r->row != row || r->cells.empty()) return;
    const char* at = reinterpret_cast<const char*>(r->cells.data());
    const std::size_t bytes = r->cells.size() * sizeof(CellEntry);
    for (std::size_t off = 0; off < bytes; off += 64) __builtin_prefetch(at + off);
    __builtin_prefetch(at + bytes - 1);
  }
  // Forgets what was found, for a store that may have changed its bands.
  void reset() { store_ = nullptr; }

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // The band holding the row, or null.
  const Band* band_of(const CellStore& store, std::uint32_t row) {
    const std::uint32_t index = row >> CellStore::band_shift;
    if (&store != store_ || index != index_) {
      store_ = &store;
      index_ = index;
      const std::span<const CellStore::Slot> bands = store.bands();
      auto it = std::lower_bound(bands.begin(), bands.end(), index,
                                 [](const CellStore::Slot& s, std::uint32_t i) { return s.index < i; });
      pos_ = it != bands.end() && it->index == index ? static_cast<std::size_t>(it - bands.begin()) : none;
    }
    return pos_ == none ? nullptr : store.bands()[pos_].band.get();
  }
  // Where the row's entry stands when the band's rows have no gap before it, or null.
  const BandRow* row_guess(const CellStore& store, std::uint32_t row) {
    const Band* band = band_of(store, row);
    if (!band || band->rows.empty() || row < band->rows.front().row) return nullptr;
    const std::size_t guess = row - band->rows.front().row;
    return guess < band->rows.size() ? &band->rows[guess] : nullptr;
  }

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
