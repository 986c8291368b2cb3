// CellStore: lookups, copy-on-write updates, range walks, shifts and snapshot diffs.
#include "model/cell_store.h"

#include <algorithm>
#include <limits>

#include "core/assert.h"

namespace quorvane {
namespace {

// Lower bound of `key` in a vector sorted by unique keys. Sheets are mostly dense, so the
// element `key - first key` places is tried first; a miss falls back to binary search.
template <class Vec, class KeyOf>
inline auto dense_lower_bound(Vec& v, std::uint32_t key, KeyOf key_of) {
  if (!v.empty()) {
    const std::uint32_t first = key_of(v.front());
    if (key >= first) {
      const std::size_t guess = key - first;
      if (guess < v.size() && key_of(v[guess]) == key) return v.begin() + static_cast<std::ptrdiff_t>(guess);
    }
  }
  return std::lower_bound(v.begin(), v.end(), key, [&](const auto& x, std::uint32_t k) { return key_of(x) < k; });
}

template <class Vec>
inline auto row_pos(Vec& rows, std::uint32_t row) {
  return dense_lower_bound(rows, row, [](const BandRow& x) { return x.row; });
}

template <class Vec>
inline auto col_pos(Vec& cells, std::uint32_t col) {
  return dense_lower_bound(cells, col, [](const CellEntry& x) { return x.col; });
}

template <class Vec>
inline auto slot_pos(Vec& slots, std::uint32_t index) {
  return dense_lower_bound(slots, index, [](const CellStore::Slot& x) { return x.index; });
}

constexpr std::uint64_t key_of(std::uint32_t row, std::uint32_t col) { return std::uint64_t{row} << 32 | col; }

template <class T>
bool same_owner(const std::shared_ptr<T>& p, const std::shared_ptr<const void>& owner) {
  return !p.owner_before(owner) && !owner.owner_before(p);
}

// Copying or dropping a band touches the counts of the formulas and texts its cells share,
// scattered over the heap. A formula's count heads its pooled block and a text made by
// make_shared keeps its count just before it, so fetching that line a few cells ahead hides most
// of the misses. Only a hint: nothing is read. A text borrowed from the band's lender has no
// count of its own to fetch.
inline void fetch_counts(const Cell& c, const std::shared_ptr<const void>& lender) {
  constexpr std::uintptr_t counts_before = 8;
  if (const void* count = c.formula.count_address()) __builtin_prefetch(count, 1);
  if (c.value.is_text() && !(lender && same_owner(c.value.text_ptr(), lender)))
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(c.value.text_ptr().get()) - counts_before), 1);
}

// Walks a band's cells some way ahead of a loop over them, fetching their counts: step() once
// per cell the loop reaches.
class FetchAhead {
 public:
  FetchAhead(const Band::Rows& rows, const std::shared_ptr<const void>& lender) : rows_(rows), lender_(lender) {
    for (int i = 0; i < distance; ++i) step();
  }
  void step() {
    while (r_ < rows_.size() && c_ >= rows_[r_].cells.size()) ++r_, c_ = 0;
    if (r_ < rows_.size()) fetch_counts(rows_[r_].cells[c_++].cell, lender_);
  }

 private:
  static constexpr int distance = 32;
  const Band::Rows& rows_;
  const std::shared_ptr<const void>& lender_;
  std::size_t r_ = 0, c_ = 0;
};

// A copy of the shared band `from`, its texts borrowed from `from` (or from its lender),
// with the values of `run` (ascending (row, column) updates within the band) built in: each
// cell is written once. Adds to `changed` the cells whose value differs.
std::shared_ptr<Band> lend_copy(const std::shared_ptr<const Band>& from, std::span<CellStore::ValueUpdate> run,
                                std::size_t& changed) {
  const Band& seen = *from;
  auto copy = std::make_shared<Band>();
  copy->lender = seen.lender ? seen.lender : std::shared_ptr<const void>(from);
  const std::shared_ptr<const void>& lender = copy->lender;
  // Texts of a band without a lender all own themselves (or belong to another band's lender,
  // which this band then keeps alive): borrowing them from `from` is sound.
  const bool borrow_all = !seen.lender;
  copy->rows.reserve(seen.rows.size());
  // Borrowing every text touches no text's own count, and formulas count in their blocks, one
  // line for a batch's copies: fetching would only spend the bandwidth the copy needs.
  std::optional<FetchAhead> ahead;
  if (!borrow_all) ahead.emplace(seen.rows, seen.lender);
  std::size_t k = 0;
  for (const BandRow& r : seen.rows) {
    CellRow cells;
    cells.reserve(r.cells.size());
    for (const CellEntry& e : r.cells) {
      if (ahead) ahead->step();
      CellEntry& x = cells.emplace_back();
      x.col = e.col;
      x.cell.style = e.cell.style;
      const std::uint64_t at = key_of(r.row, e.col);
      while (k < run.size() && key_of(run[k].row, run[k].col) < at) ++k;  // no cell there
      if (k < run.size() && key_of(run[k].row, run[k].col) == at && !(e.cell.value == run[k].value)) {
        Value& value = run[k++].value;
        QV_ASSERT(!value.is_empty() || e.cell.formula || e.cell.style != 0, "a stored cell left blank");
        x.cell.value = std::move(value);
        ++changed;
      } else if (e.cell.value.is_text() && (borrow_all || same_owner(e.cell.value.text_ptr(), lender))) {
        x.cell.value = Value::lent_text(e.cell.value, lender);
      } else {
        x.cell.value = e.cell.value;
      }
      x.cell.formula = e.cell.formula;  // counted in its block, a line shared by a batch's copies
    }
    copy->rows.push_back(BandRow{r.row, std::move(cells)});
  }
  return copy;
}

