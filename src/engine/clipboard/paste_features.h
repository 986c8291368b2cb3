// What a paste carries beside the cells: merged ranges and data-validation rules.
#pragma once

#include <cstdint>
#include <vector>

#include "core/cell_ref.h"
#include "model/sheet.h"

namespace quorvane::clipboard {

// The source's merged ranges lying wholly inside the block, moved to the anchor (the first tile
// only); each replaces the target's merged ranges it overlaps. Ranges leaving the grid are skipped.
void copy_merges(const Sheet& source, const RangeRef& block, Sheet& target, CellRef anchor);

// The pasted area (h × w blocks, row_tiles × col_tiles of them, cut at the grid) loses its
// validation rules, then receives every rule of the block: each rule's part inside the block is
// moved (and transposed) like the cells of every tile, its formulas shifted so that every cell
// keeps the meaning it had at its source.
void paste_validations(const Sheet& source, const RangeRef& block, Sheet& target, CellRef anchor, std::uint32_t h,
                       std::uint32_t w, std::uint32_t row_tiles, std::uint32_t col_tiles, bool transpose);

// The parts of `range` outside `hole` (at most four rectangles).
std::vector<RangeRef> subtract(const RangeRef& range, const RangeRef& hole);

}  // namespace quorvane::clipboard
