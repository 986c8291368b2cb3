// Automatic column widths: each column as wide as the widest text it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "model/workbook.h"

namespace quorvane {

// First and last column of a run, inclusive.
using ColumnSpan = std::pair<std::uint32_t, std::uint32_t>;

// Fits the columns of the runs (in any order, overlaps allowed) to the widest text their cells
// show, estimated from the fixed character widths (approx_width.h) at each cell's font size and
// weight, with 6 pixels beside the text and 9 per indent level, within 8 to 1,785 pixels, and
// shows them. The font's name does not count: a column fits alike in every face. Cells of
// merged blocks are not measured, and a column without a measured cell keeps its width. Nothing
// for a bad sheet index.
void auto_col_widths(Workbook& wb, std::size_t sheet, std::span<const ColumnSpan> runs);

}  // namespace quorvane