// Copies of a shared band's cells [first, last) appended to `cells`, their texts borrowed from
// `lender` (the band, or its own lender) where `borrow_all` or the text is the lender's already.
void lend_cells(CellRow& cells, const CellEntry* first, const CellEntry* last, const std::shared_ptr<const void>& lender,
                bool borrow_all) {
  for (const CellEntry* e = first; e != last; ++e) {
    if (!e->cell.value.is_text() || !(borrow_all || same_owner(e->cell.value.text_ptr(), lender))) {
      cells.push_back(*e);  // built as a copy in one step, rather than made blank and assigned
      continue;
    }
    CellEntry& x = cells.emplace_back();
    x.col = e->col;
    x.cell.style = e->cell.style;
    x.cell.value = Value::lent_text(e->cell.value, lender);
    x.cell.formula = e->cell.formula;
  }
}

// A copy of a shared band's row, as lend_cells makes it.
CellRow lent_cells(const CellRow& from, const std::shared_ptr<const void>& lender, bool borrow_all) {
  CellRow cells;
  cells.reserve(from.size());
  lend_cells(cells, from.begin(), from.end(), lender, borrow_all);
  return cells;
}

// Bands being dropped while another is: freed one after another by the outermost drop, so that
// a chain of lenders never deepens the stack.
struct Dropping {
  bool active = false;
  std::vector<std::pair<Band::Rows, std::shared_ptr<const void>>> queued;
};
thread_local Dropping dropping;

void free_rows(Band::Rows& rows, const std::shared_ptr<const void>& lender) {
  // A copied band's texts count on its lender, one line already in cache, its formulas on their
  // blocks, and its cells were laid out row after row as the copy made them, which the hardware
  // follows on its own: looking ahead at each cell's owner would cost more than it saves.
  if (lender) {
    for (BandRow& r : rows) r.cells.clear();
    rows.clear();
    return;
  }
  FetchAhead ahead(rows, lender);
  for (BandRow& r : rows) {
    for (std::size_t i = 0; i < r.cells.size(); ++i) ahead.step();
    r.cells.clear();
  }
  rows.clear();
}

// The column span as cols_ keeps it: a flag that it is known, the first and the last column.
constexpr std::uint64_t cols_known = std::uint64_t{1} << 63;
constexpr std::uint64_t pack_cols(std::uint32_t first, std::uint32_t last) {
  return cols_known | std::uint64_t{first} << 32 | last;
}


}  // namespace

std::uint64_t CellStore::next_stamp() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Band::Band(const Band& other) : lender(other.lender) {
  rows.reserve(other.rows.size());
  FetchAhead ahead(other.rows, other.lender);
  for (const BandRow& r : other.rows) {
    CellRow cells;
    cells.reserve(r.cells.size());
    for (const CellEntry& e : r.cells) {
      ahead.step();
      cells.push_back(e);
    }
    rows.push_back(BandRow{r.row, std::move(cells)});
  }
}

Band::~Band() {
  if (dropping.active) {
    dropping.queued.emplace_back(std::move(rows), std::move(lender));
    return;
  }
  dropping.active = true;
  free_rows(rows, lender);
  lender.reset();
  while (!dropping.queued.empty()) {
    auto [r, l] = std::move(dropping.queued.back());
    dropping.queued.pop_back();
    free_rows(r, l);
  }
  dropping.active = false;
}

std::optional<std::size_t> CellStore::find_slot(std::uint32_t index) const {
  auto it = slot_pos(slots_, index);
  if (it == slots_.end() || it->index != index) return std::nullopt;
  return static_cast<std::size_t>(it - slots_.begin());
}

const Band* CellStore::band(std::uint32_t index) const {
  auto s = find_slot(index);
  return s ? slots_[*s].band.get() : nullptr;
}

Band& CellStore::own(std::size_t slot) {
  auto& ptr = slots_[slot].band;
  // The model runs on one thread, so the count is exact: 1 means no snapshot shares the band.
  if (ptr.use_count() != 1) {
    std::size_t changed = 0;
    ptr = lend_copy(ptr, {}, changed);
  }
  slots_[slot].stamp = next_stamp();  // every writer comes through here
  // Every band is created non-const in this file, so writing through the sole holder is sound.
  return const_cast<Band&>(*ptr);
}

void CellStore::erase_slot(std::size_t slot) { slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(slot)); }

const Cell* CellStore::get(std::uint32_t row, std::uint32_t col) const {
  const Band* b = band(row >> band_shift);
  if (!b) return nullptr;
  auto r = row_pos(b->rows, row);
  if (r == b->rows.end() || r->row != row) return nullptr;
  auto e = col_pos(r->cells, col);
  if (e == r->cells.end() || e->col != col) return nullptr;
  return &e->cell;
}

bool CellStore::has(std::uint32_t row, std::uint32_t col) const {
  const Cell* c = get(row, col);
  return c && (!c->value.is_empty() || c->formula);
}

