// CellStore::RowWriter: rows replaced a band at a time, each band built once at its final size.
#include <algorithm>

#include "core/assert.h"
#include "model/cell_store.h"

namespace quorvane {
namespace {

template <class T>
bool owned_by(const std::shared_ptr<T>& p, const std::shared_ptr<const void>& owner) {
  return !p.owner_before(owner) && !owner.owner_before(p);
}

// A kept cell of a band shared with a snapshot, its text borrowed from the band's lender (the
// band itself when it has none) as a copy on write borrows it: the lender's count, one line, is
// touched instead of each text's own. Its formula counts in its block.
CellEntry borrowed(const CellEntry& e, const std::shared_ptr<const void>& lender, bool borrow_all) {
  CellEntry x;
  x.col = e.col;
  x.cell.style = e.cell.style;
  if (e.cell.value.is_text() && (borrow_all || owned_by(e.cell.value.text_ptr(), lender)))
    x.cell.value = Value::lent_text(e.cell.value, lender);
  else
    x.cell.value = e.cell.value;
  x.cell.formula = e.cell.formula;
  return x;
}

}  // namespace

void CellStore::RowWriter::put(std::uint32_t row, std::uint32_t first, std::uint32_t last, std::vector<CellEntry>& cells) {
  QV_ASSERT(row <= CellRef::max_row && first <= last && last <= CellRef::max_col, "a row span outside the sheet");
  const std::uint32_t index = row >> band_shift;
  if (!rows_.empty() && index != index_) flush();
  QV_ASSERT(rows_.empty() || rows_.back().row < row, "rows written out of order");
  index_ = index;
  Pending p{row, first, last, cells_.size(), 0};
  for (CellEntry& e : cells) {
    QV_ASSERT(e.col >= first && e.col <= last && (p.count == 0 || cells_.back().col < e.col), "a cell outside its span");
    if (e.cell.is_blank()) continue;
    cells_.push_back(std::move(e));
    ++p.count;
  }
  cells.clear();
  rows_.push_back(p);
}

void CellStore::RowWriter::finish() {
  if (!rows_.empty()) flush();
}

void CellStore::RowWriter::flush() {
  CellStore& st = store_;
  auto at = std::lower_bound(st.slots_.begin(), st.slots_.end(), index_,
                             [](const Slot& s, std::uint32_t i) { return s.index < i; });
  const bool stored = at != st.slots_.end() && at->index == index_;
  // A band held by this store alone gives up its cells; a shared one lends them.
  const bool alone = stored && at->band.use_count() == 1;
  const std::shared_ptr<const Band> held = stored ? at->band : nullptr;
  Band* own = alone ? const_cast<Band*>(held.get()) : nullptr;  // made non-const by the store
  std::shared_ptr<const void> lender;
  bool borrow_all = false;
  if (lender_) {
    // The caller's lender keeps the band alive, so the store never holds it alone.
    QV_ASSERT(!alone, "a band outside the writer's lender");
    lender = lender_;
    borrow_all = true;
  } else if (held && !alone) {
    lender = held->lender ? held->lender : std::shared_ptr<const void>(held);
    borrow_all = !held->lender;
  }
  bool lent = false;
  auto keep = [&](const CellEntry* from, const CellEntry* to, CellRow& into) {
    for (; from != to; ++from) {
      if (own) {
        into.push_back(std::move(const_cast<CellEntry&>(*from)));
      } else {
        into.push_back(borrowed(*from, lender, borrow_all));
        lent = true;
      }
    }
  };

  auto fresh = std::make_shared<Band>();
  static const Band::Rows none;
  const Band::Rows& old = held ? held->rows : none;
  // Rows given and rows kept, each counted once: a row given where one is stored replaces it.
  std::size_t merged = old.size() + rows_.size();
  for (std::size_t i = 0, j = 0; i < old.size() && j < rows_.size();) {
    if (old[i].row < rows_[j].row) ++i;
    else if (rows_[j].row < old[i].row) ++j;
    else --merged, ++i, ++j;
  }
  fresh->rows.reserve(merged);
  std::uint64_t before = 0, after = 0;
  bool column_may_empty = false;
  std::size_t i = 0;
  for (std::size_t j = 0; i < old.size() || j < rows_.size();) {
    if (j == rows_.size() || (i < old.size() && old[i].row < rows_[j].row)) {
      const CellRow& cells = old[i++].cells;
      CellRow row;
      row.reserve(cells.size());
      keep(cells.data(), cells.data() + cells.size(), row);
      before += cells.size();
      after += row.size();
      fresh->rows.push_back(BandRow{old[i - 1].row, std::move(row)});
      continue;
    }
    const Pending& p = rows_[j++];
    const CellEntry* lo = nullptr;
    const CellEntry* hi = nullptr;
    const CellEntry* begin = nullptr;
    const CellEntry* end = nullptr;
    if (i < old.size() && old[i].row == p.row && whole_rows_) {
      before += old[i++].cells.size();
    } else if (i < old.size() && old[i].row == p.row) {
      const CellRow& cells = old[i++].cells;
      begin = cells.data();
      end = begin + cells.size();
      lo = std::lower_bound(begin, end, p.first, [](const CellEntry& e, std::uint32_t c) { return e.col < c; });
      hi = std::upper_bound(lo, end, p.last, [](std::uint32_t c, const CellEntry& e) { return c < e.col; });
      before += cells.size();
      // A column whose old cell gets no new one may be left empty.
      const CellEntry* given = cells_.data() + p.from;
      const CellEntry* given_end = given + p.count;
      for (const CellEntry* e = lo; e != hi && !column_may_empty; ++e) {
        while (given != given_end && given->col < e->col) ++given;
        column_may_empty = given == given_end || given->col != e->col;
      }
    }
    CellRow row;
    row.reserve(static_cast<std::size_t>((lo - begin) + (end - hi)) + p.count);
    keep(begin, lo, row);
    for (std::size_t k = 0; k < p.count; ++k) row.push_back(std::move(cells_[p.from + k]));
    keep(hi, end, row);
    if (p.count > 0) {
      st.widen_cols(cells_[p.from].col);
      st.widen_cols(cells_[p.from + p.count - 1].col);
    }
    after += row.size();
    if (!row.empty()) fresh->rows.push_back(BandRow{p.row, std::move(row)});
  }
  if (lender_) fresh->lender = lender_;  // the given cells may borrow from it
  else if (lent) fresh->lender = std::move(lender);
  else if (own) fresh->lender = own->lender;

  st.len_ = st.len_ - before + after;
  if (column_may_empty) st.cols_.store(0, std::memory_order_relaxed);
  if (fresh->rows.empty()) {
    if (stored) st.slots_.erase(at);
  } else if (stored) {
    at->band = std::move(fresh);
    at->stamp = next_stamp();
  } else {
    st.slots_.insert(at, Slot{index_, std::move(fresh)});
  }
  rows_.clear();
  cells_.clear();
}

}  // namespace quorvane
