// WaveAreas: a wave's reads of areas: stored values read in place, the wave's due cells computed
// on demand, spilled values and blocks in progress laid over them, and arrays shared within the
// wave.
#include "calc/wave_areas.h"

#include <algorithm>
#include <array>
#include <utility>

#include "calc/column_walk.h"
#include "calc/sizes.h"
#include "calc/spilled_walk.h"
#include "calc/wave_host.h"

namespace quorvane::calc {

using detail::spilled_in;

AreaView WaveAreas::area(std::size_t sheet, const RangeRef& range, AreaNeed need) {
  const Area a = Area::of(sheet, range);
  switch (need) {
    case AreaNeed::Walk: return walked(sheet, range);
    case AreaNeed::Array: return AreaView(a, range_array(sheet, range));
    case AreaNeed::Searched: return AreaView(a, searched_range_array(sheet, range));
    case AreaNeed::Plain: {
      auto plain = plain_area(sheet, range);
      return plain ? AreaView(a, Value::array(std::move(plain))) : AreaView(a);
    }
  }
  return AreaView(a);
}

Value WaveAreas::built_array(std::size_t sheet, const RangeRef& area) {
  auto arr = Array::create(area.row_count(), area.col_count(), range_values(sheet, area));
  if (!arr) return Value::error(CellError::Value);
  return Value::array(std::move(*arr));
}

std::vector<Value> WaveAreas::range_values(std::size_t sheet, const RangeRef& area) {
  const std::size_t cols = area.col_count();
  std::vector<Value> out(static_cast<std::size_t>(area.cell_count()));
  const Sheet* s = host_.sheet_at(sheet);
  if (!s) return out;
  auto pos = [&](CellRef at) { return std::size_t(at.row - area.start.row) * cols + (at.col - area.start.col); };
  // Formula cells read after the walk, with their slots when looked up already.
  std::vector<std::pair<CellRef, std::uint32_t>> formula_cells;
  // Without host_.spills or blocks in progress a formula the wave does not compute reads as stored,
  // here where its cell is at hand (no spill of the wave can cover a formula cell; an Empty
  // one is left for later, so that no spilled value below fills its place).
  const bool stored_formulas = host_.spills.empty() && host_.busy_blocks_.empty();
  // A long column: the wave's cells in it are listed, the others read as stored unlooked-up.
  const std::vector<std::uint32_t>* due =
      stored_formulas && cols == 1 && area.cell_count() >= long_column_cells ? host_.slots_.due_rows_in(sheet, area.start.col) : nullptr;
  std::size_t next_due = 0;
  auto take = [&](CellRef at, const Cell& c) {
    if (!c.formula) {
      out[pos(at)] = c.value;
      return;
    }
    std::uint32_t slot = WaveSlots::none;
    if (stored_formulas) {
      bool listed = true;
      if (due) {
        while (next_due < due->size() && (*due)[next_due] < at.row) ++next_due;
        listed = next_due < due->size() && (*due)[next_due] == at.row;
      }
      slot = listed ? host_.slots_.slot_of(CellKey{sheet, at}, &c) : WaveSlots::none;
      if (slot == WaveSlots::none && !c.value.is_empty()) {
        out[pos(at)] = c.value;
        return;
      }
      // A cell computed already reads its value here, as cell_value would read it below (an
      // Empty one is left for later, like a stored one).
      if (slot != WaveSlots::none && !host_.iterating && host_.slots_[slot].state() == SlotState::done) {
        // Written into the cell already, when the wave writes its values there.
        const Value& v = host_.slots_.values_in_cells() ? c.value : host_.slots_.value(slot);
        if (!v.is_empty()) {
          out[pos(at)] = v;
          return;
        }
      }
    }
    formula_cells.emplace_back(at, slot);
  };
  if (cols == 1) {
    walk_column(s->cells, area.start.col, area.start.row, area.end.row,
                [&](std::uint32_t row, const Cell& c) { take(CellRef{row, area.start.col}, c); });
  } else {
    s->cells.for_each_in(area, take);
  }
  spilled_in(*s, area, [&](CellRef at, const Value& v) {
    if (out[pos(at)].is_empty()) out[pos(at)] = v;
    return true;
  });
  // A formula cell with a slot reads as cell_value reads it: computed (or found) by its slot.
  for (const auto& [at, slot] : formula_cells)
    out[pos(at)] = slot != WaveSlots::none ? host_.compute_slot(slot) : host_.cell_value(sheet, at.row, at.col);
  for (const auto& [anchor, arr] : host_.spills) {
    if (anchor.sheet != sheet) continue;
    const RangeRef covered = spill_area(anchor.cell, *arr);
    auto common = covered.intersection(area);
    if (!common) continue;
    if (host_.iterating && host_.loop_dependent.contains(anchor)) host_.loop_touched = true;
    for (std::uint32_t r = common->start.row; r <= common->end.row; ++r)
      for (std::uint32_t c = common->start.col; c <= common->end.col; ++c) {
        if (CellRef{r, c} == anchor.cell) continue;
        const std::size_t i = std::size_t(r - anchor.cell.row) * arr->cols() + (c - anchor.cell.col);
        out[pos(CellRef{r, c})] = i < arr->data().size() ? arr->data()[i] : Value();
      }
  }
  for (const auto& [anchor, block] : host_.busy_blocks_) {
    if (anchor.sheet != sheet) continue;
    auto common = block.intersection(area);
    if (!common || (common->cell_count() == 1 && common->start == anchor.cell)) continue;  // the anchor read above
    // One circle for the block; host_.iterating, its elements keep their earlier values.
    const Value v = host_.circle(anchor);
    if (host_.iterating) continue;
    for (std::uint32_t r = common->start.row; r <= common->end.row; ++r)
      for (std::uint32_t c = common->start.col; c <= common->end.col; ++c)
        if (CellRef{r, c} != anchor.cell) out[pos(CellRef{r, c})] = v;
  }
  return out;
}

inline WaveAreas::SharedArea& WaveAreas::shared(std::size_t sheet, const RangeRef& area) {
  SharedArea& known = entry(sheet, area);
  if (known.spills_version != host_.spills_version_) {
    // A spill may now cover a cell of the area: built anew when read again.
    if (known.array) shared_cells_ -= known.array->data().size();
    known.array.reset();
    known.plain = known.plain_answered = false;
    known.spills_version = host_.spills_version_;
  }
  return known;
}

Value WaveAreas::range_array(std::size_t sheet, const RangeRef& area) {
  const bool keep_first_read = std::exchange(keep_first_read_, false);
  if (host_.iterating) return built_array(sheet, area);
  {
    SharedArea& known = shared(sheet, area);
    if (known.array) return Value::array(known.array);
    const std::uint32_t reads_to_keep = keep_first_read ? 1 : 2;
    if (++known.reads < reads_to_keep || shared_cells_ + area.cell_count() > max_shared_cells) return built_array(sheet, area);
  }
  const std::uint64_t circles_before = host_.circles_met_;
  std::shared_ptr<const Array> plain = keep_first_read ? cached_array(sheet, area, true) : nullptr;
  Value v = plain ? Value::array(std::move(plain)) : built_array(sheet, area);
  if (host_.circles_met_ != circles_before || !v.is_array()) return v;
  // Found again: building may have computed cells that read other areas, or changed the spills
  // (the array then stands for the spills as they are now, as any read made now would).
  SharedArea& known = entry(sheet, area);
  if (!known.array) {
    known.array = v.array_ptr();
    known.plain = known.plain_answered = false;
    known.spills_version = host_.spills_version_;
    shared_cells_ += known.array->data().size();
  }
  return v;
}

Value WaveAreas::searched_range_array(std::size_t sheet, const RangeRef& area) {
  const std::uint64_t cells = area.cell_count();
  keep_first_read_ = cells >= min_searched_cached_cells && shared_cells_ + cells <= max_searched_cached_cells;
  return range_array(sheet, area);
}

std::shared_ptr<const Array> WaveAreas::plain_area(std::size_t sheet, const RangeRef& area) {
  if (host_.iterating || !host_.busy_blocks_.empty()) return nullptr;
  SharedArea& known = shared(sheet, area);
  if (known.plain_answered) return known.plain ? known.array : nullptr;
  // The first ask only counts: the many areas of lookups whose tables move from row to row are
  // each asked once and never copied.
  if (++known.plain_asks < 2) return nullptr;
  known.plain_answered = true;
  // An array shared already holds the same values as the plain one would: it is replaced, so
  // the cells held do not grow.
  if (!known.array && shared_cells_ + area.cell_count() > max_shared_cells) return nullptr;
  auto plain = cached_array(sheet, area, false);
  if (!plain) return nullptr;
  if (!known.array) shared_cells_ += plain->data().size();
  known.array = plain;
  known.plain = true;
  return plain;
}

AreaView WaveAreas::walked(std::size_t sheet, const RangeRef& area) {
  const Area whole = Area::of(sheet, area);
  const Sheet* s = host_.sheet_at(sheet);
  if (!s) return AreaView(whole);
  for (const auto& [anchor, block] : host_.busy_blocks_)
    if (anchor.sheet == sheet && block.intersection(area)) return AreaView(whole);
  // Once the area's formulas are computed, a spill of this wave on the sheet (not yet in the
  // sheet's spilled values) makes the caller read the area as an array instead.
  auto wave_spill_on_sheet = [&] {
    for (const auto& [anchor, arr] : host_.spills)
      if (anchor.sheet == sheet) return true;
    return false;
  };
  // A few cells (one row's) are found once: their formulas are computed and the view walks the
  // cells noted on that walk (the store does not change while the host lives) unless a spilled
  // value lies among them.
  if (area.cell_count() <= AreaView::max_noted) {
    std::array<AreaView::NotedCell, AreaView::max_noted> cells;
    std::size_t count = 0;
    s->cells.for_each_in(area, [&](CellRef at, const Cell& c) { cells[count++] = {at.row, at.col, &c}; });
    for (std::size_t i = 0; i < count; ++i)
      if (cells[i].cell->formula) (void)host_.cell_value(sheet, cells[i].row, cells[i].col);
    if (wave_spill_on_sheet()) return AreaView(whole);
    bool any_spilled = false;
    spilled_in(*s, area, [&](CellRef, const Value&) { return !(any_spilled = true); });
    if (any_spilled) return AreaView(whole, s->cells, &s->spilled_values, host_);
    return AreaView(whole, std::span<const AreaView::NotedCell>(cells.data(), count), host_);
  }
  // A row or a short column holds few formulas: they are listed in place.
  std::array<CellRef, 8> few;
  std::size_t few_count = 0;
  std::vector<CellRef> more;
  s->cells.for_each_in(area, [&](CellRef at, const Cell& c) {
    if (!c.formula) return true;
    if (few_count < few.size()) few[few_count++] = at;
    else more.push_back(at);
    return true;
  });
  for (std::size_t i = 0; i < few_count; ++i) (void)host_.cell_value(sheet, few[i].row, few[i].col);
  for (CellRef at : more) (void)host_.cell_value(sheet, at.row, at.col);
  if (wave_spill_on_sheet()) return AreaView(whole);
  return AreaView(whole, s->cells, &s->spilled_values, host_);
}

}  // namespace quorvane::calc
