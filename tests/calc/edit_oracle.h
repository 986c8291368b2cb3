// Test support: the edit oracle. After edits, a calculation state's workbook must hold exactly
// what a full recalculation of a copy of the same cells gives: every sheet's stored values (to
// the bit), spilled values and spill areas.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "calc/calc_state.h"
#include "model/workbook.h"
#include "sheet_input.h"

namespace quorvane::calc::testing {

// A value told apart from every other: its kind, then its number's bits, text or error.
inline std::string exact_value(const Value& v) {
  std::string out = std::to_string(static_cast<int>(v.kind())) + ":";
  if (v.is_number()) {
    const double x = v.as_number();
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return out + std::to_string(bits) + " (" + v.display() + ")";
  }
  if (v.is_text()) return out + v.as_text();
  if (v.is_error()) return out + std::to_string(static_cast<int>(v.as_error()));
  return out + v.display();
}

// One line per stored cell, spilled value and spill area of every sheet, in a fixed order.
inline std::vector<std::string> workbook_values(const Workbook& wb) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    const Sheet& s = wb.sheet(i);
    const std::string sheet = std::to_string(i) + "!";
    s.cells.for_each([&](CellRef c, const Cell& cell) { out.push_back(sheet + c.a1() + " " + exact_value(cell.value)); });
    std::vector<std::string> spilled;
    for (const auto& [c, v] : s.spilled_values) spilled.push_back(sheet + c.a1() + " spilled " + exact_value(v));
    for (const auto& [anchor, range] : s.spill_ranges) spilled.push_back(sheet + anchor.a1() + " spills " + range.a1());
    std::sort(spilled.begin(), spilled.end());
    out.insert(out.end(), spilled.begin(), spilled.end());
  }
  return out;
}

// The workbook holds what a full recalculation of a copy of it gives.
inline ::testing::AssertionResult same_as_full(const Workbook& wb) {
  Workbook full = wb;
  Calc fresh;
  fresh.recalc_all(full);
  const std::vector<std::string> got = workbook_values(wb), want = workbook_values(full);
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure() << "differs from a full recalculation at line " << i << ": "
                                       << (i < got.size() ? got[i] : "(none)") << " instead of "
                                       << (i < want.size() ? want[i] : "(none)");
}

// Cells of the first sheet and their inputs, as put() takes them.
using Edit = std::vector<std::pair<std::string, std::string>>;

// Puts the edit's inputs into the first sheet and tells the calculation state.
inline void apply_edit(Workbook& wb, Calc& calc, const Edit& edit) {
  std::vector<CellKey> keys;
  for (const auto& [cell, input] : edit) {
    put(wb, cell, input);
    keys.push_back(CellKey{0, at(cell)});
  }
  calc.cells_changed(wb, keys);
}

// Applies the edit and answers whether the results equal a full recalculation's.
inline ::testing::AssertionResult edit_matches_full(Workbook& wb, Calc& calc, const Edit& edit) {
  apply_edit(wb, calc, edit);
  return same_as_full(wb);
}

}  // namespace quorvane::calc::testing
