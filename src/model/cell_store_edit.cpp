// CellStore's range edits: cells taken or removed by range, and rows or columns shifted, whole or
// within a strip.
#include <algorithm>
#include <limits>

#include "model/cell_store.h"
#include "model/cell_store_internal.h"

namespace quorvane {
namespace {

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
}  // namespace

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
      // Every band is created non-const by the store, so the sole holder may take its rows.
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
}  // namespace quorvane
