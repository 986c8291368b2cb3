// A walk over the spilled values of a sheet that lie inside a range, shared by the pass and the
// recalculation's spill checks.
#pragma once

#include "model/sheet.h"

namespace quorvane::calc::detail {

// Calls f(cell, value) for the spilled values of the sheet inside the range, row by row, until f
// returns false. Jumps over the parts of each row outside the range's columns.
template <class F>
void spilled_in(const Sheet& s, const RangeRef& r, F&& f) {
  const auto& m = s.spilled_values;
  auto it = m.lower_bound(r.start);
  while (it != m.end() && it->first.row <= r.end.row) {
    if (it->first.col < r.start.col) {
      it = m.lower_bound(CellRef{it->first.row, r.start.col});
    } else if (it->first.col > r.end.col) {
      it = m.lower_bound(CellRef{it->first.row + 1, r.start.col});
    } else {
      if (!f(it->first, it->second)) return;
      ++it;
    }
  }
}

// Removes the spilled values of every cell of the range, with the same jumps.
inline void erase_spilled_in(Sheet& s, const RangeRef& r) {
  auto& m = s.spilled_values;
  auto it = m.lower_bound(r.start);
  while (it != m.end() && it->first.row <= r.end.row) {
    if (it->first.col < r.start.col) {
      it = m.lower_bound(CellRef{it->first.row, r.start.col});
    } else if (it->first.col > r.end.col) {
      it = m.lower_bound(CellRef{it->first.row + 1, r.start.col});
    } else {
      it = m.erase(it);
    }
  }
}

}  // namespace quorvane::calc::detail
