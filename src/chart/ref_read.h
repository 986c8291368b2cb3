// Reading the values of plain references straight from their cells: what a one-off evaluation
// of the reference gives, without building an array of values per series. A chart of 255
// series over one block is read in one row-major walk instead of 255 column walks.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "chart/data.h"
#include "core/cell_ref.h"
#include "model/workbook.h"

namespace quorvane::detail {

// A reference to an existing sheet, with the area its evaluation reads: a reference of more than
// 16,384 cells is cut to the sheet's used range, as the evaluator cuts it.
struct PlainRef {
  std::size_t sheet = 0;
  RangeRef area;
};

// The text (one leading "=" allowed) when it parses as nothing but a reference to one existing
// sheet that holds no spilled values, and its read area is small enough to be an array; none
// otherwise (the caller then evaluates the text).
std::optional<PlainRef> plain_ref(const Workbook& wb, std::size_t sheet, std::string_view text);

// The numbers of each reference (row by row, at most 100,000, missing where a cell holds no
// finite number) into the list beside it. References of one column on one sheet share one walk.
void read_refs(const Workbook& wb, std::span<const PlainRef> refs, std::span<NumList* const> out);

}  // namespace quorvane::detail