std::span<const CellEntry> CellStore::row(std::uint32_t row, std::uint32_t first, std::uint32_t last) const {
  const Band* b = band(row >> band_shift);
  if (!b || first > last) return {};
  auto r = row_pos(b->rows, row);
  if (r == b->rows.end() || r->row != row) return {};
  auto lo = col_pos(r->cells, first);
  auto hi = std::upper_bound(lo, r->cells.end(), last, [](std::uint32_t c, const CellEntry& x) { return c < x.col; });
  return {lo, hi};
}

void CellStore::set(std::uint32_t row, std::uint32_t col, Cell cell) {
  QV_ASSERT(row <= CellRef::max_row && col <= CellRef::max_col, "cell outside the sheet");
  if (cell.is_blank()) {
    (void)remove(row, col);
    return;
  }
  const std::uint32_t index = row >> band_shift;
  auto it = slot_pos(slots_, index);
  if (it == slots_.end() || it->index != index) it = slots_.insert(it, Slot{index, std::make_shared<Band>()});
  Band& b = own(static_cast<std::size_t>(it - slots_.begin()));
  auto r = row_pos(b.rows, row);
  if (r == b.rows.end() || r->row != row) r = b.rows.insert(r, BandRow{row, {}});
  auto e = col_pos(r->cells, col);
  if (e != r->cells.end() && e->col == col) {
    e->cell = std::move(cell);
    return;
  }
  r->cells.insert(e, CellEntry{col, std::move(cell)});
  ++len_;
  widen_cols(col);
}

void CellStore::widen_cols(std::uint32_t col) {
  const std::uint64_t known = cols_.load(std::memory_order_relaxed);
  if (!(known & cols_known)) return;
  const auto first = static_cast<std::uint32_t>(known >> 32 & 0x7fffffff), last = static_cast<std::uint32_t>(known);
  cols_.store(pack_cols(std::min(first, col), std::max(last, col)), std::memory_order_relaxed);
}

void CellStore::set_row(std::uint32_t row, std::vector<CellEntry>& cells) {
  if (cells.empty()) return;
  QV_ASSERT(row <= CellRef::max_row && cells.back().col <= CellRef::max_col, "cell outside the sheet");
  bool plain = true;
  for (std::size_t i = 0; i < cells.size() && plain; ++i)
    plain = !cells[i].cell.is_blank() && (i == 0 || cells[i - 1].col < cells[i].col);
  const std::uint32_t index = row >> band_shift;
  auto it = slot_pos(slots_, index);
  if (plain) {
    if (it == slots_.end() || it->index != index) {
      auto band = std::make_shared<Band>();
      // A sheet read row by row fills its bands alike: the band before tells how many rows to
      // expect, so the band's row list is allocated once.
      if (it != slots_.begin()) band->rows.reserve(std::prev(it)->band->rows.size());
      it = slots_.insert(it, Slot{index, std::move(band)});
    }
    Band& b = own(static_cast<std::size_t>(it - slots_.begin()));
    auto r = row_pos(b.rows, row);
    if (r == b.rows.end() || r->row != row) {
      b.rows.insert(r, BandRow{row, CellRow(std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()))});
      len_ += cells.size();
      widen_cols(cells.front().col);
      widen_cols(cells.back().col);
      cells.clear();
      return;
    }
  }
  for (CellEntry& e : cells) set(row, e.col, std::move(e.cell));
  cells.clear();
}

Cell* CellStore::get_mut(std::uint32_t row, std::uint32_t col) {
  if (!get(row, col)) return nullptr;
  Band& b = own(*find_slot(row >> band_shift));
  auto r = row_pos(b.rows, row);
  return &col_pos(r->cells, col)->cell;
}

void CellStore::set_formulas(std::size_t slot, std::span<FormulaAt> formulas) {
  if (formulas.empty()) return;
  QV_ASSERT(slot < slots_.size(), "a band of this store");
  Band& b = own(slot);
  for (FormulaAt& f : formulas) {
    QV_ASSERT(f.row < b.rows.size() && f.entry < b.rows[f.row].cells.size(), "a place in the band");
    Cell& cell = b.rows[f.row].cells[f.entry].cell;
    QV_ASSERT(f.formula || !cell.value.is_empty() || cell.style != 0, "a stored cell left blank");
    cell.formula = std::move(f.formula);
  }
}

bool CellStore::update_value(std::uint32_t row, std::uint32_t col, Value&& value) {
  auto it = slot_pos(slots_, row >> band_shift);
  if (it == slots_.end() || it->index != (row >> band_shift)) return false;
  const Band* seen = it->band.get();
  auto r = row_pos(seen->rows, row);
  if (r == seen->rows.end() || r->row != row) return false;
  auto e = col_pos(r->cells, col);
  if (e == r->cells.end() || e->col != col || e->cell.value == value) return false;
  const auto ri = r - seen->rows.begin();
  const auto ei = e - r->cells.begin();
  Band& b = own(static_cast<std::size_t>(it - slots_.begin()));
  Cell& cell = b.rows[static_cast<std::size_t>(ri)].cells[static_cast<std::size_t>(ei)].cell;
  QV_ASSERT(!value.is_empty() || cell.formula || cell.style != 0, "a stored cell left blank");
  cell.value = std::move(value);
  return true;
}

