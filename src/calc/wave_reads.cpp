// WaveHost's reads of cells and areas: plain values straight from the store, formulas of the
// wave computed on demand, spilled values found where their arrays landed.
#include <algorithm>

#include "calc/column_walk.h"
#include "calc/sizes.h"
#include "calc/wave_host.h"
#include "calc/spilled_walk.h"

namespace quorvane::calc {

using detail::spilled_in;

Value WaveHost::cell_value(std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  const CellKey key{sheet, CellRef{row, col}};
  // The store is read first: only a formula cell can be due, so a plain value costs no slot
  // lookup. No spill of the wave covers a cell holding a value (it would be blocked).
  if (!due_cells_hold_formulas_) {
    if (const std::uint32_t slot = slot_of(key); slot != none_slot) return compute_slot(slot);
  } else if (const Sheet* s = sheet_at(sheet)) {
    const Cell* c = cursor_for(sheet).get(s->cells, row, col);
    if (c && c->formula) {
      if (const std::uint32_t slot = slot_of(key, c); slot != none_slot) return compute_slot(slot);
      // A formula the wave does not compute reads as stored (found already) unless a spill or
      // a block in progress covers it.
      if (busy_blocks_.empty() && spills.empty()) return c->value;
    } else if (c && !c->value.is_empty() && busy_blocks_.empty()) {
      return c->value;
    }
  }
  if (!busy_blocks_.empty()) {
    if (const CellKey* anchor = busy_block_at(sheet, key.cell)) {
      Value v = circle(*anchor);
      // Iterating, the circle is recorded and the element reads its earlier value below.
      if (!iterating) return v;
    }
  }
  for (const auto& [anchor, arr] : spills) {
    if (anchor.sheet != sheet || anchor.cell.row > row || anchor.cell.col > col) continue;
    const std::size_t dr = row - anchor.cell.row, dc = col - anchor.cell.col;
    if (dr >= arr->rows() || dc >= arr->cols()) continue;
    if (iterating && loop_dependent.contains(anchor)) loop_touched = true;
    const std::size_t i = dr * arr->cols() + dc;
    return i < arr->data().size() ? arr->data()[i] : Value();
  }
  return stored_value(key);
}

std::vector<Value> WaveHost::range_values(std::size_t sheet, const RangeRef& area) {
  const std::size_t cols = area.col_count();
  std::vector<Value> out(static_cast<std::size_t>(area.cell_count()));
  const Sheet* s = sheet_at(sheet);
  if (!s) return out;
  auto pos = [&](CellRef at) { return std::size_t(at.row - area.start.row) * cols + (at.col - area.start.col); };
  // Formula cells read after the walk, with their slots when looked up already.
  std::vector<std::pair<CellRef, std::uint32_t>> formula_cells;
  // Without spills or blocks in progress a formula the wave does not compute reads as stored,
  // here where its cell is at hand (no spill of the wave can cover a formula cell; an Empty
  // one is left for later, so that no spilled value below fills its place).
  const bool stored_formulas = spills.empty() && busy_blocks_.empty();
  // A long column: the wave's cells in it are listed, the others read as stored unlooked-up.
  const std::vector<std::uint32_t>* due =
      stored_formulas && cols == 1 && area.cell_count() >= long_column_cells ? due_rows_in(sheet, area.start.col) : nullptr;
  std::size_t next_due = 0;
  auto take = [&](CellRef at, const Cell& c) {
    if (!c.formula) {
      out[pos(at)] = c.value;
      return;
    }
    std::uint32_t slot = none_slot;
    if (stored_formulas) {
      bool listed = true;
      if (due) {
        while (next_due < due->size() && (*due)[next_due] < at.row) ++next_due;
        listed = next_due < due->size() && (*due)[next_due] == at.row;
      }
      slot = listed ? slot_of(CellKey{sheet, at}, &c) : none_slot;
      if (slot == none_slot && !c.value.is_empty()) {
        out[pos(at)] = c.value;
        return;
      }
      // A cell computed already reads its value here, as cell_value would read it below (an
      // Empty one is left for later, like a stored one).
      if (slot != none_slot && !iterating && slots_[slot].state() == State::done && !slots_[slot].value.is_empty()) {
        out[pos(at)] = slots_[slot].value;
        return;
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
    out[pos(at)] = slot != none_slot ? compute_slot(slot) : cell_value(sheet, at.row, at.col);
  for (const auto& [anchor, arr] : spills) {
    if (anchor.sheet != sheet) continue;
    const RangeRef covered = spill_area(anchor.cell, *arr);
    auto common = covered.intersection(area);
    if (!common) continue;
    if (iterating && loop_dependent.contains(anchor)) loop_touched = true;
    for (std::uint32_t r = common->start.row; r <= common->end.row; ++r)
      for (std::uint32_t c = common->start.col; c <= common->end.col; ++c) {
        if (CellRef{r, c} == anchor.cell) continue;
        const std::size_t i = std::size_t(r - anchor.cell.row) * arr->cols() + (c - anchor.cell.col);
        out[pos(CellRef{r, c})] = i < arr->data().size() ? arr->data()[i] : Value();
      }
  }
  for (const auto& [anchor, block] : busy_blocks_) {
    if (anchor.sheet != sheet) continue;
    auto common = block.intersection(area);
    if (!common || (common->cell_count() == 1 && common->start == anchor.cell)) continue;  // the anchor read above
    // One circle for the block; iterating, its elements keep their earlier values.
    const Value v = circle(anchor);
    if (iterating) continue;
    for (std::uint32_t r = common->start.row; r <= common->end.row; ++r)
      for (std::uint32_t c = common->start.col; c <= common->end.col; ++c)
        if (CellRef{r, c} != anchor.cell) out[pos(CellRef{r, c})] = v;
  }
  return out;
}

Value WaveHost::range_array(std::size_t sheet, const RangeRef& area) {
  const bool keep_first_read = std::exchange(keep_first_read_, false);
  if (iterating) return Host::range_array(sheet, area);
  const AreaKey key{sheet, area};
  {
    SharedArea& known = shared_areas_[key];
    if (known.array && known.spills_version == spills_version_) return Value::array(known.array);
    if (known.array) {  // the spills changed: built anew below
      shared_cells_ -= known.array->data().size();
      known.array.reset();
    }
    const std::uint32_t reads_to_keep = keep_first_read ? 1 : 2;
    if (++known.reads < reads_to_keep || shared_cells_ + area.cell_count() > max_shared_cells)
      return Host::range_array(sheet, area);
  }
  const std::uint64_t circles_before = circles_met_;
  std::shared_ptr<const Array> plain = keep_first_read ? cached_array(sheet, area, true) : nullptr;
  Value v = plain ? Value::array(std::move(plain)) : Host::range_array(sheet, area);
  if (circles_met_ != circles_before || !v.is_array()) return v;
  // Found again: building may have computed cells that read other areas.
  SharedArea& known = shared_areas_[key];
  if (!known.array) {
    known.array = v.array_ptr();
    known.spills_version = spills_version_;
    shared_cells_ += known.array->data().size();
  }
  return v;
}

Value WaveHost::searched_range_array(std::size_t sheet, const RangeRef& area) {
  const std::uint64_t cells = area.cell_count();
  keep_first_read_ = cells >= min_searched_cached_cells && shared_cells_ + cells <= max_searched_cached_cells;
  return range_array(sheet, area);
}

bool WaveHost::visit_range(std::size_t sheet, const RangeRef& area, const RangeVisitor& visitor) {
  const Sheet* s = sheet_at(sheet);
  if (!s) return false;
  for (const auto& [anchor, block] : busy_blocks_)
    if (anchor.sheet == sheet && block.intersection(area)) return false;
  // Once the area's formulas are computed: a spill of this wave on the sheet, or a spilled
  // value inside the area, makes the caller read the area as values instead.
  auto spill_in_reach = [&] {
    for (const auto& [anchor, arr] : spills)
      if (anchor.sheet == sheet) return true;
    bool any_spilled = false;
    spilled_in(*s, area, [&](CellRef, const Value&) {
      any_spilled = true;
      return false;
    });
    return any_spilled;
  };
  // A few cells (one row's) are found once: their formulas are computed and the values visited
  // from the cells noted on that walk (the store does not change while the host lives).
  constexpr std::uint64_t few_cells = 16;
  if (area.cell_count() <= few_cells) {
    std::array<std::pair<CellRef, const Cell*>, few_cells> cells;
    std::size_t count = 0;
    s->cells.for_each_in(area, [&](CellRef at, const Cell& c) { cells[count++] = {at, &c}; });
    for (std::size_t i = 0; i < count; ++i)
      if (cells[i].second->formula) (void)cell_value(sheet, cells[i].first.row, cells[i].first.col);
    if (spill_in_reach()) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const auto& [at, c] = cells[i];
      if (!(c->formula ? visitor(cell_value(sheet, at.row, at.col)) : visitor(c->value))) break;
    }
    return true;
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
  for (std::size_t i = 0; i < few_count; ++i) (void)cell_value(sheet, few[i].row, few[i].col);
  for (CellRef at : more) (void)cell_value(sheet, at.row, at.col);
  if (spill_in_reach()) return false;
  s->cells.for_each_in(area, [&](CellRef at, const Cell& c) {
    if (c.formula) return visitor(cell_value(sheet, at.row, at.col));
    return visitor(c.value);
  });
  return true;
}

std::optional<RangeRef> WaveHost::spill_range(std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  const CellKey key{sheet, CellRef{row, col}};
  if (const std::uint32_t slot = slot_of(key); slot != none_slot) {
    (void)compute_slot(slot);
    auto it = spills.find(key);
    if (it == spills.end()) return std::nullopt;
    const Array& a = *it->second;
    if (spill_off_grid(key.cell, a)) return std::nullopt;
    const RangeRef area = spill_area(key.cell, a);
    const Sheet* s = sheet_at(sheet);
    if (!s) return std::nullopt;
    bool blocked = false;
    s->cells.for_each_in(area, [&](CellRef at, const Cell& c) {
      if (at != key.cell && (!c.value.is_empty() || c.formula)) blocked = true;
      return !blocked;
    });
    for (const RangeRef& m : s->merges)
      if (m.intersection(area)) blocked = true;
    if (blocked) return std::nullopt;
    return area;
  }
  const Sheet* s = sheet_at(sheet);
  if (!s) return std::nullopt;
  auto it = s->spill_ranges.find(key.cell);
  if (it == s->spill_ranges.end()) return std::nullopt;
  return it->second;
}

std::optional<std::size_t> WaveHost::sheet_index(std::string_view name) {
  for (const auto& [known, index] : sheet_names_)
    if (known == name) return index;
  const std::optional<std::size_t> index = Host::sheet_index(name);
  constexpr std::size_t max_names = 16;  // beyond them, each is looked up
  if (sheet_names_.size() < max_names) sheet_names_.emplace_back(std::string(name), index);
  return index;
}

std::optional<RangeRef> WaveHost::used_range(std::size_t sheet) {
  if (auto it = used_ranges.find(sheet); it != used_ranges.end()) return it->second;
  const Sheet* s = sheet_at(sheet);
  std::optional<RangeRef> used = s ? s->used_range() : std::nullopt;
  used_ranges.emplace(sheet, used);
  return used;
}

}  // namespace quorvane::calc
