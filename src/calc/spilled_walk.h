// A walk over the spilled values of a sheet that lie inside a range, shared by the wave and the
// recalculation's spill checks.
#pragma once

#include <iterator>

#include "model/sheet.h"

namespace quorvane::calc::detail {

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
