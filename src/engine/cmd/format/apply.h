// Restyling cell ranges: one style change over whole rows, whole columns and blocks of cells.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/features/protection.h"
#include "model/style.h"

namespace quorvane {
class Session;
struct Sheet;
}

namespace quorvane::cmd {
class Ctx;
}

namespace quorvane::cmd::format {

// A change to one style. It is applied to a copy of every distinct style it meets, so it may
// depend only on that style and on values fixed before the restyling started.
using StyleTweak = std::function<void(Style&)>;

// More block cells than this in one command are refused, counted over all its ranges.
inline constexpr std::uint64_t max_format_cells = 4'000'000;
// A block of more rows than this queues none of them for the automatic row-height fit.
inline constexpr std::uint32_t max_fit_rows = 100'000;

// Applies the tweak to the ranges of "range" (else "cell", else the selection) on the sheet of
// "sheet" (else the one a range names, else the active sheet), as one edit. Whole columns and
// whole rows become column and row styles; other ranges are restyled cell by cell. Null on
// success.
Result<Json, EngineError> apply_style(Session& s, const Json& params, const StyleTweak& tweak);

// The refusal of a change to a protected sheet whose protection does not allow it: the
// permission is a flag of SheetProtection such as format_cells. None when the change may go on.
std::optional<EngineError> protection_refusal(const Session& s, std::size_t sheet, bool SheetProtection::*permission);

// Gives one cell a style in place, storing an empty cell where none is stored; a cell left
// blank with the default style is dropped.
void put_style(Sheet& sh, std::uint32_t row, std::uint32_t col, StyleId style);

// The restyling step of apply_style inside an edit that is already running, for a command that
// changes more than styles in one step. The sheet index must name a sheet of the context.
Result<void, EngineError> restyle(Ctx& c, std::size_t sheet, const std::vector<RangeRef>& ranges,
                                  const StyleTweak& tweak);

// A copy of the effective style of the active cell of the active sheet: the stored cell's own,
// else its row's, else its column's, else the default style.
Result<Style, EngineError> active_style(const Session& s);

}  // namespace quorvane::cmd::format