std::size_t CellStore::update_values(std::span<ValueUpdate> updates) {
  // Each band's run: a shared band's straight from the list given, an own band's through a
  // writer, in place.
  ValueWriter w(*this);
  std::size_t changed = 0;
  for (std::size_t i = 0, j = 0; i < updates.size(); i = j) {
    const std::uint32_t index = updates[i].row >> band_shift;
    for (j = i + 1; j < updates.size() && (updates[j].row >> band_shift) == index;) ++j;
    auto it = slot_pos(slots_, index);
    if (it == slots_.end() || it->index != index) continue;  // nothing stored in the band
    if (it->band.use_count() != 1) {
      update_shared_run(static_cast<std::size_t>(it - slots_.begin()), updates.subspan(i, j - i), changed);
      continue;
    }
    for (std::size_t k = i; k < j; ++k) w.put(updates[k].row, updates[k].col, std::move(updates[k].value));
  }
  return changed + w.finish();
}

void CellStore::update_shared_run(std::size_t slot, std::span<ValueUpdate> run, std::size_t& changed) {
  bool ascending = true;
  for (std::size_t k = 1; k < run.size() && ascending; ++k)
    ascending = key_of(run[k - 1].row, run[k - 1].col) < key_of(run[k].row, run[k].col);
  if (!ascending) {
    for (ValueUpdate& u : run) changed += update_value(u.row, u.col, std::move(u.value));
    return;
  }
  // Look first, so a band whose values all stay keeps being shared.
  const Band& seen = *slots_[slot].band;
  const bool any = std::any_of(run.begin(), run.end(), [&](const ValueUpdate& u) {
    auto r = row_pos(seen.rows, u.row);
    if (r == seen.rows.end() || r->row != u.row) return false;
    auto e = col_pos(r->cells, u.col);
    return e != r->cells.end() && e->col == u.col && !(e->cell.value == u.value);
  });
  if (!any) return;
  slots_[slot].band = lend_copy(slots_[slot].band, run, changed);
  slots_[slot].stamp = next_stamp();
}

void CellStore::ValueWriter::enter(std::uint32_t index) {
  if (!held_.empty()) {
    store_.update_shared_run(slot_, held_, changed_);
    held_.clear();
  }
  entered_ = true;
  index_ = index;
  own_ = nullptr;
  in_row_ = false;
  any_in_band_ = false;
  stamped_ = false;
  ri_ = 0;
  row_floor_ = index << band_shift;
  // Bands are mostly entered in turn: the next slot is tried before a search.
  auto& slots = store_.slots_;
  if (slot_ != no_slot && slot_ + 1 < slots.size() && slots[slot_ + 1].index == index) {
    ++slot_;
  } else {
    auto it = slot_pos(slots, index);
    slot_ = it != slots.end() && it->index == index ? static_cast<std::size_t>(it - slots.begin()) : no_slot;
  }
  // The model runs on one thread, so the count is exact; every band is created non-const in
  // this file, so writing through the sole holder is sound.
  if (slot_ != no_slot && slots[slot_].band.use_count() == 1) own_ = const_cast<Band*>(slots[slot_].band.get());
  // Bands and their row tables lie scattered over the heap: the band after next (with its
  // counts, which make_shared keeps just before it) and the next one's row table are asked for
  // now, a band's worth of writes ahead. Only hints: nothing is read but the next band itself,
  // asked for one band ago.
  next_rows_ = nullptr;
  if (slot_ != no_slot) {
    if (slot_ + 2 < slots.size()) {
      const char* later = reinterpret_cast<const char*>(slots[slot_ + 2].band.get());
      __builtin_prefetch(later - 16);
      __builtin_prefetch(later + sizeof(Band) - 1);
    }
    if (slot_ + 1 < slots.size()) {
      next_rows_ = &slots[slot_ + 1].band->rows;
      if (!next_rows_->empty()) __builtin_prefetch(next_rows_->data());
    }
  }
}

std::size_t CellStore::ValueWriter::finish() {
  if (!held_.empty()) {
    store_.update_shared_run(slot_, held_, changed_);
    held_.clear();
  }
  entered_ = false;
  return changed_;
}

std::optional<Cell> CellStore::remove(std::uint32_t row, std::uint32_t col) {
  if (!get(row, col)) return std::nullopt;
  const std::size_t slot = *find_slot(row >> band_shift);
  Band& b = own(slot);
  auto r = row_pos(b.rows, row);
  auto e = col_pos(r->cells, col);
  Cell out = std::move(e->cell);
  cols_.store(0, std::memory_order_relaxed);
  r->cells.erase(e);
  if (r->cells.empty()) b.rows.erase(r);
  if (b.rows.empty()) erase_slot(slot);
  --len_;
  return out;
}

std::vector<std::pair<CellRef, const Cell*>> CellStore::iter() const {
  std::vector<std::pair<CellRef, const Cell*>> out;
  out.reserve(len_);
  for_each([&](CellRef at, const Cell& c) { out.emplace_back(at, &c); });
  return out;
}

std::vector<std::pair<CellRef, const Cell*>> CellStore::iter_range(const RangeRef& range) const {
  std::vector<std::pair<CellRef, const Cell*>> out;
  for_each_in(range, [&](CellRef at, const Cell& c) { out.emplace_back(at, &c); });
  return out;
}

