// CellStore: a sheet's cells in shared bands of 64 rows, copied on first write.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/block_pool.h"
#include "core/cell_ref.h"
#include "model/cell.h"

namespace quorvane {

// The column sits in the cell's tail padding, so an entry costs no more than its cell.
struct CellEntry {
  CellEntry() = default;
  CellEntry(std::uint32_t c, Cell x) : cell(std::move(x)), col(c) {}
  [[no_unique_address]] Cell cell;
  std::uint32_t col = 0;
};

// A row's cells live in pooled blocks: a large sheet's rows share huge pages instead of faulting
// in the heap a small page at a time.
using CellRow = std::vector<CellEntry, BlockAllocator<CellEntry>>;

// One stored row: its cells sorted by column. Never empty inside a store.
struct BandRow {
  std::uint32_t row;  // absolute sheet row
  CellRow cells;
};

// Rows 64·b to 64·b + 63, sorted by row; only rows that hold cells. Never empty inside a store.
struct Band {
  using Rows = std::vector<BandRow, BlockAllocator<BandRow>>;

  Band() = default;
  Band(const Band& other);
  Band(Band&&) noexcept = default;
  Band& operator=(const Band&) = default;
  Band& operator=(Band&&) noexcept = default;
  // Never recursive: a band dropped while another is being dropped (its lender, say) is freed
  // by the outer one, in turn.
  ~Band();

  Rows rows;
  // A band copied from a shared one borrows that band's formulas and texts: its cells' pointers
  // to them share this owner's count (one line, already in cache) instead of each formula's own,
  // scattered over the heap, which copying and dropping a million cells would touch twice.
  // Copies of a copy borrow from the same lender, so a band never keeps more than one other
  // alive this way. Empty for a band whose formulas own themselves.
  std::shared_ptr<const void> lender;
};

class CellStore {
 public:
  static constexpr std::uint32_t band_shift = 6;
  static constexpr std::uint32_t band_height = 1u << band_shift;
  static constexpr std::uint32_t band_count = (CellRef::max_row + 1) >> band_shift;

  struct Slot {
    std::uint32_t index;  // band number: row / 64
    std::shared_ptr<const Band> band;
    // Tells the band's contents from any other's: a slot given a band, or whose band is written
    // to, takes a number no slot held before. A reader that noted it knows the band unchanged
    // while the number stays (copies of a store share their bands and these numbers).
    std::uint64_t stamp = next_stamp();
  };
  static std::uint64_t next_stamp();

