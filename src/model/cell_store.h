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

#include "core/assert.h"
#include "core/block_pool.h"
#include "core/cell_ref.h"
#include "model/cell.h"
#include "model/cell_row.h"

namespace quorvane {

// One stored row: its cells sorted by column. Never empty inside a store.
struct BandRow {
  std::uint32_t row;  // absolute sheet row
  CellRow cells;
};
static_assert(sizeof(BandRow) == 40, "a one-cell row costs its cell and its row number");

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
  // A band copied from a shared one borrows that band's texts: its cells' pointers to them share
  // this owner's count (one line, already in cache) instead of each text's own, scattered over
  // the heap, which copying and dropping a million cells would touch twice. (Formulas count in
  // their pooled blocks, one line for a batch's copies.) Copies of a copy borrow from the same
  // lender, so a band never keeps more than one other alive this way. Empty for a band whose
  // texts own themselves.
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
  // A new formula for a stored cell, named by its place in its band: the row's place among the
  // band's rows and the cell's place in that row, as a walk of bands() found them.
  struct FormulaAt {
    std::uint32_t row;
    std::uint32_t entry;
    FormulaHandle formula;
  };
  // Gives cells of the band at `slot` (its place in bands()) the formulas given, moved out: the
  // band is made this store's own once (a copy keeps every place), values and styles stay. The
  // places are the band's as it stood when they were found, its rows and cells unchanged since;
  // one formula pass over a sheet writes a band's worth at a time without looking a cell up.
  void set_formulas(std::size_t slot, std::span<FormulaAt> formulas);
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
  // update_value of each value given, for a long stream of them in ascending (row, column)
  // order (a recalculation's results): a band the store holds alone takes each value in place
  // as it comes, found without a search where rows and columns have no gaps; a band shared with
  // a snapshot takes its values in one copy, made only when one of them differs. Values out of
  // order are taken too, looked up afresh. Nothing else may write into the store while a writer
  // is at work, and finish() must hand in what is held back before the writer ends (its end
  // does no work of its own, so that it never throws).
  class ValueWriter {
   public:
    explicit ValueWriter(CellStore& store) : store_(store) {}
    ValueWriter(const ValueWriter&) = delete;
    ValueWriter& operator=(const ValueWriter&) = delete;

    // The value is moved out only when the stored cell takes it.
    void put(std::uint32_t row, std::uint32_t col, Value&& value);
    // Hands in the values held back for a shared band; answers how many cells changed so far.
    std::size_t finish();

   private:
    static constexpr std::size_t no_slot = static_cast<std::size_t>(-1);
    static constexpr std::size_t rows_ahead = 6;
    void enter(std::uint32_t index);
    // Index of the first element of v[from, end) whose key is at least `key`, where keys ascend
    // by one at least from element to element and v[from]'s key is no less than `floor` (<=
    // key): a dense vector holds the key exactly at from + (key - floor), the one element read.
    template <class Vec, class KeyOf>
    static std::size_t seek(const Vec& v, std::size_t from, std::uint32_t floor, std::uint32_t key, KeyOf key_of);

    CellStore& store_;
    std::size_t slot_ = no_slot;  // the band entered, or none stored there
    std::uint32_t index_ = 0;     // its number, valid once a band was entered
    bool entered_ = false;
    Band* own_ = nullptr;  // the band entered when the store holds it alone
    const Band::Rows* next_rows_ = nullptr;  // the next stored band's rows, or none
    // Where the last put into an own band stands: ri_ and ci_ where its row and column would
    // stand, row_floor_ and col_floor_ no more than the row and column stored there.
    std::size_t ri_ = 0, ci_ = 0;
    std::uint32_t row_floor_ = 0, col_floor_ = 0;
    bool in_row_ = false;  // ri_ stands for row_floor_ itself
    std::uint64_t last_key_ = 0;
    bool any_in_band_ = false;
    bool stamped_ = false;  // the entered band took a new stamp
    std::vector<ValueUpdate> held_;  // for a shared band
    std::size_t changed_ = 0;
  };

  // Writes rows in ascending order, each replacing the row's cells within a span of columns: a
  // band is built anew once, when the writer leaves it, with every row reserved to its final
  // size, instead of cell by cell into growing rows. Cells the writer is not given are kept:
  // those of a band shared with a snapshot are borrowed from it, as a copy on write does.
  // Nothing else may write into the store while a writer is at work, and finish() must hand in
  // the last band before the writer ends.
  class RowWriter {
   public:
    explicit RowWriter(CellStore& store) : store_(store) {}
    // Cells given may borrow their texts from `lender`, which keeps alive every band
    // the writer writes into, as the store held it when the writer started (and whatever the
    // given cells were taken from): each band built takes it as its one lender and borrows its
    // kept cells from it too, so that cells gathered from all over a sheet (a sort's) touch no
    // count of their own.
    RowWriter(CellStore& store, std::shared_ptr<const void> lender) : store_(store), lender_(std::move(lender)) {}
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // The row's cells with first <= col <= last become `cells` (ascending columns within the
    // span; blank cells are left out), which is left empty. Rows come in ascending order, each
    // once.
    void put(std::uint32_t row, std::uint32_t first, std::uint32_t last, std::vector<CellEntry>& cells);
    void finish();
    // The caller vouches that every row it gives replaces the whole stored row (no stored cell of
    // that row lies outside the span given) and that no column is left without cells (cells only
    // change rows, as in a sort): the stored rows are then replaced without being read.
    void replace_whole_rows() { whole_rows_ = true; }