std::vector<std::pair<CellRef, Cell>> CellStore::take_range(const RangeRef& range) {
  // Cells leave each row in one block, so taking a wide range costs one pass, not one
  // vector erase per cell.
  std::vector<std::pair<CellRef, Cell>> out;
  const std::uint32_t first_band = range.start.row >> band_shift, last_band = range.end.row >> band_shift;
  auto in_rows = [&](auto& rows) {
    auto lo = row_pos(rows, range.start.row);
    auto hi = std::upper_bound(lo, rows.end(), range.end.row, [](std::uint32_t r, const BandRow& x) { return r < x.row; });
    return std::make_pair(lo, hi);
  };
  auto in_cols = [&](auto& cells) {
    auto lo = col_pos(cells, range.start.col);
    auto hi = std::upper_bound(lo, cells.end(), range.end.col, [](std::uint32_t c, const CellEntry& x) { return c < x.col; });
    return std::make_pair(lo, hi);
  };
  bool emptied_band = false;
  for (std::size_t i = static_cast<std::size_t>(slot_pos(slots_, first_band) - slots_.begin());
       i < slots_.size() && slots_[i].index <= last_band; ++i) {
    // Look before writing: a band with nothing in the range stays shared.
    const Band& view = *slots_[i].band;
    auto [vlo, vhi] = in_rows(view.rows);
    bool any = false;
    for (auto r = vlo; r != vhi && !any; ++r) {
      auto [clo, chi] = in_cols(r->cells);
      any = clo != chi;
    }
    if (!any) continue;
    Band& b = own(i);
    auto [rlo, rhi] = in_rows(b.rows);
    bool emptied_row = false;
    for (auto r = rlo; r != rhi; ++r) {
      auto [clo, chi] = in_cols(r->cells);
      for (auto e = clo; e != chi; ++e) out.emplace_back(CellRef{r->row, e->col}, std::move(e->cell));
      len_ -= static_cast<std::uint64_t>(chi - clo);
      if (clo != chi) cols_.store(0, std::memory_order_relaxed);
      r->cells.erase(clo, chi);
      emptied_row = emptied_row || r->cells.empty();
    }
    if (emptied_row) std::erase_if(b.rows, [](const BandRow& r) { return r.cells.empty(); });
    emptied_band = emptied_band || b.rows.empty();
  }
  if (emptied_band) std::erase_if(slots_, [](const Slot& s) { return s.band->rows.empty(); });
  return out;
}

std::size_t CellStore::remove_range(const RangeRef& range) {
  // A band shared with a snapshot (a line deletion's document, then its undo step) is built anew
  // from the cells that stay, read in place: copied whole first, a column's deletion would copy
  // every row of the sheet and then leave each a block of its own for its one cell left. A row
  // left with one cell holds it in place.
  const std::uint32_t first_band = range.start.row >> band_shift, last_band = range.end.row >> band_shift;
  // Plain searches, not the lookups' dense guesses: a call more of those here makes the compiler
  // keep them out of line in get() too, which every cell read pays for.
  const auto lo_col = [&](auto& cells) {
    return std::lower_bound(cells.begin(), cells.end(), range.start.col,
                            [](const CellEntry& x, std::uint32_t c) { return x.col < c; });
  };
  const auto hi_col = [&](auto& cells, auto lo) {
    return std::upper_bound(lo, cells.end(), range.end.col, [](std::uint32_t c, const CellEntry& x) { return c < x.col; });
  };
  std::size_t removed = 0;
  bool emptied_band = false;
  for (std::size_t i = static_cast<std::size_t>(slot_pos(slots_, first_band) - slots_.begin());
       i < slots_.size() && slots_[i].index <= last_band; ++i) {
    const std::shared_ptr<const Band>& held = slots_[i].band;
    const auto rlo = std::lower_bound(held->rows.begin(), held->rows.end(), range.start.row,
                                      [](const BandRow& x, std::uint32_t r) { return x.row < r; });
    const auto rhi = std::upper_bound(rlo, held->rows.end(), range.end.row,
                                      [](std::uint32_t r, const BandRow& x) { return r < x.row; });
    std::size_t in_band = 0;
    for (auto r = rlo; r != rhi; ++r) {
      const CellEntry* lo = lo_col(r->cells);
      in_band += static_cast<std::size_t>(hi_col(r->cells, lo) - lo);
    }
    if (in_band == 0) continue;  // nothing there: the band stays as it is, shared or not
    removed += in_band;
    if (held.use_count() == 1) {
      Band& b = own(i);
      for (BandRow& r : b.rows) {
        if (r.row < range.start.row || r.row > range.end.row) continue;
        CellEntry* lo = lo_col(r.cells);
        r.cells.erase(lo, hi_col(r.cells, lo));
        if (r.cells.size() == 1 && !r.cells.in_place()) {
          CellRow one;
          one.push_back(std::move(r.cells.front()));
          r.cells = std::move(one);
        }
      }
      std::erase_if(b.rows, [](const BandRow& r) { return r.cells.empty(); });
    } else {
      auto fresh = std::make_shared<Band>();
      fresh->lender = held->lender ? held->lender : std::shared_ptr<const void>(held);
      const bool borrow_all = !held->lender;
      std::size_t rows = 0;
      for (const BandRow& r : held->rows) {
        const bool cut = r.row >= range.start.row && r.row <= range.end.row;
        rows += !cut || r.cells.size() > static_cast<std::size_t>(hi_col(r.cells, lo_col(r.cells)) - lo_col(r.cells));
      }
      fresh->rows.reserve(rows);
      for (const BandRow& r : held->rows) {
        const bool cut = r.row >= range.start.row && r.row <= range.end.row;
        const CellEntry* lo = cut ? lo_col(r.cells) : r.cells.end();
        const CellEntry* hi = cut ? hi_col(r.cells, lo) : r.cells.end();
        const std::size_t left = r.cells.size() - static_cast<std::size_t>(hi - lo);
        if (left == 0) continue;
        CellRow cells;
        cells.reserve(left);
        lend_cells(cells, r.cells.begin(), lo, fresh->lender, borrow_all);
        lend_cells(cells, hi, r.cells.end(), fresh->lender, borrow_all);
        fresh->rows.push_back(BandRow{r.row, std::move(cells)});
      }
      slots_[i].band = std::move(fresh);
      slots_[i].stamp = next_stamp();
    }
    emptied_band = emptied_band || slots_[i].band->rows.empty();
  }
  if (removed) {
    len_ -= removed;
    cols_.store(0, std::memory_order_relaxed);
  }
  if (emptied_band) std::erase_if(slots_, [](const Slot& s) { return s.band->rows.empty(); });
  return removed;
}