  CellStore() = default;
  // Copies share every band; whichever side writes into a shared band first copies it.
  CellStore(const CellStore& other)
      : slots_(other.slots_), len_(other.len_), cols_(other.cols_.load(std::memory_order_relaxed)) {}
  CellStore& operator=(const CellStore& other) {
    slots_ = other.slots_;
    len_ = other.len_;
    cols_.store(other.cols_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }
  CellStore(CellStore&& other) noexcept
      : slots_(std::move(other.slots_)), len_(other.len_), cols_(other.cols_.exchange(0, std::memory_order_relaxed)) {}
  CellStore& operator=(CellStore&& other) noexcept {
    slots_ = std::move(other.slots_);
    len_ = other.len_;
    cols_.store(other.cols_.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }

  // Reading: never copies a band.
  const Cell* get(std::uint32_t row, std::uint32_t col) const;
  // A cell with a value or a formula is there; a style-only cell does not count.
  bool has(std::uint32_t row, std::uint32_t col) const;
  // The row's cells with first <= col <= last, in column order (empty when none).
  std::span<const CellEntry> row(std::uint32_t row, std::uint32_t first, std::uint32_t last) const;

  // Writing. A blank cell removes what is stored; where nothing is stored it changes nothing.
  void set(std::uint32_t row, std::uint32_t col, Cell cell);
  // Sets a row's cells in one step, as set() of each in turn would; `cells` is left empty. Cells
  // in ascending columns, none blank, for a row not stored yet (a reader's common case) become the
  // row as they are, with no spare capacity.
  void set_row(std::uint32_t row, std::vector<CellEntry>& cells);
  // The cell for changing in place (its band made this store's own), or null when none is
  // stored. The caller must not leave the cell blank: emptying goes through set or remove.
  Cell* get_mut(std::uint32_t row, std::uint32_t col);
  std::optional<Cell> remove(std::uint32_t row, std::uint32_t col);
  // Gives a stored cell a new value, in one lookup; the band is copied only when the value
  // differs from the stored one, so an unchanged result leaves a shared band shared. False
  // (and nothing changed) when no cell is stored there or the value is the same. The value
  // must not be Empty unless the cell keeps a formula or a style.
  bool update_value(std::uint32_t row, std::uint32_t col, Value&& value);
  // A new value for a stored cell, as update_values takes them.
  struct ValueUpdate {
    std::uint32_t row;
    std::uint32_t col;
    Value value;
  };
  // update_value of each in turn, the values moved out. Updates in ascending (row, column) order
  // within one band go in one step: a band shared with a snapshot is copied once, with the new
  // values built into the copy. Answers how many cells changed.
  std::size_t update_values(std::span<ValueUpdate> updates);

  // Row-major walks. f(CellRef, const Cell&) may return bool: false stops the walk.
  // Nothing may write into the store during a walk.
  template <class F>
  void for_each(F&& f) const;
  template <class F>
  void for_each_in(const RangeRef& range, F&& f) const;
  // The same walks, collected.
  std::vector<std::pair<CellRef, const Cell*>> iter() const;
  std::vector<std::pair<CellRef, const Cell*>> iter_range(const RangeRef& range) const;

  // Removes and returns the range's cells in row-major order.
  std::vector<std::pair<CellRef, Cell>> take_range(const RangeRef& range);
  // Smallest range covering every stored cell; none when empty.
  std::optional<RangeRef> used_range() const;

  // Moves every cell at or beyond `at` on one axis by `offset`; cells pushed off the grid are
  // dropped, cells landing on stored ones replace them. The *_in_* forms limit the move to a
  // span of columns (or rows), given in either order.
  void shift_rows(std::uint32_t at, std::int64_t offset);
  void shift_cols(std::uint32_t at, std::int64_t offset);
  void shift_rows_in_cols(std::uint32_t c1, std::uint32_t c2, std::uint32_t at, std::int64_t offset);
  void shift_cols_in_rows(std::uint32_t r1, std::uint32_t r2, std::uint32_t at, std::int64_t offset);

  // Positions whose cells differ: by ascending band, this store's cells before the other's;
  // bands shared by both stores are skipped unvisited.
  std::vector<CellRef> diff(const CellStore& other) const;

  std::uint64_t len() const { return len_; }
  bool empty() const { return len_ == 0; }
  // The bands in ascending order, for writers and tests of sharing.
  std::span<const Slot> bands() const { return slots_; }
  const Band* band(std::uint32_t index) const;

 private:
  // Index into slots_ of the band, or none.
  std::optional<std::size_t> find_slot(std::uint32_t index) const;
  // The band made this store's own: copied when any other holder shares it.
  Band& own(std::size_t slot);
  void erase_slot(std::size_t slot);
  void put_back(std::vector<std::pair<CellRef, Cell>> taken, bool rows, std::int64_t offset);
  // The known span of columns grows with a cell stored at `col`.
  void widen_cols(std::uint32_t col);

  std::vector<Slot> slots_;  // sorted by index
  std::uint64_t len_ = 0;
  // The first and last column holding cells, once a walk has found them (0 while not known):
  // a recalculation asks for the used range on every run, and the rows rarely change between.
  // Atomic only so that readers of one store on two threads stay sound.
  mutable std::atomic<std::uint64_t> cols_{0};
};

template <class F>
void CellStore::for_each(F&& f) const {
  for (const Slot& s : slots_)
    for (const BandRow& r : s.band->rows)
      for (const CellEntry& e : r.cells) {
        if constexpr (std::is_same_v<decltype(f(CellRef{}, e.cell)), bool>) {
          if (!f(CellRef{r.row, e.col}, e.cell)) return;
        } else {
          f(CellRef{r.row, e.col}, e.cell);
        }
      }
}

template <class F>
void CellStore::for_each_in(const RangeRef& range, F&& f) const {
  const std::uint32_t first_band = range.start.row >> band_shift, last_band = range.end.row >> band_shift;
  auto s = std::lower_bound(slots_.begin(), slots_.end(), first_band,
                            [](const Slot& x, std::uint32_t i) { return x.index < i; });
  for (; s != slots_.end() && s->index <= last_band; ++s) {
    const auto& rows = s->band->rows;
    auto r = std::lower_bound(rows.begin(), rows.end(), range.start.row,
                              [](const BandRow& x, std::uint32_t row) { return x.row < row; });
    for (; r != rows.end() && r->row <= range.end.row; ++r) {
      auto e = std::lower_bound(r->cells.begin(), r->cells.end(), range.start.col,
                                [](const CellEntry& x, std::uint32_t col) { return x.col < col; });
      for (; e != r->cells.end() && e->col <= range.end.col; ++e) {
        if constexpr (std::is_same_v<decltype(f(CellRef{}, e->cell)), bool>) {
          if (!f(CellRef{r->row, e->col}, e->cell)) return;
        } else {
          f(CellRef{r->row, e->col}, e->cell);
        }
      }
    }
  }
}

}  // namespace quorvane