   private:
    struct Pending {
      std::uint32_t row, first, last;
      std::size_t from, count;  // the row's cells in cells_
    };
    void flush();

    CellStore& store_;
    std::shared_ptr<const void> lender_;  // given by the caller, or none
    std::uint32_t index_ = 0;  // the band of the pending rows
    std::vector<Pending> rows_;
    std::vector<CellEntry> cells_;
    bool whole_rows_ = false;
  };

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
  // Removes the range's cells, as take_range does, without handing them back; answers how many
  // went. A band shared with a snapshot is built anew from the cells that stay, each row once.
  std::size_t remove_range(const RangeRef& range);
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
  // The updates of one band (at `slot`, shared with another holder) in ascending order: when
  // one of them differs, the band is copied once with the new values built in. Adds to
  // `changed` the cells whose value differs.
  void update_shared_run(std::size_t slot, std::span<ValueUpdate> run, std::size_t& changed);
  void put_back(std::vector<std::pair<CellRef, Cell>> taken, bool rows, std::int64_t offset);
  // shift_cols within rows r1 to r2 (r1 <= r2): each row changes in place.
  void shift_cols_within(std::uint32_t r1, std::uint32_t r2, std::uint32_t at, std::int64_t offset);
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

template <class Vec, class KeyOf>
std::size_t CellStore::ValueWriter::seek(const Vec& v, std::size_t from, std::uint32_t floor, std::uint32_t key,
                                         KeyOf key_of) {
  std::size_t end = v.size();
  if (from >= end) return end;
  const std::size_t bound = from + (key - floor);
  if (bound < end) {
    if (key_of(v[bound]) == key) return bound;
    end = bound;  // its key is above `key`
  }
  auto at = std::lower_bound(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(end), key,
                             [&](const auto& x, std::uint32_t k) { return key_of(x) < k; });
  return static_cast<std::size_t>(at - v.begin());
}

// In the header: a recalculation writes every result through here.
inline void CellStore::ValueWriter::put(std::uint32_t row, std::uint32_t col, Value&& value) {
  const std::uint32_t index = row >> band_shift;
  if (!entered_ || index != index_) enter(index);
  if (!own_) {
    if (slot_ != no_slot) held_.push_back(ValueUpdate{row, col, std::move(value)});
    return;
  }
  const std::uint64_t key = std::uint64_t{row} << 32 | col;
  if (any_in_band_ && key <= last_key_) {  // out of order: the walk along the band starts over
    in_row_ = false;
    ri_ = 0;
    row_floor_ = index << band_shift;
  }
  any_in_band_ = true;
  last_key_ = key;
  Band::Rows& rows = own_->rows;
  if (!in_row_ || row != row_floor_) {
    in_row_ = true;
    ri_ = seek(rows, ri_, row_floor_, row, [](const BandRow& x) { return x.row; });
    row_floor_ = row;
    ci_ = 0;
    col_floor_ = 0;
    // Each row's cells are a block of their own. The band's row table is at hand, so the
    // place a row some way down takes the same column is asked of memory now (with the entry
    // after it, mostly written in turn).
    // Near the band's end the row is the next band's, whose row table enter() asked for.
    const Band::Rows* ahead_in = &rows;
    std::size_t ahead = ri_ + rows_ahead;
    if (ahead >= rows.size() && next_rows_) {
      ahead -= rows.size();
      ahead_in = next_rows_;
    }
    if (ahead < ahead_in->size()) {
      const CellRow& later = (*ahead_in)[ahead].cells;
      if (!later.empty()) {
        const char* at = reinterpret_cast<const char*>(later.data() + std::min<std::size_t>(col, later.size() - 1));
        __builtin_prefetch(at, 1);
        __builtin_prefetch(at + 2 * sizeof(CellEntry) - 1, 1);
      }
    }
  }
  if (ri_ == rows.size() || rows[ri_].row != row) return;
  CellRow& cells = rows[ri_].cells;
  ci_ = seek(cells, ci_, col_floor_, col, [](const CellEntry& x) { return x.col; });
  col_floor_ = col;
  if (ci_ == cells.size() || cells[ci_].col != col) return;
  Cell& cell = cells[ci_].cell;
  if (cell.value == value) return;
  QV_ASSERT(!value.is_empty() || cell.formula || cell.style != 0, "a stored cell left blank");
  if (!stamped_) {  // the band's readers learn of the change once per visit
    store_.slots_[slot_].stamp = next_stamp();
    stamped_ = true;
  }
  // The stored value is dropped and the new one built in its place: the two never overlap, and
  // for the kinds without a pointer this is a few stores, where an assignment goes out of line
  // through a temporary.
  std::destroy_at(&cell.value);
  std::construct_at(&cell.value, std::move(value));
  ++changed_;
}

}  // namespace quorvane
