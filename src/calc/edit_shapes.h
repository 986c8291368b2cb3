// What an edit changed besides single cells, as the calculation takes it: whole rectangles and
// moved lines. The engine's port hands these over as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/cell_ref.h"

namespace quorvane::calc {

// A rectangle of one sheet changed as a whole by an edit (a sort, a split into columns, a filled
// block).
struct SheetArea {
  std::size_t sheet = 0;
  RangeRef range;
  bool operator==(const SheetArea&) const = default;
};

// Lines of one sheet inserted or deleted by an edit, with nothing else changed: `count` rows (or
// columns) inserted before `at`, or deleted from `at` on; the workbook already shows them moved.
// A block of cells shifted down (or right) moves only the **strip** of lines across it,
// `strip_first` to `strip_last` (the block's columns for a shift down, its rows for a shift
// right); whole lines move every line across.
struct LineShift {
  std::size_t sheet = 0;
  bool cols = false;
  bool inserted = true;
  std::uint32_t at = 0;
  std::uint32_t count = 0;
  std::uint32_t strip_first = 0;
  std::uint32_t strip_last = UINT32_MAX;
};

// Whole sheets moved, or one inserted or deleted, by an edit, with nothing else changed: the
// other sheets' cells are as they were, at their new places.
struct SheetsMoved {
  // For a deletion, the place the deleted sheet had. A 3-D span that ended on it now ends on a
  // neighbour of that place, now at `deleted - 1` or `deleted`.
  std::optional<std::size_t> deleted;
  // For an insertion, the new sheet's place: references naming it found no sheet until now.
  std::optional<std::size_t> inserted;
};

}  // namespace quorvane::calc
