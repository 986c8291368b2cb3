// Several copied ranges on the same rows or the same columns assembled into one block.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "core/cell_ref.h"
#include "model/workbook.h"

namespace quorvane::clipboard {

// A copy of the workbook in which the ranges' shown values, styles, pictures, comments, merges
// and line entries are slid together, in order, from the first range's top-left, and that block.
// None when the ranges are neither on the same rows nor on the same columns, overlap, or would
// make a block that leaves the sheet. Needs at least two ranges.
std::optional<std::pair<Workbook, RangeRef>> slide_together(const Workbook& wb, std::size_t sheet,
                                                            std::span<const RangeRef> ranges);

}  // namespace quorvane::clipboard
