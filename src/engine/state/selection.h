// Selection: the ranges a user has selected on a sheet, its active cell and its anchor; and the
// two region questions asked of a sheet (current region, Ctrl+arrow target).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cell_ref.h"

namespace quorvane {

struct Sheet;

struct Selection {
  // The last range is the one that extending and cycling act on. The three fields are
  // independent: the active cell need not lie in a range, and the list may be empty.
  std::vector<RangeRef> ranges{RangeRef::cell(CellRef{})};
  CellRef active;
  CellRef anchor;

  // A1 selected, A1 active.
  static Selection default_() { return Selection{}; }
  // One cell: the range, the active cell and the anchor all that cell.
  static Selection at(CellRef cell) { return Selection{{RangeRef::cell(cell)}, cell, cell}; }
  static Selection at(std::uint32_t row, std::uint32_t col) { return at(CellRef{row, col}); }
  // One range, active and anchored at its top-left cell.
  static Selection range(RangeRef r) { return Selection{{r}, r.start, r.start}; }

  // The ranges' A1 texts joined by ","; empty for no ranges.
  std::string a1() const;
  std::string text() const { return a1(); }
  // The bounding range of all ranges; the active cell when there are none.
  RangeRef bounds() const;
  // The last range becomes the rectangle spanned by the anchor and the cell.
  void extend_to(CellRef cell);
  // One Enter (by_row false) or Tab (by_row true) step of the active cell inside the last range.
  void cycle(bool forward, bool by_row);
  // Grows every range over each merged range of the sheet it overlaps, chained.
  void expand_merges(const Sheet& sheet);

  bool operator==(const Selection&) const = default;
};

namespace selection {

// The block of occupied cells around (row, col), diagonal neighbours included; always holds the cell.
RangeRef current_region(const Sheet& sheet, std::uint32_t row, std::uint32_t col);
// The cell a Ctrl+arrow move from (row, col) lands on; dr and dc are used by sign only.
CellRef jump(const Sheet& sheet, std::uint32_t row, std::uint32_t col, std::int64_t dr, std::int64_t dc);

}  // namespace selection

}  // namespace quorvane
