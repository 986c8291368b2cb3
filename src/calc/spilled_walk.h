// A walk over the spilled values of a sheet that lie inside a range, shared by the wave and the
// recalculation's spill checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "calc/cell_key.h"
#include "model/sheet.h"

namespace quorvane::calc::detail {

// Seeds added for the cells of one spilled or freed range stop here.
inline constexpr std::uint64_t max_range_seeds = 65'536;

// Adds the cells of a spilled or freed range to the seeds, in row order, up to max_range_seeds.
inline void add_range_seeds(std::size_t sheet, const RangeRef& r, std::vector<CellKey>& seeds) {
  std::uint64_t n = 0;
  for (CellRef c : r.iter()) {
    if (n++ == max_range_seeds) break;
    seeds.push_back(CellKey{sheet, c});
  }
}
// Blocked spills are looked for this many rows and columns up and left of an edit.
inline constexpr std::uint32_t spill_search_reach = 64;

inline std::uint32_t reach_back(std::uint32_t at) { return at >= spill_search_reach ? at - spill_search_reach : 0; }

inline bool is_spill_error(const Value& v) { return v.is_error() && v.as_error() == CellError::Spill; }

// Walks the entries of a map keyed by cell that lie inside the range, row by row, jumping over
// the parts of each row outside the range's columns. `at(it)` handles an entry inside and gives
// the place to go on from (the map's end stops the walk).
template <class Map, class At>
void walk_in(Map& m, const RangeRef& r, At&& at) {
  auto it = m.lower_bound(r.start);
  while (it != m.end() && it->first.row <= r.end.row) {
    if (it->first.col < r.start.col) {
      it = m.lower_bound(CellRef{it->first.row, r.start.col});
    } else if (it->first.col > r.end.col) {
      it = m.lower_bound(CellRef{it->first.row + 1, r.start.col});
    } else {
      it = at(it);
    }
  }
}

// Calls f(cell, value) for the spilled values of the sheet inside the range, row by row, until f
// returns false.
template <class F>
void spilled_in(const Sheet& s, const RangeRef& r, F&& f) {
  const auto& m = s.spilled_values;
  walk_in(m, r, [&](auto it) { return f(it->first, it->second) ? std::next(it) : m.end(); });
}

// Removes the spilled values of every cell of the range.
inline void erase_spilled_in(Sheet& s, const RangeRef& r) {
  auto& m = s.spilled_values;
  walk_in(m, r, [&](auto it) { return m.erase(it); });
}

}  // namespace quorvane::calc::detail