std::optional<RangeRef> CellStore::used_range() const {
  if (slots_.empty()) return std::nullopt;
  std::uint32_t first_row = slots_.front().band->rows.front().row;
  std::uint32_t last_row = slots_.back().band->rows.back().row;
  std::uint32_t first_col = CellRef::max_col, last_col = 0;
  if (const std::uint64_t known = cols_.load(std::memory_order_relaxed); known & cols_known) {
    first_col = static_cast<std::uint32_t>(known >> 32 & 0x7fffffff);
    last_col = static_cast<std::uint32_t>(known);
  } else {
    for (const Slot& s : slots_)
      for (const BandRow& r : s.band->rows) {
        first_col = std::min(first_col, r.cells.front().col);
        last_col = std::max(last_col, r.cells.back().col);
      }
    cols_.store(pack_cols(first_col, last_col), std::memory_order_relaxed);
  }
  return RangeRef(first_row, first_col, last_row, last_col);
}

void CellStore::put_back(std::vector<std::pair<CellRef, Cell>> taken, bool rows, std::int64_t offset) {
  const std::int64_t limit = rows ? CellRef::max_row : CellRef::max_col;
  for (auto& [at, cell] : taken) {
    const std::int64_t moved = static_cast<std::int64_t>(rows ? at.row : at.col) + offset;
    if (moved < 0 || moved > limit) continue;  // pushed off the grid: dropped
    const auto m = static_cast<std::uint32_t>(moved);
    set(rows ? m : at.row, rows ? at.col : m, std::move(cell));
  }
}

void CellStore::shift_rows(std::uint32_t at, std::int64_t offset) {
  if (at > CellRef::max_row || offset == 0) return;
  // Rows moving up onto rows still held go the cell-wise way, which overwrites them.
  if (offset < 0) {
    const std::uint32_t from = static_cast<std::uint32_t>(std::max<std::int64_t>(0, std::int64_t{at} + offset));
    bool held = false;
    for (auto it = slot_pos(slots_, from >> band_shift); it != slots_.end() && !held && it->index <= (at - 1) >> band_shift; ++it)
      for (const BandRow& r : it->band->rows) held = held || (r.row >= from && r.row < at);
    if (held) {
      put_back(take_range(RangeRef(at, 0, CellRef::max_row, CellRef::max_col)), true, offset);
      return;
    }
  }
  // Whole rows move as they are, each new band built once: a band shared with a snapshot is
  // copied first (borrowing its texts), then its rows change hands. Rows moving up may land in
  // the band of rows that stay above them (the rows between were deleted): the bands are built
  // anew from that one on, so that the rows landing there join it.
  const std::uint32_t from = offset < 0 ? static_cast<std::uint32_t>(std::max<std::int64_t>(0, std::int64_t{at} + offset)) : at;
  const std::size_t first = static_cast<std::size_t>(slot_pos(slots_, from >> band_shift) - slots_.begin());
  // The rows that land in band `index`, from row `ri` of slot `i` on: each band is made at its
  // final size. The rows come from this band and the next two at most (a shift moves them all
  // alike; the rows staying in a band that moved rows join come first).
  auto rows_landing = [&](std::size_t i, std::size_t ri, std::uint32_t index) {
    std::size_t n = 0;
    for (std::size_t s = i; s < slots_.size() && s <= i + 2; ++s) {
      const Band::Rows& rows = slots_[s].band->rows;
      for (std::size_t r = s == i ? ri : 0; r < rows.size(); ++r) {
        const std::int64_t to = rows[r].row < at ? std::int64_t{rows[r].row} : std::int64_t{rows[r].row} + offset;
        if (to < 0 || to > CellRef::max_row) continue;
        if (static_cast<std::uint32_t>(to) >> band_shift != index) return n;
        ++n;
      }
    }
    return n;
  };
  std::vector<Slot> out;
  out.reserve(slots_.size() + 1);
  for (std::size_t i = 0; i < first; ++i) out.push_back(std::move(slots_[i]));
  std::shared_ptr<Band> building;
  std::uint32_t building_index = 0;
  auto flush = [&] {
    if (building) out.push_back(Slot{building_index, std::move(building)});
    building.reset();
  };
  for (std::size_t i = first; i < slots_.size(); ++i) {
    // A band the store holds alone gives its rows up; one shared with a snapshot is read in
    // place, each row copied once straight into its new band (its texts borrowed from the band
    // or its lender), rather than copied whole first and then taken apart.
    const std::shared_ptr<const Band>& held = slots_[i].band;
    Band* mine = held.use_count() == 1 ? const_cast<Band*>(held.get()) : nullptr;
    const std::shared_ptr<const void> lender =
        mine ? nullptr : (held->lender ? held->lender : std::shared_ptr<const void>(held));
    const bool borrow_all = !held->lender;
    for (std::size_t ri = 0; ri < held->rows.size(); ++ri) {
      const BandRow& seen = held->rows[ri];
      const std::int64_t to = seen.row < at ? std::int64_t{seen.row} : std::int64_t{seen.row} + offset;
      if (to < 0 || to > CellRef::max_row) {  // pushed off the grid: dropped
        len_ -= seen.cells.size();
        cols_.store(0, std::memory_order_relaxed);
        continue;
      }
      const auto row = static_cast<std::uint32_t>(to);
      if (!building || row >> band_shift != building_index) {
        flush();
        building = std::make_shared<Band>();
        building_index = row >> band_shift;
        building->rows.reserve(rows_landing(i, ri, building_index));
      }
      // Every band is created non-const in this file, so the sole holder may take its rows.
      building->rows.push_back(BandRow{row, mine ? std::move(const_cast<BandRow&>(seen).cells)
                                                 : lent_cells(seen.cells, lender, borrow_all)});
    }
  }
  flush();
  slots_ = std::move(out);
}

