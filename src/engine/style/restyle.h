// Restyling cell ranges inside a running edit: one style change over whole rows, whole columns
// and blocks of cells, each distinct old style derived once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "model/style.h"

namespace quorvane {
struct Sheet;
}

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::style {

// A change to one style. It is applied to a copy of every distinct style it meets, so it may
// depend only on that style and on values fixed before the restyling started.
using StyleTweak = std::function<void(Style&)>;

// More block cells than this in one restyling are refused, counted over all its ranges.
inline constexpr std::uint64_t max_format_cells = 4'000'000;
// A block of more rows than this queues none of them for the automatic row-height fit.
inline constexpr std::uint32_t max_fit_rows = 100'000;

// Applies the tweak to the ranges of one sheet of the context: whole columns and whole rows
// become column and row styles, other ranges are restyled cell by cell, and the rows of blocks of
// at most max_fit_rows rows are queued for the row-height fit. No cell is recorded as changed.
// More than max_format_cells block cells fail with "selection too large to format cell by cell".
// The sheet index must name a sheet of the context.
Result<void, EngineError> restyle(edit::Ctx& c, std::size_t sheet, const std::vector<RangeRef>& ranges,
                                  const StyleTweak& tweak);

// Gives one cell a style in place, storing an empty cell where none is stored; a cell left
// blank with the default style is dropped.
void put_style(Sheet& sh, std::uint32_t row, std::uint32_t col, StyleId style);

}  // namespace quorvane::style
