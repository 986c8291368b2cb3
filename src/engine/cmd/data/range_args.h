// Range parameters of the data tools that take ranges by text (advanced filter, consolidation,
// and the what-if and analysis tools): a sheet prefix, quotes, and whole rows or columns cut to
// the used range. Every failure is invalid parameters naming the calling command.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane {
class Session;
}

namespace quorvane::whatif {

using SheetRange = std::pair<std::size_t, RangeRef>;

// The first sheet whose name equals `name` without regard to ASCII case; `fallback` without a
// name. "no sheet named `{}`" when none matches.
Result<std::size_t, EngineError> sheet_named(const Workbook& wb, const std::optional<std::string>& name,
                                             std::size_t fallback, std::string_view what);

// "Sheet!A1:B2", "'My Data'!B2", "A:C" or "2:3" (cut to the used range) on the active sheet by
// default; "not a range: `{}`" with the whole text when the reference does not read.
Result<SheetRange, EngineError> parse_range(const Workbook& wb, std::string_view text, std::string_view what);

// A required text parameter (`key`, given or not) read by parse_range; "missing `{key}`" when
// absent.
Result<SheetRange, EngineError> range_arg(const Session& s, std::optional<std::string_view> text,
                                          std::string_view key, std::string_view what);

}  // namespace quorvane::whatif