void CellStore::shift_cols(std::uint32_t at, std::int64_t offset) { shift_cols_within(0, CellRef::max_row, at, offset); }

void CellStore::shift_cols_within(std::uint32_t r1, std::uint32_t r2, std::uint32_t at, std::int64_t offset) {
  if (at > CellRef::max_col || offset == 0 || r1 > r2) return;
  // Each row changes in place: its cells from `at` on take their new columns, keeping their
  // order. Only where cells moving left land on cells still held (or pass them) is the row
  // merged anew. A band with no cell from `at` on stays as it is, shared or not.
  const std::int64_t limit = CellRef::max_col;
  const std::int64_t landing = std::max<std::int64_t>(0, std::int64_t{at} + offset);  // first column a moved cell may take
  bool emptied_band = false;
  auto in_rows = [&](const BandRow& r) { return r.row >= r1 && r.row <= r2; };
  for (std::size_t i = static_cast<std::size_t>(slot_pos(slots_, r1 >> band_shift) - slots_.begin());
       i < slots_.size() && slots_[i].index <= r2 >> band_shift; ++i) {
    bool any = false;
    for (const BandRow& r : slots_[i].band->rows) any = any || (in_rows(r) && r.cells.back().col >= at);
    if (!any) continue;
    Band& band = own(i);
    cols_.store(0, std::memory_order_relaxed);
    bool emptied_row = false;
    for (BandRow& r : band.rows) {
      CellRow& cells = r.cells;
      if (!in_rows(r) || cells.back().col < at) continue;
      auto moved = col_pos(cells, at);
      // Cells still held where moved ones may land, or cells pushed off the grid's left edge:
      // the row is merged anew.
      auto kept_end = offset < 0 ? col_pos(cells, static_cast<std::uint32_t>(landing)) : moved;
      const bool off_left = offset < 0 && moved != cells.end() && std::int64_t{moved->col} + offset < 0;
      if (kept_end != moved || off_left) {
        CellRow merged;
        merged.reserve(cells.size());
        auto stay = cells.begin(), go = moved;
        while (stay != moved || go != cells.end()) {
          const std::int64_t go_col = go != cells.end() ? std::int64_t{go->col} + offset : limit + 1;
          if (stay != moved && (go == cells.end() || std::int64_t{stay->col} < go_col)) {
            merged.push_back(std::move(*stay++));
            continue;
          }
          if (stay != moved && std::int64_t{stay->col} == go_col) {  // landed on: replaced
            ++stay;
            --len_;
          }
          if (go_col >= 0) {
            CellEntry& e = merged.emplace_back(std::move(*go));
            e.col = static_cast<std::uint32_t>(go_col);
          } else {
            --len_;
          }
          ++go;
        }
        cells = std::move(merged);
      } else {
        auto end = cells.end();
        for (auto e = moved; e != cells.end(); ++e) {
          const std::int64_t col = std::int64_t{e->col} + offset;
          if (col > limit) {  // pushed off the grid: dropped, with every cell after it
            end = e;
            break;
          }
          e->col = static_cast<std::uint32_t>(col);
        }
        len_ -= static_cast<std::uint64_t>(cells.end() - end);
        cells.erase(end, cells.end());
      }
      emptied_row = emptied_row || cells.empty();
    }
    if (emptied_row) std::erase_if(band.rows, [](const BandRow& r) { return r.cells.empty(); });
    emptied_band = emptied_band || band.rows.empty();
  }
  if (emptied_band) std::erase_if(slots_, [](const Slot& s) { return s.band->rows.empty(); });
}

