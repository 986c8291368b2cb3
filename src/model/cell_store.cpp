// CellStore: lookups, copy-on-write updates, range walks and snapshot diffs.
#include "model/cell_store.h"

#include <algorithm>

#include "core/assert.h"
#include "model/cell_store_internal.h"

namespace quorvane {
namespace {

constexpr std::uint64_t key_of(std::uint32_t row, std::uint32_t col) { return std::uint64_t{row} << 32 | col; }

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
