// WaveHost's reads of single cells: plain values straight from the store, formulas of the wave
// computed on demand, spilled values found where their arrays landed.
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
  if (const Sheet* s = sheet_at(sheet)) {
    const Cell* c = cursor_for(sheet).get(s->cells, row, col);
    if (c && c->formula) {
      if (const std::uint32_t slot = slots_.slot_of(key, c); slot != none_slot) return compute_slot(slot);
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

std::optional<RangeRef> WaveHost::spill_range(std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  const CellKey key{sheet, CellRef{row, col}};
  if (const std::uint32_t slot = slots_.slot_of(key); slot != none_slot) {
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

std::optional<TableAt> WaveHost::table(std::string_view name) {
  if (!table_names_) {
    // A few tables are looked up among themselves; an index pays from more.
    constexpr std::size_t few = 16;
    std::size_t count = 0;
    for (const auto& s : wb_.sheets) count += s->tables.size();
    if (count <= few) return Host::table(name);
    table_names_.emplace(wb_);
  }
  return table_names_->find(name);
}

std::optional<RangeRef> WaveHost::used_range(std::size_t sheet) {
  if (auto it = used_ranges.find(sheet); it != used_ranges.end()) return it->second;
  const Sheet* s = sheet_at(sheet);
  std::optional<RangeRef> used = s ? s->used_range() : std::nullopt;
  used_ranges.emplace(sheet, used);
  return used;
}

}  // namespace quorvane::calc