void CellStore::shift_rows_in_cols(std::uint32_t c1, std::uint32_t c2, std::uint32_t at, std::int64_t offset) {
  if (at > CellRef::max_row || offset == 0) return;
  c1 = std::min(c1, CellRef::max_col);
  c2 = std::min(c2, CellRef::max_col);
  if (c1 > c2) std::swap(c1, c2);
  // The strip's rows are written once each, in ascending order, by a row writer: each band is
  // built once. A row taking moved cells gets the cells of the row `offset` above it (those
  // landing on cells still held replace them; the others stay); a row whose strip cells moved
  // away and that takes none is emptied there. The moved cells are read from the store as it
  // was, which this copy keeps (it shares every band).
  const CellStore before = *this;
  // Rows from `at` on with cells in the strip, room taken once for every stored row from there.
  std::vector<std::uint32_t> sources;
  std::size_t stored_rows = 0;
  for (const Slot& s : slots_)
    if (s.index >= (at >> band_shift)) stored_rows += s.band->rows.size();
  sources.reserve(stored_rows);
  before.for_each_in(RangeRef(at, c1, CellRef::max_row, c2), [&](CellRef cell, const Cell&) {
    if (sources.empty() || sources.back() != cell.row) sources.push_back(cell.row);
  });
  if (sources.empty()) return;
  // The rows written, ascending and each once: the sources' destinations merged with the
  // sources themselves, taken from the one list as they come.
  std::size_t next_to = 0, next_from = 0;
  auto destination = [&](std::size_t i) { return std::int64_t{sources[i]} + offset; };
  while (next_to < sources.size() && destination(next_to) < 0) ++next_to;
  auto next_row = [&](std::uint32_t& row) {
    const bool to_left = next_to < sources.size() && destination(next_to) <= CellRef::max_row;
    const bool from_left = next_from < sources.size();
    if (!to_left && !from_left) return false;
    const std::int64_t to = to_left ? destination(next_to) : std::numeric_limits<std::int64_t>::max();
    const std::int64_t from = from_left ? std::int64_t{sources[next_from]} : std::numeric_limits<std::int64_t>::max();
    row = static_cast<std::uint32_t>(std::min(to, from));
    if (to == row) ++next_to;
    if (from == row) ++next_from;
    return true;
  };
  RowWriter writer(*this);
  std::vector<CellEntry> cells;
  for (std::uint32_t row = 0; next_row(row);) {
    cells.clear();
    const std::int64_t from = std::int64_t{row} - offset;
    std::span<const CellEntry> moved;
    if (from >= at && from <= CellRef::max_row) moved = before.row(static_cast<std::uint32_t>(from), c1, c2);
    // A row above `at` keeps its strip cells that no moved cell lands on.
    std::span<const CellEntry> stay;
    if (row < at) stay = before.row(row, c1, c2);
    auto m = moved.begin();
    for (auto k = stay.begin(); m != moved.end() || k != stay.end();) {
      if (k == stay.end() || (m != moved.end() && m->col <= k->col)) {
        if (k != stay.end() && k->col == m->col) ++k;  // landed on: replaced
        cells.push_back(*m++);
      } else {
        cells.push_back(*k++);
      }
    }
    writer.put(row, c1, c2, cells);
  }
  writer.finish();
}

void CellStore::shift_cols_in_rows(std::uint32_t r1, std::uint32_t r2, std::uint32_t at, std::int64_t offset) {
  r1 = std::min(r1, CellRef::max_row);
  r2 = std::min(r2, CellRef::max_row);
  if (r1 > r2) std::swap(r1, r2);
  shift_cols_within(r1, r2, at, offset);
}

std::vector<CellRef> CellStore::diff(const CellStore& other) const {
  std::vector<CellRef> out;
  static const Band no_rows;
  auto a = slots_.begin(), b = other.slots_.begin();
  while (a != slots_.end() || b != other.slots_.end()) {
    const Band* ba = &no_rows;
    const Band* bb = &no_rows;
    if (b == other.slots_.end() || (a != slots_.end() && a->index < b->index)) {
      ba = (a++)->band.get();
    } else if (a == slots_.end() || b->index < a->index) {
      bb = (b++)->band.get();
    } else {
      ba = a->band.get();
      bb = b->band.get();
      ++a, ++b;
      if (ba == bb) continue;  // the same shared band: nothing in it changed
    }
    auto find_in = [](const Band& band, std::uint32_t row, std::uint32_t col) -> const Cell* {
      auto r = row_pos(band.rows, row);
      if (r == band.rows.end() || r->row != row) return nullptr;
      auto e = col_pos(r->cells, col);
      return e != r->cells.end() && e->col == col ? &e->cell : nullptr;
    };
    for (const BandRow& r : ba->rows)
      for (const CellEntry& e : r.cells) {
        const Cell* o = find_in(*bb, r.row, e.col);
        if (!o || !(*o == e.cell)) out.push_back(CellRef{r.row, e.col});
      }
    for (const BandRow& r : bb->rows)
      for (const CellEntry& e : r.cells)
        if (!find_in(*ba, r.row, e.col)) out.push_back(CellRef{r.row, e.col});
  }
  return out;
}

}  // namespace quorvane
