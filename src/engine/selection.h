// Selection: the ranges a user has selected on a sheet, its active cell and its anchor.
#pragma once

#include <string>
#include <vector>

#include "core/cell_ref.h"

namespace quorvane {

struct Selection {
  // The last range is the one that extending and cycling act on.
  std::vector<RangeRef> ranges{RangeRef::cell(CellRef{})};
  CellRef active;
  CellRef anchor;

  // One cell: the range, the active cell and the anchor all that cell.
  static Selection at(CellRef cell) { return Selection{{RangeRef::cell(cell)}, cell, cell}; }

  // The ranges' A1 texts joined by ",".
  std::string text() const;

  bool operator==(const Selection&) const = default;
};

}  // namespace quorvane
