// WaveAreas: searched areas cached from wave to wave, brought up to date with the store's changed
// bands and the wave's due cells instead of being read whole again.
#include "calc/wave_areas.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "calc/column_walk.h"
#include "calc/spilled_walk.h"
#include "calc/wave_host.h"

namespace quorvane::calc {
namespace {

// Cells the cached arrays hold at most, together; the oldest go first.
constexpr std::uint64_t max_cached_area_cells = 1'000'000;
constexpr std::size_t max_cached_areas = 16;

bool plain_area_meets(const RangeRef& a, const RangeRef& b) { return a.intersection(b).has_value(); }

bool anything_spilled_on(const Sheet& s, const RangeRef& r) {
  bool found = false;
  detail::spilled_in(s, r, [&](CellRef, const Value&) { return !(found = true); });
  return found;
}

// The stamps of bands first..last of the store, 0 where it holds none.
std::vector<std::uint64_t> band_stamps(const CellStore& store, std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint64_t> out(last - first + 1, 0);
  const auto bands = store.bands();
  auto slot = std::lower_bound(bands.begin(), bands.end(), first,
                               [](const CellStore::Slot& s, std::uint32_t i) { return s.index < i; });
  for (; slot != bands.end() && slot->index <= last; ++slot) out[slot->index - first] = slot->stamp;
  return out;
}

// Calls f(row, col, cell) for the stored cells of the area's rows first..last, row by row.
template <class F>
void each_cell(const CellStore& store, const RangeRef& area, std::uint32_t first, std::uint32_t last, F&& f) {
  if (area.col_count() == 1) {
    walk_column(store, area.start.col, first, last, [&](std::uint32_t row, const Cell& c) { f(row, area.start.col, c); });
  } else {
    store.for_each_in(RangeRef(first, area.start.col, last, area.end.col),
                      [&](CellRef at, const Cell& c) { f(at.row, at.col, c); });
  }
}

using CachedArea = WaveScratch::CachedArea;

// The array's values to change: stolen from it when nothing else holds it (it is then dropped
// unseen, with any index built on it), copied otherwise.
std::vector<Value> values_to_change(std::shared_ptr<const Array>& array) {
  std::vector<Value> data;
  if (array.use_count() == 1) {
    // Cached arrays are made non-const below, and no one else sees this one: the scratch and
    // the waves that read it belong to one thread, and every holder of a cached array keeps a
    // shared_ptr, so a count of 1 leaves no reader to see it change.
    data = std::move(const_cast<Array&>(*array).data_mut());
  } else {
    data = array->data();
  }
  array.reset();
  return data;
}

std::shared_ptr<const Array> make_array(const RangeRef& area, std::vector<Value> data) {
  auto made = Array::create(area.row_count(), area.col_count(), std::move(data));
  if (!made) return nullptr;
  return std::make_shared<Array>(std::move(*made));
}

}  // namespace

WaveAreas::CachedReads::~CachedReads() {
  if (!scratch || !wb) return;
  auto& cached = scratch->cached_areas;
  for (const Read& read : reads) {
    auto found = std::find_if(cached.begin(), cached.end(), [&](const CachedArea& k) {
      return k.sheet == read.sheet && k.area == read.area && k.array.get() == read.array;
    });
    if (found == cached.end()) continue;
    if (read.sheet >= wb->sheets.size()) {
      cached.erase(found);
      continue;
    }
    const CellStore& store = wb->sheets[read.sheet]->cells;
    const std::size_t cols = read.area.col_count();
    // The due cells' values went into their cells (unless the wave was left unwritten); every
    // other cell of the area was read from the store, which the wave wrote nowhere else.
    const bool written = std::all_of(read.computed.begin(), read.computed.end(), [&](CellRef at) {
      const Cell* c = store.get(at.row, at.col);
      const std::size_t i = std::size_t(at.row - read.area.start.row) * cols + (at.col - read.area.start.col);
      return (c ? c->value : Value()).reads_alike(found->array->data()[i]);
    });
    if (!written) {
      cached.erase(found);
      continue;
    }
    found->stamps = band_stamps(store, read.area.start.row >> CellStore::band_shift,
                                read.area.end.row >> CellStore::band_shift);
  }
}

std::shared_ptr<const Array> WaveAreas::cached_array(std::size_t sheet, const RangeRef& area, bool formulas) {
  const Sheet* s = host_.sheet_at(sheet);
  if (!s || !scratch_ || host_.iterating) return nullptr;
  // Spills and blocks in progress read otherwise than the store: such areas are read as usual.
  for (const auto& [anchor, block] : host_.busy_blocks_)
    if (anchor.sheet == sheet && plain_area_meets(block, area)) return nullptr;
  for (const auto& [anchor, arr] : host_.spills)
    if (anchor.sheet == sheet && plain_area_meets(spill_area(anchor.cell, *arr), area)) return nullptr;
  if (anything_spilled_on(*s, area)) return nullptr;

  const std::size_t cols = area.col_count();
  const auto count = static_cast<std::size_t>(area.cell_count());
  auto pos = [&](std::uint32_t row, std::uint32_t col) {
    return std::size_t(row - area.start.row) * cols + (col - area.start.col);
  };
  auto& cached = scratch_->cached_areas;
  auto found = std::find_if(cached.begin(), cached.end(), [&](const CachedArea& k) { return k.sheet == sheet && k.area == area; });
  // Read already by this wave, which writes nothing into the store before it ends: the array
  // stands, its due cells computed.
  if (found != cached.end() && std::any_of(cached_reads_.reads.begin(), cached_reads_.reads.end(), [&](const CachedReads::Read& r) {
        return r.sheet == sheet && r.area == area && r.array == found->array.get();
      }))
    return found->formulas && !formulas ? nullptr : found->array;
  // A column of formulas is cached only by a wave that lists its due cells by column.
  const std::vector<std::uint32_t>* due = nullptr;
  bool due_asked = false;
  auto due_listed = [&] {
    if (!std::exchange(due_asked, true) && formulas && host_.spills.empty() && host_.busy_blocks_.empty() && cols == 1)
      due = host_.slots_.due_rows_in(sheet, area.start.col);
    return due != nullptr;
  };
  if (found != cached.end() && found->formulas && !due_listed()) return nullptr;

  // First the array of the store's values, with the stamps of the bands it was read from.
  const std::uint32_t first_band = area.start.row >> CellStore::band_shift;
  const std::uint32_t last_band = area.end.row >> CellStore::band_shift;
  std::vector<std::uint64_t> stamps = band_stamps(s->cells, first_band, last_band);
  CachedArea uncached;  // an area too large to keep
  CachedArea* entry = nullptr;
  if (found == cached.end()) {
    // Made at the first plain value: an area asked for plain values only that meets a formula
    // (at the start of a column of them) is given up without allocating it.
    std::vector<Value> data;
    bool any_formula = false, given_up = false;
    each_cell(s->cells, area, area.start.row, area.end.row, [&](std::uint32_t row, std::uint32_t col, const Cell& c) {
      if (given_up) return;
      if (c.formula) {
        any_formula = true;
        given_up = !due_listed();
      }
      if (given_up || c.value.is_empty()) return;
      if (data.empty()) data.resize(count);
      data[pos(row, col)] = c.value;
    });
    if (given_up) return nullptr;
    if (data.empty()) data.resize(count);
    auto array = make_array(area, std::move(data));
    if (!array) return nullptr;
    CachedArea made{sheet, area, std::move(array), any_formula, std::move(stamps)};
    if (count > max_cached_area_cells) {
      uncached = std::move(made);
      entry = &uncached;
    } else {
      std::uint64_t cells = count;
      for (const auto& k : cached) cells += k.array->data().size();
      while (!cached.empty() && (cells > max_cached_area_cells || cached.size() >= max_cached_areas)) {
        cells -= cached.front().array->data().size();
        cached.erase(cached.begin());
      }
      cached.push_back(std::move(made));
      entry = &cached.back();
    }
  } else {
    entry = &*found;
    // Only the bands written since the stamps were taken are read again, each against the
    // array's part of it; a band dropped reads as empty.
    const bool known = entry->stamps.size() == stamps.size();
    std::vector<Value> data;  // set once a value differs
    std::vector<Value> part;
    for (std::uint32_t b = first_band; b <= last_band; ++b) {
      if (known && entry->stamps[b - first_band] == stamps[b - first_band]) continue;
      const std::uint32_t first = std::max(area.start.row, b << CellStore::band_shift);
      const std::uint32_t last = std::min(area.end.row, (b << CellStore::band_shift) + (CellStore::band_height - 1));
      const std::size_t base = pos(first, area.start.col);
      part.assign(std::size_t(last - first + 1) * cols, Value());
      each_cell(s->cells, area, first, last, [&](std::uint32_t row, std::uint32_t col, const Cell& c) {
        entry->formulas = entry->formulas || c.formula != nullptr;
        part[pos(row, col) - base] = c.value;
      });
      for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i].reads_alike((data.empty() ? entry->array->data() : data)[base + i])) continue;
        if (data.empty()) data = values_to_change(entry->array);
        data[base + i] = std::move(part[i]);
      }
    }
    // Unchanged, the same array (and any index built on it) serves again.
    if (!data.empty()) entry->array = make_array(area, std::move(data));
    entry->stamps = std::move(stamps);
    if (!entry->array) {
      cached.erase(found);
      return nullptr;
    }
  }
  auto note_read = [&](std::vector<CellRef> computed) {
    if (entry == &uncached) return;
    cached_reads_.wb = &host_.wb_;
    cached_reads_.scratch = scratch_;
    cached_reads_.reads.push_back(CachedReads::Read{sheet, area, entry->array.get(), std::move(computed)});
  };
  if (!entry->formulas) {
    note_read({});
    return entry->array;
  }
  // Then the wave's due cells of a column of formulas, computed as range_values computes them.
  if (!due_listed()) return nullptr;
  std::vector<std::pair<CellRef, Value>> computed;
  const std::uint64_t circles_before = host_.circles_met_;
  const Array* before = entry->array.get();
  for (auto it = std::lower_bound(due->begin(), due->end(), area.start.row); it != due->end() && *it <= area.end.row; ++it) {
    const CellKey key{sheet, CellRef{*it, area.start.col}};
    if (const std::uint32_t slot = host_.slots_.slot_of(key); slot != WaveSlots::none) computed.emplace_back(key.cell, host_.compute_slot(slot));
  }
  // A due cell that spilled is read as usual, its value known now.
  if (!host_.spills.empty() || !host_.busy_blocks_.empty()) return nullptr;
  // Computing may have read other cached areas, which moves the cached ones (or this area, which
  // is then read as usual).
  if (entry != &uncached) {
    auto again = std::find_if(cached.begin(), cached.end(), [&](const CachedArea& k) { return k.sheet == sheet && k.area == area; });
    if (again == cached.end() || again->array.get() != before) return nullptr;
    entry = &*again;
  }
  if (computed.empty()) {
    note_read({});
    return entry->array;
  }
  // Values of cells in progress stand in this read only: the cached array stays the store's.
  const bool keep = host_.circles_met_ == circles_before;
  std::vector<Value> data = keep ? values_to_change(entry->array) : entry->array->data();
  std::vector<CellRef> at;
  at.reserve(computed.size());
  for (auto& [cell, v] : computed) {
    data[pos(cell.row, cell.col)] = std::move(v);
    at.push_back(cell);
  }
  auto array = make_array(area, std::move(data));
  if (!keep) return array;
  entry->array = array;
  // The store holds the due cells' values only once the wave is written.
  entry->stamps.clear();
  if (!entry->array) {
    if (entry != &uncached) cached.erase(cached.begin() + (entry - cached.data()));
    return nullptr;
  }
  note_read(std::move(at));
  return array;
}

}  // namespace quorvane::calc
